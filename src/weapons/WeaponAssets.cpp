#include "WeaponAssets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Math.h"
#include "Sprites.h"

namespace brunthe::WeaponAssets {

namespace {

constexpr float kPpu = 100;  // pixels per world unit

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Coverage of a signed distance (pixels, negative inside) with one pixel of smoothing.
float cover(float d) { return clamp01(0.5f - d); }

float roundedBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
    float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// White with a grey shade and a dark outline, so the tint reads at small sizes.
Color shade(float d, float light) {
    float a = cover(d);
    if (a <= 0) return {0, 0, 0, 0};
    float edge = clamp01(-d / 2.5f);  // 0 at the rim, 1 inside
    float v = (0.35f + 0.65f * edge) * light;
    return {v, v, v, a};
}

void paint(const char* name, int w, int h, float (*dist)(float, float, int, int), Vec2 pivot = {0.5f, 0.5f}) {
    Sprites::paint(
        name, w, h, kPpu,
        [=](float x, float y) {
            float d = dist(x, y, w, h);
            float light = 1.0f - 0.25f * (y / static_cast<float>(h));  // top lit
            return shade(d, light);
        },
        pivot);
}

void addSprites() {
    // Stick: a long rod with a wrapped grip (the grip is its own sprite).
    paint("wpn_stick", 170, 16, [](float x, float y, int w, int h) {
        return roundedBox(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.0f - 2, 6);
    });
    paint("wpn_stick_grip", 40, 20, [](float x, float y, int w, int h) {
        return roundedBox(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.0f - 1, 5);
    });
    // Baton: a shaft with a short side handle near the grip end.
    paint("wpn_baton", 140, 46, [](float x, float y, int, int) {
        float shaft = roundedBox(x, y, 70, 10, 68, 8, 7);
        float handle = roundedBox(x, y, 30, 28, 7, 17, 5);
        float knob = circle(x, y, 30, 40, 7);
        return std::min({shaft, handle, knob});
    });
    // Dagger: a pointed blade and a hilt with a cross-guard.
    paint("wpn_dagger_blade", 80, 22, [](float x, float y, int, int h) {
        float half = (h / 2.0f - 2) * clamp01((80 - x) / 30.0f);
        float body = std::fabs(y - h / 2.0f) - half;
        return std::max(body, -x + 1);
    });
    paint("wpn_dagger_hilt", 40, 30, [](float x, float y, int, int) {
        float grip = roundedBox(x, y, 16, 15, 15, 5, 4);
        float guard = roundedBox(x, y, 34, 15, 4, 14, 3);
        return std::min(grip, guard);
    });
    // Nunchaku piece: a short thick stick with rounded ends and two rings.
    paint("wpn_nunchaku", 62, 18, [](float x, float y, int w, int h) {
        float d = roundedBox(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.0f - 1, 8);
        float ring = (std::fabs(x - 12) < 1.5f || std::fabs(x - 50) < 1.5f) ? 1.2f : 0.0f;
        return d + ring;
    });
    paint("wpn_chain", 24, 10, [](float x, float y, int, int) {
        float a = std::fabs(circle(x, y, 6, 5, 4)) - 1.5f;
        float b = std::fabs(circle(x, y, 18, 5, 4)) - 1.5f;
        return std::min(a, b);
    });
    // Axe: a handle and a broad head.
    paint("wpn_axe_handle", 140, 16, [](float x, float y, int w, int h) {
        return roundedBox(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.0f - 2, 6);
    });
    paint("wpn_axe_head", 56, 76, [](float x, float y, int, int) {
        // A wedge that widens away from the handle, with a curved edge.
        float t = clamp01(x / 56.0f);
        float half = 10 + 26 * t * t;
        float body = std::fabs(y - 38) - half;
        float edge = circle(x, y, -40, 38, 96);
        return std::max({body, edge, -x});
    });
    // Saw: a toothed disc with a hub.
    paint("wpn_saw_disc", 96, 96, [](float x, float y, int, int) {
        float dx = x - 48, dy = y - 48;
        float ang = std::atan2(dy, dx);
        float teeth = 3.5f * (0.5f + 0.5f * std::fmod(ang / (2 * 3.14159265f) * 16 + 16, 1.0f));
        float disc = std::hypot(dx, dy) - (41 + teeth);
        float hole = 7 - std::hypot(dx, dy);
        return std::max(disc, hole);
    });
    // Pistol: barrel and slide; the grip is its own sprite.
    paint("wpn_gun", 64, 22, [](float x, float y, int, int) {
        float slide = roundedBox(x, y, 32, 8, 31, 7, 3);
        float guard = std::fabs(circle(x, y, 26, 16, 6)) - 1.5f;
        return std::min(slide, std::max(guard, 14 - y));
    });
    paint("wpn_gun_grip", 20, 34, [](float x, float y, int, int) {
        return roundedBox(x, y, 10 + (y - 17) * 0.15f, 17, 8, 16, 4);
    });
    // Machine pistol: a longer boxy body with a magazine under the middle.
    paint("wpn_mac10", 92, 52, [](float x, float y, int, int) {
        float body = roundedBox(x, y, 42, 11, 40, 10, 3);
        float barrel = roundedBox(x, y, 86, 9, 6, 3, 1);
        float mag = roundedBox(x, y, 46, 32, 7, 20, 2);
        float grip = roundedBox(x, y, 14, 30, 7, 18, 3);
        return std::min({body, barrel, mag, grip});
    });
    // Muzzle flash: a bright star.
    Sprites::paint("wpn_muzzle", 48, 48, kPpu, [](float x, float y) {
            float dx = x - 24, dy = y - 24;
            float ang = std::atan2(dy, dx);
            float r = 8 + 14 * std::pow(std::fabs(std::cos(ang * 4)), 6.0f);
            float a = cover(std::hypot(dx, dy) - r);
            return Color{1, 1, 0.85f, a};
        });
    Sprites::paint("wpn_bullet", 24, 10, kPpu, [](float x, float y) {
            float a = cover(roundedBox(x, y, 12, 5, 11, 4, 4));
            return Color{1, 1, 1, a};
        });
}

}  // namespace

void registerAll() {
    // Asking for a missing sprite logs it, so look the list up instead; the
    // lists are empty again after they are cleared (tests).
    auto names = Sprites::names();
    if (std::find(names.begin(), names.end(), "wpn_bullet") == names.end()) addSprites();
}

}  // namespace brunthe::WeaponAssets
