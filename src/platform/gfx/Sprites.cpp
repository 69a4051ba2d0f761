/*
 * Keeps one registry of named pictures, which sprite renderers consult for their size and bounds.
 * A lookup first makes sure the built-in shapes are painted, then tries the registry, then a file
 * in the content folder, and remembers names that were not found. Pictures painted in code or
 * decoded from bytes enter through the same add step, which replaces an entry of the same name and
 * raises its version. Clearing empties everything, and the next lookup paints the built-ins again.
 */
#include "Sprites.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "Files.h"
#include "JsonText.h"
#include "Log.h"
#include "PaintShapes.h"
#include "PictureSize.h"
#include "Registry.h"
#include "UiArt.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SpriteRenderer);

namespace {

struct Registry {
    // Map nodes do not move, so a pointer handed out by get() stays valid while other sprites are
    // added. Adding the same name again changes the picture behind that pointer, and clear() ends
    // it.
    std::map<std::string, SpriteInfo> sprites;
    std::set<std::string> missing;  // logged once
    bool builtins = false;
};

Registry& reg() {
    static Registry r;
    return r;
}

// Packs as 0xRRGGBBAA, clamping each component and rounding it: 0.5 becomes 127.5 and then 128, so
// half-transparent white is 0xffffff80.
std::uint32_t pack(Color c) {
    auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | b(c.a);
}

using paint::cover;
using paint::sdCircle;
using paint::sdBox;
using paint::sdPolygon;

Color white(float a) { return {1, 1, 1, a}; }

// A marker above a fighter: a downward arrow with a dark outline.
void marker(const std::string& name, Color fill) {
    const int n = 64;
    std::vector<Vec2> tri{{8, 10}, {56, 10}, {32, 56}};
    Sprites::paint(name, n, n, 213, [=](float x, float y) {
        float d = sdPolygon(x, y, tri);
        // The shape reaches 2 pixels beyond the triangle while the fill starts 3 pixels inside it,
        // which leaves a dark outline about 5 pixels wide.
        float outer = cover(d - 2), inner = cover(d + 3);
        if (outer <= 0) return Color{0, 0, 0, 0};
        float k = inner;
        return Color{fill.r * k + 0.08f * (1 - k), fill.g * k + 0.08f * (1 - k), fill.b * k + 0.1f * (1 - k), outer};
    });
}

void makeBuiltins() {
    Registry& r = reg();
    if (r.builtins) return;
    // Set before the painting, so a lookup made while painting returns at the check above instead
    // of starting over.
    r.builtins = true;
    std::vector<std::uint32_t> px(32 * 32, 0xffffffffu);
    Sprites::add("box", 32, 32, px, 32);
    Sprites::add("pixel", 1, 1, {0xffffffffu}, 1);
    Sprites::paint("circle", 128, 128, 128, [](float x, float y) { return white(cover(sdCircle(x, y, 64, 64, 63))); });
    Sprites::paint("ring", 128, 128, 128, [](float x, float y) {
        // The absolute distance to a circle of radius 56, less 6, is negative only between radius
        // 50 and 62, which gives the band.
        float d = std::abs(sdCircle(x, y, 64, 64, 56)) - 6;
        return white(cover(d));
    });
    Sprites::paint("softcircle", 64, 64, 64, [](float x, float y) {
        // t falls from 1 at the centre to 0 at 32 pixels, and the curve below flattens both ends:
        // halfway out, t = 0.5 gives an alpha of 0.5.
        float t = std::clamp(1 - std::hypot(x - 32, y - 32) / 32, 0.0f, 1.0f);
        return white(t * t * (3 - 2 * t));
    });
    // The corner radius equals the half width, so the box becomes a capsule with fully round ends.
    Sprites::paint("limb", 40, 160, 160, [](float x, float y) { return white(cover(sdBox(x, y, 20, 80, 19.5f, 79.5f, 19.5f))); });
    Sprites::paint("head", 128, 128, 128, [](float x, float y) {
        float d = sdCircle(x, y, 64, 64, 63);
        float rim = cover(d + 9);  // inside the rim
        float k = rim;
        return Color{k + 0.12f * (1 - k), k + 0.12f * (1 - k), k + 0.14f * (1 - k), cover(d)};
    });
    Sprites::paint("knob", 128, 128, 128, [](float x, float y) {
        float d = sdCircle(x, y, 64, 64, 62);
        // y runs downwards, so the shade goes from about 1.0 at the top through 0.85 in the middle
        // to 0.7 at the bottom.
        float k = 0.85f + 0.15f * std::clamp((64 - y) / 64, -1.0f, 1.0f);
        return Color{k, k, k, cover(d)};
    });
    std::vector<Vec2> tri{{4, 60}, {60, 60}, {32, 4}};
    Sprites::paint("triangle", 64, 64, 64, [=](float x, float y) { return white(cover(sdPolygon(x, y, tri))); });
    // A hazard's tooth: steel with a lit and a shaded face inside a dark outline,
    // drawn in its own colours so it reads on light and dark arenas alike.
    std::vector<Vec2> tooth{{7, 61}, {57, 61}, {32, 6}};
    Sprites::paint("spike", 64, 64, 64, [=](float x, float y) {
        float d = sdPolygon(x, y, tooth);
        float outer = cover(d - 3);
        if (outer <= 0) return Color{0, 0, 0, 0};
        float k = x < 32 ? 0.93f : 0.66f;
        // Darkens both faces towards the base, from y = 20 to y = 60: the lit face is 0.93 - 0.06
        // = 0.87 at y = 40.
        k -= 0.12f * std::clamp((y - 20) / 40, 0.0f, 1.0f);
        float in = cover(d);
        float g = 0.08f + (k - 0.08f) * in;
        return Color{g, g * 1.02f, g * 1.06f, outer};
    });
    std::vector<Vec2> head{{4, 34}, {60, 34}, {32, 2}};
    Sprites::paint("arrow", 64, 64, 64, [=](float x, float y) {
        // The smaller of two distances joins the shapes. The shaft begins at y = 32 and the head
        // ends at 34, so they overlap without a seam.
        float d = std::min(sdPolygon(x, y, head), sdBox(x, y, 32, 47, 9, 15, 0));
        return white(cover(d));
    });
    // The corners take up 16.5 pixels, so they fit inside the 20 pixel border on each side.
    Sprites::paint(
        "rounded", 64, 64, 100, [](float x, float y) { return white(cover(sdBox(x, y, 32, 32, 31.5f, 31.5f, 16))); },
        {0.5f, 0.5f}, {20, 20, 20, 20});
    marker("jtzs_wo", {0.25f, 0.9f, 0.35f, 1});
    marker("jtzs_di", {0.95f, 0.25f, 0.2f, 1});
    marker("jtzs_wj1", {0.25f, 0.55f, 1.0f, 1});
    marker("jtzs_wj2", {1.0f, 0.6f, 0.15f, 1});
    UiArt::paintAll();
}

// Takes ownership of src and frees it whether or not the conversion works. A null src, as a failed
// load returns, gives false.
bool decodeSurface(SDL_Surface* src, SpriteInfo& out) {
    if (!src) return false;
    // This format is defined on the 32-bit value, not on byte order, so each pixel reads as
    // 0xRRGGBBAA, the same layout pack() makes.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(src);
    if (!s) return false;
    out.width = s->w;
    out.height = s->h;
    out.pixels.resize(static_cast<size_t>(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // The pitch is in bytes and may be larger than the row's pixels, so rows are copied one at
        // a time.
        auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        std::copy(row, row + s->w, out.pixels.begin() + static_cast<size_t>(y) * s->w);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// content/sprites/<name>.png, with an optional <name>.json beside it
// ({"pixelsPerUnit": 100, "pivot": [0.5, 0.5], "border": [l, b, r, t]}).
bool loadFile(const std::string& name, SpriteInfo& out) {
    // Names come from content; never leave the sprites folder.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
    std::string base = Files::join(Files::join(Files::contentFolder(), "sprites"), name);
    std::string png = base + ".png";
    if (!Files::exists(png)) return false;
    if (!decodeSurface(IMG_Load(png.c_str()), out)) {
        Log::error("sprite " + png + ": " + IMG_GetError());
        return false;
    }
    out.name = name;
    // A faulty description does not fail the sprite: the picture is already loaded and keeps its
    // defaults for whatever is rejected.
    if (auto meta = Files::readText(base + ".json")) {
        // Content from outside: every value is checked, a bad one is logged and the default kept.
        nlohmann::json j;
        std::string why;
        // The type is tested first because get<double>() throws on a value such as a string. Both
        // bounds are inclusive.
        auto number = [](const nlohmann::json& v, double lo, double hi) {
            return v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi;
        };
        if (!JsonText::parse(*meta, j, why, {8, true})) {
            Log::error("sprite " + base + ".json: not valid JSON (" + why + ")");
        } else if (!j.is_object()) {
            Log::error("sprite " + base + ".json: not a JSON object");
        } else {
            if (j.contains("pixelsPerUnit")) {
                if (number(j["pixelsPerUnit"], 1e-3, 1e6))
                    out.pixelsPerUnit = j["pixelsPerUnit"].get<float>();
                else
                    Log::error("sprite " + base + ".json: field 'pixelsPerUnit': expected a number from 0.001 to 1000000");
            }
            if (j.contains("pivot")) {
                const auto& p = j["pivot"];
                if (p.is_array() && p.size() == 2 && number(p[0], -1e6, 1e6) && number(p[1], -1e6, 1e6))
                    out.pivot = {p[0].get<float>(), p[1].get<float>()};
                else
                    Log::error("sprite " + base + ".json: field 'pivot': expected [x, y]");
            }
            if (j.contains("border")) {
                const auto& b = j["border"];
                bool ok = b.is_array() && b.size() == 4;
                // All four values are judged before one is stored, so a bad entry cannot leave a
                // half-changed border.
                for (size_t i = 0; ok && i < 4; ++i) ok = b[i].is_number_integer() && number(b[i], 0, 1 << 20);
                if (ok)
                    for (int i = 0; i < 4; ++i) out.border[i] = b[i].get<int>();
                else
                    Log::error("sprite " + base + ".json: field 'border': expected four whole numbers of pixels");
            }
        }
    }
    return true;
}

}  // namespace

const SpriteInfo* Sprites::get(const std::string& name) {
    Registry& r = reg();
    makeBuiltins();
    auto it = r.sprites.find(name);
    if (it != r.sprites.end()) return &it->second;
    if (name.empty() || r.missing.count(name)) return nullptr;
    SpriteInfo info;
    if (loadFile(name, info)) {
        auto [pos, _] = r.sprites.emplace(name, std::move(info));
        return &pos->second;
    }
    // Remembered so that the disk is searched and the warning logged once per name, until add()
    // supplies the sprite or clear() forgets the miss.
    r.missing.insert(name);
    Log::warning("sprite \"" + name + "\" not found");
    return nullptr;
}

bool Sprites::has(const std::string& name) {
    makeBuiltins();
    if (reg().sprites.count(name)) return true;
    if (reg().missing.count(name)) return false;
    // A name not seen before is looked up in full, so this question can load a file or log the
    // warning.
    return get(name) != nullptr;
}

void Sprites::add(const std::string& name, int width, int height, std::vector<std::uint32_t> pixels, float ppu, Vec2 pivot,
                  std::array<int, 4> border) {
    Registry& r = reg();
    SpriteInfo& s = r.sprites[name];
    // The count is taken before the reset below and carried on, so whoever noted the earlier
    // version can tell that the picture was replaced.
    int version = s.version + 1;
    s = SpriteInfo{};
    s.name = name;
    s.width = width;
    s.height = height;
    s.pixelsPerUnit = ppu > 0 ? ppu : 100;
    s.pivot = pivot;
    s.border = border;
    // Makes the buffer match the stated size: missing pixels become transparent and surplus ones
    // are dropped.
    pixels.resize(static_cast<size_t>(std::max(0, width)) * std::max(0, height), 0);
    s.pixels = std::move(pixels);
    s.version = version;
    r.missing.erase(name);
}

void Sprites::paint(const std::string& name, int width, int height, float ppu, const std::function<Color(float, float)>& colorAt,
                    Vec2 pivot, std::array<int, 4> border) {
    // Neither side may be negative, since the cast would turn it into a huge count.
    std::vector<std::uint32_t> px(static_cast<size_t>(width) * height);
    // Colours are sampled at pixel centres: a width of 64 gives x from 0.5 to 63.5, even about 32.
    // Row 0 is the top.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) px[static_cast<size_t>(y) * width + x] = pack(colorAt(x + 0.5f, y + 0.5f));
    add(name, width, height, std::move(px), ppu, pivot, border);
}

// The registry is touched only at the end, so on failure a sprite already under this name stays as
// it was.
bool Sprites::addEncoded(const std::string& name, const std::string& bytes, float ppu, std::string* why) {
    std::string reason;
    int width = 0, height = 0;
    bool ok = checkPictureHeader(bytes, width, height, reason);
    SpriteInfo info;
    if (ok && bytes.size() > static_cast<size_t>(INT32_MAX)) ok = false, reason = "the picture is too large";
    if (ok) {
        // SDL reads straight from the caller's bytes without copying them and takes the size as an
        // int, hence the limit above.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // The decoder of the kind the header showed, never the library's guess at
        // another format from the same bytes.
        SDL_Surface* decoded = nullptr;
        if (rw) {
            decoded = static_cast<unsigned char>(bytes[0]) == 0x89 ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
            // The loaders leave the stream open, so it is closed here, whether or not they
            // produced a surface.
            SDL_RWclose(rw);
        }
        ok = decodeSurface(decoded, info);
        if (!ok) reason = std::string("the picture does not decode: ") + IMG_GetError();
    }
    // The decoder must agree with the header that was judged.
    if (ok && (info.width != width || info.height != height)) ok = false, reason = "the picture's size is not its header's";
    if (!ok) {
        if (why) *why = reason;
        return false;
    }
    add(name, info.width, info.height, std::move(info.pixels), ppu);
    return true;
}

// Lists, in sorted order, the built-ins and what has been added or loaded so far. Files that were
// not asked for yet do not appear.
std::vector<std::string> Sprites::names() {
    makeBuiltins();
    std::vector<std::string> out;
    for (auto& [n, _] : reg().sprites) out.push_back(n);
    return out;
}

void Sprites::clear() {
    Registry& r = reg();
    r.sprites.clear();
    r.missing.clear();
    r.builtins = false;
}

// ---------------------------------------------------------------- SpriteRenderer

void SpriteRenderer::fields(FieldVisitor& f) {
    f.field("sprite", sprite);
    f.field("color", color);
    f.field("sortingOrder", sortingOrder);
    f.field("sortingLayer", sortingLayer);
    f.field("flipX", flipX);
    f.field("flipY", flipY);
    f.field("size", size);
}

Vec2 SpriteRenderer::localSize() const {
    // An explicit size counts only when both sides are positive; otherwise the picture's own size
    // is used, or zero when there is no such sprite.
    if (size.x > 0 && size.y > 0) return size;
    const SpriteInfo* s = Sprites::get(sprite);
    return s ? s->worldSize() : Vec2{};
}

SpriteBounds SpriteRenderer::bounds() const {
    GameObject* o = gameObject();
    Vec2 pos = o->position();
    const SpriteInfo* s = Sprites::get(sprite);
    // Without a picture there is no pivot to place the corners by, so the bounds shrink to the
    // object's position, even with an explicit size.
    if (!s) return {pos, pos};
    Vec2 sz = localSize();
    Vec2 sc = o->lossyScale();
    float w = sz.x * sc.x, h = sz.y * sc.y;
    Vec2 piv = s->pivot;
    // Corners relative to the pivot, then rotated.
    Vec2 corners[4] = {{-piv.x * w, -piv.y * h}, {(1 - piv.x) * w, -piv.y * h}, {(1 - piv.x) * w, (1 - piv.y) * h},
                       {-piv.x * w, (1 - piv.y) * h}};
    float rot = o->rotation();
    // Starts inside out so that the first corner replaces both ends. A 2x1 sprite with a centred
    // pivot, turned by 90 degrees, ends as a box 1 wide and 2 high around the position.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (auto& c : corners) {
        Vec2 p = pos + rotateDeg(c, rot);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi};
}

}  // namespace brunthe
