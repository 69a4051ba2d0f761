/*
 * Draws the menu pictures in code, each from a function that returns the colour of one point.
 * Shapes are signed distances, negative inside: min joins two shapes, max keeps their overlap,
 * abs(d) - w turns an outline into a band, and cover makes an opacity of the result. paintAll
 * files the pictures under their names in Sprites, where a later call finds them and stops.
 */
#include "MenuArt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PaintShapes.h"
#include "Registry.h"
#include "Sprites.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(MenuArt);

namespace {

using paint::cover;
using paint::sdBox;
using paint::sdCircle;
using paint::sdPolygon;

// White shapes: the scene tints them.
Color white(float a) { return {1, 1, 1, a}; }

// A mode emblem: a dark disc with a light figure, tinted by the scene.
void emblem(const char* name, int kind) {
    Sprites::paint(name, 160, 160, 100, [kind](float x, float y) {
        float disc = sdCircle(x, y, 80, 80, 76);
        // The disc has radius 76, so this band is centred on radius 70 and reaches from 67 to 73,
        // just inside the edge.
        float ring = std::abs(disc + 6) - 3;
        float fig = 1e9f;
        if (kind == 0) {  // a fist: a rounded block with knuckles
            fig = sdBox(x, y, 80, 88, 30, 26, 10);
            // Centres at x = 57, 72.5, 88 and 103.5 with radius 9: neighbours overlap by 2.5, so
            // the row has no gaps.
            for (int k = 0; k < 4; ++k) fig = std::min(fig, sdCircle(x, y, 57 + k * 15.5f, 62, 9));
        } else if (kind == 1) {  // crossed blades
            auto blade = [&](float sx) {
                // Turns the point by 45 degrees about the centre (80, 80): u runs along the blade
                // and v across it. Dividing by the root of 2 keeps both in pixels, so a blade is
                // 100 long and 12 wide. An sx of -1 mirrors it to give the other blade.
                float u = ((x - 80) * sx + (y - 80)) / 1.4142f, v = ((x - 80) * sx - (y - 80)) / 1.4142f;
                return std::max(std::abs(u) - 50, std::abs(v) - 6);
            };
            fig = std::min(blade(1), blade(-1));
        } else {  // a crown
            std::vector<Vec2> c{{40, 110}, {120, 110}, {124, 56}, {101, 80}, {80, 46}, {59, 80}, {36, 56}};
            fig = sdPolygon(x, y, c);
        }
        float a = cover(disc);
        if (a <= 0) return Color{0, 0, 0, 0};
        float lit = std::max(cover(fig), cover(ring));
        // Brightness goes from 0.18 on the bare disc to 1 on the figure and ring, while the
        // opacity comes from the disc alone.
        float g = 0.18f + 0.82f * lit;
        return Color{g, g, g, a};
    });
}

}  // namespace

// mode_legend is painted last, so finding its name means the whole set exists. Add new pictures
// before it to keep that true.
void MenuArt::paintAll() {
    // Asked by name list, not by has(): that would look for a file and log its absence.
    for (const std::string& n : Sprites::names())
        if (n == "mode_legend") return;
    Sprites::paint("lock", 96, 96, 100, [](float x, float y) {
        float body = sdBox(x, y, 48, 62, 30, 24, 6);
        float shackle = std::abs(sdCircle(x, y, 48, 36, 18)) - 6;
        // Cuts the ring down to its arch. The cut at y = 44 lies within the body, which begins at
        // y = 38, so the ends do not show.
        if (y > 44) shackle = 1e9f;
        float hole = sdCircle(x, y, 48, 60, 6);
        float a = std::max(cover(body), cover(shackle));
        // The keyhole is punched out last, by replacing the opacity where the hole covers more
        // than half of the point.
        if (cover(hole) > 0.5f && cover(body) > 0) a = 1 - cover(hole);
        return white(a);
    });
    Sprites::paint("dot", 32, 32, 100, [](float x, float y) { return white(cover(sdCircle(x, y, 16, 16, 14))); });
    Sprites::paint("dot_empty", 32, 32, 100, [](float x, float y) {
        return white(cover(std::abs(sdCircle(x, y, 16, 16, 12)) - 2.5f));
    });
    Sprites::paint("chevron", 64, 64, 100, [](float x, float y) {
        std::vector<Vec2> v{{22, 8}, {48, 32}, {22, 56}, {14, 48}, {32, 32}, {14, 16}};
        return white(cover(sdPolygon(x, y, v)));
    });
    Sprites::paint("chevron_left", 64, 64, 100, [](float x, float y) {
        // The points of "chevron" mirrored with x = 64 - x, so 48 becomes 16; change both lists
        // together.
        std::vector<Vec2> v{{42, 8}, {16, 32}, {42, 56}, {50, 48}, {32, 32}, {50, 16}};
        return white(cover(sdPolygon(x, y, v)));
    });
    Sprites::paint("check", 64, 64, 100, [](float x, float y) {
        std::vector<Vec2> v{{8, 34}, {18, 24}, {27, 33}, {50, 10}, {58, 20}, {27, 52}};
        return white(cover(sdPolygon(x, y, v)));
    });
    Sprites::paint("icon_gift", 96, 96, 100, [](float x, float y) {
        float box = sdBox(x, y, 48, 62, 34, 26, 4), lid = sdBox(x, y, 48, 32, 40, 9, 3);
        float a = std::max(cover(box), cover(lid));
        if (std::abs(x - 48) < 5) a *= 0.45f;  // the ribbon
        // Joined in after the ribbon has dimmed the box, so the bows keep their full opacity.
        float bows = std::min(std::abs(sdCircle(x, y, 36, 16, 9)) - 3, std::abs(sdCircle(x, y, 60, 16, 9)) - 3);
        return white(std::max(a, cover(bows)));
    });
    emblem("mode_classic", 0);
    emblem("mode_warrior", 1);
    emblem("mode_legend", 2);
}

void MenuArt::awake() { paintAll(); }

}  // namespace brunthe
