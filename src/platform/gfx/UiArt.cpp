#include "UiArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PaintShapes.h"
#include "Sprites.h"

namespace brunthe {

namespace {

using paint::cover;
using paint::sdBox;
using paint::sdCircle;
using paint::sdPolygon;

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A filled shape with a dark outline of `rim` pixels outside it: the outline
// keeps a small icon readable on any background.
Color outlined(float d, float rim, Color fill, Color edge) {
    float outer = cover(d - rim);
    if (outer <= 0) return {0, 0, 0, 0};
    Color c = mix(edge, fill, cover(d));
    c.a = outer * std::max(edge.a, fill.a);
    return c;
}

std::vector<Vec2> starPoints(float cx, float cy, float outer, float inner) {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        float a = -1.5707963f + i * 3.14159265f / 5;
        float r = i % 2 ? inner : outer;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return v;
}

const Color kInk{0.09f, 0.08f, 0.11f, 1};  // outlines

void buttons() {
    // A raised button, white so the scene tints it: dark outline, a lighter top
    // half, a darker lip along the bottom edge. Sliced: the corners keep their
    // shape at any size.
    Sprites::paint(
        "button", 96, 96, 100,
        [](float x, float y) {
            float d = sdBox(x, y, 48, 48, 46, 46, 22);
            float body = sdBox(x, y, 48, 45, 41, 39, 18);  // the face, above the lip
            float face = cover(body);
            float g = 0.80f + 0.20f * std::clamp((52 - y) / 30, 0.0f, 1.0f);  // lighter towards the top
            if (y < 30) g = std::min(1.0f, g + 0.06f * cover(sdBox(x, y, 48, 20, 34, 9, 9)));
            Color inside = mix(Color{0.58f, 0.58f, 0.62f, 1}, Color{g, g, g, 1}, face);
            return outlined(d + 3, 3, inside, kInk);
        },
        {0.5f, 0.5f}, {30, 30, 30, 30});
    // A round button (pause, close): the same face on a disc.
    Sprites::paint("button_round", 128, 128, 100, [](float x, float y) {
        float d = sdCircle(x, y, 64, 64, 58);
        float face = cover(sdCircle(x, y, 64, 60, 52));
        float g = 0.80f + 0.20f * std::clamp((70 - y) / 40, 0.0f, 1.0f);
        Color inside = mix(Color{0.58f, 0.58f, 0.62f, 1}, Color{g, g, g, 1}, face);
        return outlined(d, 4, inside, kInk);
    });
    // A panel: rounded card with a thin dark edge and a light inner line.
    Sprites::paint(
        "panel", 128, 128, 100,
        [](float x, float y) {
            float d = sdBox(x, y, 64, 64, 62, 62, 30);
            float line = std::abs(sdBox(x, y, 64, 64, 52, 52, 22)) - 1.5f;
            Color inside{0.93f, 0.93f, 0.95f, 1};
            inside = mix(inside, Color{1, 1, 1, 1}, cover(line));
            Color edge{0.18f, 0.18f, 0.22f, 1};
            return outlined(d + 3, 3, inside, edge);
        },
        {0.5f, 0.5f}, {44, 44, 44, 44});
    // Pause: two bars, white.
    Sprites::paint("icon_pause", 96, 96, 100, [](float x, float y) {
        float d = std::min(sdBox(x, y, 33, 48, 11, 32, 4), sdBox(x, y, 63, 48, 11, 32, 4));
        return Color{1, 1, 1, cover(d)};
    });
}

void stars() {
    std::vector<Vec2> star = starPoints(48, 52, 42, 18);
    // A gold star with a brown outline and a light upper facet.
    Sprites::paint("star", 96, 96, 100, [star](float x, float y) {
        float d = sdPolygon(x, y, star);
        Color gold{1.0f, 0.80f, 0.16f, 1};
        float lit = std::clamp((56 - y) / 40, 0.0f, 1.0f);
        Color fill = mix(Color{0.95f, 0.62f, 0.05f, 1}, gold, lit);
        fill = mix(fill, Color{1, 0.95f, 0.6f, 1}, 0.6f * cover(sdCircle(x, y, 40, 38, 9)));
        return outlined(d, 4, fill, Color{0.42f, 0.22f, 0.02f, 1});
    });
    // An unearned star: a dark hollow with the same outline, read as "missing".
    Sprites::paint("star_empty", 96, 96, 100, [star](float x, float y) {
        float d = sdPolygon(x, y, star);
        return outlined(d, 4, Color{0.25f, 0.25f, 0.3f, 0.55f}, Color{0.1f, 0.1f, 0.12f, 0.9f});
    });
}

void coin() {
    // A gold coin: outlined rim, a raised inner disc and a stamped diamond.
    Sprites::paint("coin", 96, 96, 100, [](float x, float y) {
        float d = sdCircle(x, y, 48, 48, 42);
        float inner = sdCircle(x, y, 48, 48, 31);
        std::vector<Vec2> mark{{48, 30}, {62, 48}, {48, 66}, {34, 48}};
        float m = sdPolygon(x, y, mark);
        float lit = std::clamp((64 - y) / 48, 0.0f, 1.0f);
        Color rim = mix(Color{0.80f, 0.50f, 0.02f, 1}, Color{1.0f, 0.78f, 0.15f, 1}, lit);
        Color face = mix(Color{0.98f, 0.72f, 0.08f, 1}, Color{1.0f, 0.88f, 0.35f, 1}, lit);
        Color fill = mix(rim, face, cover(inner));
        fill = mix(fill, Color{0.82f, 0.5f, 0.02f, 1}, cover(std::abs(inner) - 1.5f));
        fill = mix(fill, Color{0.85f, 0.52f, 0.0f, 1}, cover(m));
        fill = mix(fill, Color{1, 0.97f, 0.75f, 1}, 0.7f * cover(sdCircle(x, y, 36, 34, 6)));
        return outlined(d, 4, fill, Color{0.36f, 0.2f, 0.02f, 1});
    });
}

void joystick() {
    // The base: a dark see-through disc inside a white ring with four arrow marks.
    // White with alpha, so the scene's base colour tints it.
    Sprites::paint("joy_base", 256, 256, 100, [](float x, float y) {
        float r = std::hypot(x - 128, y - 128);
        float ring = std::abs(r - 112) - 7;
        float disc = r - 112;
        Color c{0.2f, 0.2f, 0.25f, 0.45f * cover(disc)};
        float arrows = 1e9f;
        for (int k = 0; k < 4; ++k) {
            float ca = std::cos(k * 1.5707963f), sa = std::sin(k * 1.5707963f);
            // a triangle pointing outwards, 86 px from the centre
            auto at = [&](float u, float v) { return Vec2{128 + ca * u - sa * v, 128 + sa * u + ca * v}; };
            std::vector<Vec2> tri{at(96, 0), at(78, 14), at(78, -14)};
            if (k % 2) std::swap(tri[1], tri[2]);
            arrows = std::min(arrows, sdPolygon(x, y, tri));
        }
        float lit = std::max(cover(ring), 0.8f * cover(arrows));
        c = mix(c, Color{1, 1, 1, 1}, lit);
        float edge = cover(std::abs(r - 120.5f) - 1.5f);  // a dark hairline around the ring
        if (edge > 0 && lit < 0.5f) c = mix(c, Color{0.05f, 0.05f, 0.08f, 0.8f}, edge);
        return c;
    });
    // The knob: a shaded ball with a dark outline and a highlight.
    Sprites::paint("joy_knob", 128, 128, 100, [](float x, float y) {
        float d = sdCircle(x, y, 64, 64, 56);
        float t = std::clamp(std::hypot(x - 50, y - 46) / 90, 0.0f, 1.0f);
        float g = 1.0f - 0.35f * t;
        Color fill{g, g, g, 1};
        fill = mix(fill, Color{1, 1, 1, 1}, 0.8f * cover(sdCircle(x, y, 48, 42, 12)));
        return outlined(d, 5, fill, kInk);
    });
}

void boosterIcons() {
    Color edge{0.12f, 0.06f, 0.06f, 1};
    // Full health: a red heart.
    Sprites::paint("icon_heart", 96, 96, 100, [edge](float x, float y) {
        float d = std::min(sdCircle(x, y, 34, 38, 20), sdCircle(x, y, 62, 38, 20));
        std::vector<Vec2> v{{16, 46}, {80, 46}, {48, 82}};
        d = std::min(d, sdPolygon(x, y, v));
        Color fill = mix(Color{0.72f, 0.06f, 0.12f, 1}, Color{0.95f, 0.2f, 0.25f, 1}, std::clamp((70 - y) / 45, 0.0f, 1.0f));
        fill = mix(fill, Color{1, 0.75f, 0.75f, 1}, 0.8f * cover(sdCircle(x, y, 30, 32, 7)));
        return outlined(d, 4, fill, edge);
    });
    // Double strength: a yellow bolt.
    Sprites::paint("icon_bolt", 96, 96, 100, [](float x, float y) {
        std::vector<Vec2> v{{58, 6}, {20, 54}, {44, 54}, {34, 90}, {78, 38}, {53, 38}, {66, 6}};
        float d = sdPolygon(x, y, v);
        Color fill = mix(Color{1.0f, 0.62f, 0.05f, 1}, Color{1.0f, 0.92f, 0.3f, 1}, std::clamp((80 - y) / 70, 0.0f, 1.0f));
        return outlined(d, 4, fill, Color{0.35f, 0.18f, 0.0f, 1});
    });
    // Kill every enemy: a red sight on a dark disc.
    Sprites::paint("icon_target", 96, 96, 100, [](float x, float y) {
        float disc = sdCircle(x, y, 48, 48, 40);
        float ring = std::abs(sdCircle(x, y, 48, 48, 28)) - 5;
        float dot = sdCircle(x, y, 48, 48, 7);
        float cross = std::min(sdBox(x, y, 48, 48, 42, 4, 1), sdBox(x, y, 48, 48, 4, 42, 1));
        if (std::hypot(x - 48, y - 48) < 15) cross = 1e9f;
        float mark = std::min({ring, dot, cross});
        Color fill = mix(Color{0.16f, 0.16f, 0.2f, 1}, Color{1.0f, 0.26f, 0.2f, 1}, cover(mark));
        return outlined(disc, 4, fill, Color{0.05f, 0.05f, 0.07f, 1});
    });
}

}  // namespace

void UiArt::paintAll() {
    buttons();
    stars();
    coin();
    joystick();
    boosterIcons();
}

std::vector<std::string> UiArt::names() {
    return {"button", "button_round", "panel", "icon_pause", "star", "star_empty", "coin",
            "joy_base", "joy_knob", "icon_heart", "icon_bolt", "icon_target"};
}

}  // namespace brunthe
