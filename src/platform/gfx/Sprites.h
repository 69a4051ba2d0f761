#pragma once
// Sprites reached by resource name, and the component that draws one in the world.
//
// A sprite is either made by code (Sprites::add / Sprites::paint; the built-in
// shapes are registered on first use of the registry) or an image file
// content/sprites/<name>.png loaded the first time the name is asked for.
// Built-in names: "box" (1x1 unit, white), "circle" (1 unit across), "ring",
// "softcircle" (smoke puff), "limb" (rounded capsule 0.25 x 1), "head"
// (circle with a dark rim), "arrow" (pointing up), "triangle", "rounded"
// (rounded rectangle with 9-slice borders, for UI panels and buttons),
// "knob", "pixel", and the fighter markers "jtzs_wo", "jtzs_di", "jtzs_wj1",
// "jtzs_wj2", and the interface pictures of UiArt.h (buttons, panel, stars,
// coin, joystick, booster icons). White shapes take their colour from the
// renderer's colour.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"

namespace brunthe {

struct SpriteInfo {
    std::string name;
    int width = 0, height = 0;         // pixels
    float pixelsPerUnit = 100;         // world size = pixels / pixelsPerUnit
    Vec2 pivot{0.5f, 0.5f};            // 0..1 from the bottom-left corner
    std::array<int, 4> border{};       // 9-slice borders in pixels: left, bottom, right, top
    std::vector<std::uint32_t> pixels; // RGBA8 rows top to bottom, 0xRRGGBBAA
    int version = 0;                   // bumped when the pixels are replaced

    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
};

class Sprites {
public:
    // The sprite named `name`, loading content/sprites/<name>.png on first use;
    // nullptr (logged once) when there is no such sprite.
    static const SpriteInfo* get(const std::string& name);
    static bool has(const std::string& name);

    // Registers (or replaces) a sprite from RGBA pixels (0xRRGGBBAA, top row first).
    static void add(const std::string& name, int width, int height, std::vector<std::uint32_t> pixels,
                    float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f}, std::array<int, 4> border = {});
    // Registers a shape drawn by a function giving the colour at each pixel centre
    // (x, y in pixels from the top-left corner).
    static void paint(const std::string& name, int width, int height, float pixelsPerUnit,
                      const std::function<Color(float x, float y)>& colorAt, Vec2 pivot = {0.5f, 0.5f},
                      std::array<int, 4> border = {});

    // Registers a sprite decoded from a PNG or JPEG picture held in memory, e.g.
    // a downloaded one. Its header is checked first (PictureSize.h): false, with
    // the reason in `why`, when it is beyond the limits or does not decode.
    static bool addEncoded(const std::string& name, const std::string& bytes, float pixelsPerUnit = 100,
                           std::string* why = nullptr);

    static std::vector<std::string> names();
    // Drops every sprite (the built-ins come back on next use). Tests only.
    static void clear();
};

// Sprite bounds are the same box type as collider bounds.
using SpriteBounds = Bounds;

// Draws a sprite at its object's world placement. Higher sortingLayer, then
// higher sortingOrder draws on top; equal keys keep scene order.
class SpriteRenderer : public Component {
    BRUNTHE_COMPONENT(SpriteRenderer)
public:
    std::string sprite;       // resource name
    Color color;              // multiplies the sprite's pixels
    int sortingOrder = 0;
    int sortingLayer = 0;
    bool flipX = false;
    bool flipY = false;
    // Drawn size in world units before the object's scale; (0, 0) = the sprite's own size.
    Vec2 size{0, 0};
    // Drawing only (bounds() and colliders ignore it): the picture is drawn
    // drawScale times larger, its place pulled away from drawAnchor's by the
    // same factor (the anchor: its own object when unset).
    float drawScale = 1;
    Ref<GameObject> drawAnchor;

    void fields(FieldVisitor& f) override;

    // World-space box around the drawn sprite (rotation included); an empty box
    // at the object's position when the sprite is unknown.
    SpriteBounds bounds() const;
    // Size in world units before the object's scale.
    Vec2 localSize() const;
};

}  // namespace brunthe
