/*
 * Draws the world, the canvases and a replay's caption through SDL, and turns window, keyboard,
 * mouse, touch and controller events into the game's input. beginFrame() pumps events or applies a
 * tape's inputs; draw() later renders, saves a due screenshot and presents. Device events become
 * TapeInput values and pass through device() to apply(), so live play and playback share one path.
 * Without a window the same drawing code works on an offscreen surface. Sprite and text textures
 * are cached and belong to the renderer that made them.
 */
#include "GfxSystem.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "Audio.h"
#include "Camera.h"
#include "Events.h"
#include "Files.h"
#include "Input.h"
#include "InputTape.h"
#include "Joystick.h"
#include "Log.h"
#include "Particles.h"
#include "RunConfig.h"
#include "Sprites.h"
#include "Time.h"
#include "Ui.h"
#include "UiLayout.h"
#include "Vibration.h"

namespace brunthe {

namespace {

// The system made last. The destructor clears this when it still points to the system being
// destroyed.
GfxSystem* currentGfx = nullptr;
std::vector<SDL_GameController*>* rumblePads = nullptr;  // the current system's controllers
// Counts requests, with or without a controller connected, so a headless run can check them.
int vibrations = 0;
bool muted = false;  // Vibration::setMuted

const char* kFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Clamps before converting: without it 1.2 would give 306, which wraps to 50 in a Uint8 and turns
// a bright colour dark.
Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Multiplies channel by channel, alpha included: 1 leaves a channel as it is, 0.5 halves it.
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// Holds the SDL state and does the work that GfxSystem's methods forward to it. A null window
// marks offscreen running: the methods choose their path by that and not by the headless flag.
struct GfxSystem::Impl {
    GfxOptions opt;
    bool headless = true;
    // Set when a window was asked for but could not be had, to tell this from a run that asked for
    // none.
    bool fellBack = false;
    bool videoInit = false;
    bool quit = false;
    bool focusLost = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    // The game's screen size in pixels. While a window plays a tape this is the tape's size, not
    // the window's.
    int width = 0, height = 0;

    struct Tex {
        SDL_Texture* tex = nullptr;
        // Compared with SpriteInfo::version; a difference makes spriteTexture() upload the pixels
        // again.
        int version = -1;
    };
    std::map<std::string, Tex> sprites;

    // Open fonts by pixel size. A size that failed to open is kept as null, so the file is not
    // tried again at the next draw.
    std::map<int, TTF_Font*> fonts;
    bool ttf = false;
    bool fontMissingLogged = false;
    std::string fontPath;
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        // Frame number of the last use, which evictTexts() goes by.
        std::int64_t used = 0;
    };
    std::unordered_map<std::string, TextTex> texts;
    std::unordered_map<std::string, int> fitted;  // best-fit sizes

    std::vector<SDL_GameController*> pads;  // index = player - 1
    SDL_FingerID primaryFinger = 0;
    // primaryFinger means something only while this is true, since 0 could be a real finger id.
    bool primaryFingerDown = false;
    // Fingers beyond the primary one, mapped to numbers counted up from 1; tapes and the UI get
    // these instead of SDL's ids.
    std::map<SDL_FingerID, int> extraFingers;
    int nextFinger = 1;
    std::vector<Vec2> padSticks;  // the value last given per controller
    ReplayView view = ReplayView::Live;
    std::string caption, hint;
    bool skipAsked = false;

    std::string shotDir;
    double every = 0.5;
    double nextShot = 0;
    int shots = 0;
    bool rendered = false;

    // ---- set-up
    void initOffscreen(int w, int h) {
        // The software renderer draws into the surface, so it has to go before the surface is
        // freed. Both are null at construction; later calls replace them.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        for (auto& [_, t] : sprites) t.tex = nullptr;  // owned by the renderer
        sprites.clear();
        clearTexts();
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        // A failure leaves renderer null; render(), readPixels() and spriteTexture() test for that
        // and do nothing.
        if (!renderer) Log::error(std::string("offscreen renderer: ") + SDL_GetError());
        width = w;
        height = h;
        // The game hears the new size directly here, not through device(), so this adds nothing to
        // a recording tape.
        Input::setScreenSize({static_cast<float>(w), static_cast<float>(h)});
    }

    // Returns false, with the reason logged, when no window or renderer can be had; the
    // constructor then goes offscreen.
    bool initWindow() {
        // With these two off, SDL does not make mouse events from a touch or touch events from a
        // click, so one press is not handled twice.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
            Log::warning(std::string("no window: ") + SDL_GetError());
            return false;
        }
        // Set as soon as the subsystems are up, so the destructor shuts them down even if the
        // window fails below.
        videoInit = true;
        window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width, opt.height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            Log::warning(std::string("no window: ") + SDL_GetError());
            return false;
        }
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // A machine without usable acceleration still gets a window, drawn in software.
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            Log::warning(std::string("no renderer: ") + SDL_GetError());
            SDL_DestroyWindow(window);
            // The window must be null again, because setScreen(), draw() and others take a
            // non-null one as the sign that a window is in use.
            window = nullptr;
            return false;
        }
        updateSize();
        return true;
    }

    void updateSize() {
        if (!window) return;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        // The size goes through device() like other input, so a tape records it and playback has
        // the same layout. A size of zero is ignored.
        if (w > 0 && h > 0) device(TapeInput::of(TapeInput::Kind::Screen, false, 0, static_cast<float>(w), static_cast<float>(h)));
    }

    // Window coordinates -> renderer pixels (they differ on high-density screens).
    Vec2 toPixels(float x, float y) {
        // The floor of 1 keeps the division below from meeting zero. A window 800 wide with a
        // 1600-pixel renderer maps x = 100 to 200.
        int ww = 1, wh = 1;
        if (window) SDL_GetWindowSize(window, &ww, &wh);
        return {x * width / std::max(1, ww), y * height / std::max(1, wh)};
    }

    void clearTexts() {
        for (auto& [_, t] : texts)
            if (t.tex) SDL_DestroyTexture(t.tex);
        texts.clear();
    }

    // ---- resources
    SDL_Texture* spriteTexture(const SpriteInfo* s) {
        // A missing sprite, an empty one or no renderer gives null, which the drawing methods
        // accept by drawing nothing.
        if (!s || !renderer || s->width <= 0 || s->height <= 0) return nullptr;
        Tex& t = sprites[s->name];
        // One texture is kept per name. When the sprite's version has changed, the old texture is
        // replaced instead of joined by a second one.
        if (t.tex && t.version == s->version) return t.tex;
        if (t.tex) SDL_DestroyTexture(t.tex);
        t.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, s->width, s->height);
        if (t.tex) {
            // The pitch is in bytes: four for a pixel, with no padding between rows.
            SDL_UpdateTexture(t.tex, nullptr, s->pixels.data(), s->width * 4);
            SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
        }
        t.version = s->version;
        return t.tex;
    }

    TTF_Font* font(int px) {
        // The clamp comes before the look-up, so sizes 1 and 4 share one entry.
        px = std::clamp(px, 4, 400);
        auto it = fonts.find(px);
        if (it != fonts.end()) return it->second;
        if (!ttf) {
            if (TTF_Init() != 0) return nullptr;
            ttf = true;
        }
        if (fontPath.empty()) {
            const char* env = std::getenv("BRUNTHE_FONT");
            // A variable that is set but empty counts as unset. The choice is kept in fontPath for
            // later sizes.
            fontPath = env && *env ? env : kFontPath;
        }
        TTF_Font* f = TTF_OpenFontIndex(fontPath.c_str(), px, 0);
        if (!f && !fontMissingLogged) {
            fontMissingLogged = true;
            Log::error("font " + fontPath + ": " + TTF_GetError() + " (install fonts-wqy-microhei)");
        }
        fonts[px] = f;
        return f;
    }

    TextTex* textTexture(const std::string& s, int px, int wrapPx, int align) {
        // The separator keeps the parts apart: without it the text a1 at size 2 and the text a at
        // size 12 would both begin a12 and could share an entry. Colour is not part of the key, as
        // it is applied when drawing.
        std::string key = s + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrapPx) + '\x1f' + std::to_string(align);
        auto it = texts.find(key);
        if (it != texts.end()) {
            it->second.used = Time::frameCount();
            // A failed rendering is cached too, and gives null without another attempt while the
            // entry lives.
            return it->second.tex ? &it->second : nullptr;
        }
        TextTex tt;
        tt.used = Time::frameCount();
        if (TTF_Font* f = font(px)) {
            TTF_SetFontWrappedAlign(f, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT);
            // Rendered in white, so colour modulation in drawTexture() can give it the wanted
            // colour and one texture serves both a text and its shadow. A wrap length of 0 breaks
            // lines at newlines only.
            SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255},
                                                                static_cast<Uint32>(std::max(0, wrapPx)));
            if (surf) {
                tt.tex = SDL_CreateTextureFromSurface(renderer, surf);
                tt.w = surf->w;
                tt.h = surf->h;
                SDL_FreeSurface(surf);
                if (tt.tex) {
                    SDL_SetTextureBlendMode(tt.tex, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(tt.tex, SDL_ScaleModeLinear);
                }
            }
        }
        // Eviction runs before the insertion, and unordered_map keeps its elements in place as it
        // grows, so the returned pointer stays good until its entry is evicted or the cache
        // cleared.
        if (texts.size() > 600) evictTexts();
        auto [pos, _] = texts.emplace(key, tt);
        return pos->second.tex ? &pos->second : nullptr;
    }

    // Drops texts not used for more than 120 frames, two seconds at 60 frames a second. If more
    // than 600 are in recent use none of those goes, and the cache grows past the mark.
    void evictTexts() {
        std::int64_t now = Time::frameCount();
        for (auto it = texts.begin(); it != texts.end();) {
            if (now - it->second.used > 120) {
                if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- drawing primitives
    void drawTexture(SDL_Texture* tex, const SDL_Rect* src, SDL_FRect dst, Color c, double angle = 0,
                     const SDL_FPoint* center = nullptr, SDL_RendererFlip flip = SDL_FLIP_NONE) {
        if (!tex || c.a <= 0 || dst.w == 0 || dst.h == 0) return;
        // Colour and alpha modulation stay on the texture, and textures are shared, so both are
        // set anew at each draw.
        SDL_SetTextureColorMod(tex, byte(c.r), byte(c.g), byte(c.b));
        SDL_SetTextureAlphaMod(tex, byte(c.a));
        // Turned or mirrored pictures need the Ex call. A null center there means the middle of
        // dst, which rotating particles rely on.
        if (angle == 0 && flip == SDL_FLIP_NONE) SDL_RenderCopyF(renderer, tex, src, &dst);
        else SDL_RenderCopyExF(renderer, tex, src, &dst, angle, center, flip);
    }

    void fillRect(SDL_FRect r, Color c) {
        if (c.a <= 0) return;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        SDL_RenderFillRectF(renderer, &r);
    }

    // A sprite over a screen rectangle; sliced sprites keep their corners.
    void drawSpriteRect(const SpriteInfo* s, SDL_FRect dst, Color c, bool sliced, float pxPerSpritePx) {
        SDL_Texture* tex = spriteTexture(s);
        if (!tex) return;
        // The borders come as left, bottom, right, top in sprite pixels. Pixel rows run from the
        // top, so sy starts with b[3] and ends with b[1].
        const auto& b = s->border;
        if (!sliced || (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)) {
            drawTexture(tex, nullptr, dst, c);
            return;
        }
        // Borders in screen pixels, shrunk when the rectangle is too small.
        float l = b[0] * pxPerSpritePx, bo = b[1] * pxPerSpritePx, r = b[2] * pxPerSpritePx, t = b[3] * pxPerSpritePx;
        // Borders of 20 and 20 at scale 1 in a rectangle 30 wide sum to 40, so kx is 0.75 and both
        // become 15. Width and height shrink separately.
        float kx = (l + r) > dst.w && (l + r) > 0 ? dst.w / (l + r) : 1;
        float ky = (t + bo) > dst.h && (t + bo) > 0 ? dst.h / (t + bo) : 1;
        l *= kx;
        r *= kx;
        t *= ky;
        bo *= ky;
        int sx[4] = {0, b[0], s->width - b[2], s->width};
        int sy[4] = {0, b[3], s->height - b[1], s->height};
        // Whole pixels, so the nine pieces tile without seams.
        float dx[4] = {std::round(dst.x), std::round(dst.x + l), std::round(dst.x + dst.w - r), std::round(dst.x + dst.w)};
        float dy[4] = {std::round(dst.y), std::round(dst.y + t), std::round(dst.y + dst.h - bo), std::round(dst.y + dst.h)};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                SDL_Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                SDL_FRect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                // A piece can have no size, such as the middle when the corners fill the
                // rectangle.
                if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
                drawTexture(tex, &src, d, c);
            }
    }

    // ---- world
    void drawWorld(Camera* cam) {
        Engine* e = Engine::get();
        if (!e || !cam) return;
        struct Item {
            int layer, order;
            size_t seq;
            SpriteRenderer* sr;
            ParticleSystem* ps;
        };
        std::vector<Item> items;
        size_t seq = 0;
        for (auto* sr : e->findObjectsOfType<SpriteRenderer>(false))
            if (sr->isActiveAndEnabled()) items.push_back({sr->sortingLayer, sr->sortingOrder, seq++, sr, nullptr});
        for (auto* ps : e->findObjectsOfType<ParticleSystem>(false))
            if (ps->isActiveAndEnabled() && ps->particleCount() > 0)
                items.push_back({ps->sortingLayer, ps->sortingOrder, seq++, nullptr, ps});
        // Layer decides before order: layer 0, order 5 lies under layer 1, order 0. The sort is
        // stable, so equal items stay as collected, with sprites under particles.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            return a.order < b.order;
        });
        float ppu = cam->pixelsPerUnit();
        for (auto& it : items) {
            if (it.sr) drawSprite(*it.sr, *cam, ppu);
            else drawParticles(*it.ps, *cam, ppu);
        }
    }

    void drawSprite(SpriteRenderer& sr, Camera& cam, float ppu) {
        const SpriteInfo* s = Sprites::get(sr.sprite);
        SDL_Texture* tex = spriteTexture(s);
        if (!tex) return;
        GameObject* o = sr.gameObject();
        Vec2 sz = sr.localSize();
        Vec2 sc = o->lossyScale();
        // Sizes are taken without sign, because a negative scale is handled as a mirror below.
        float w = std::abs(sz.x * sc.x) * ppu, h = std::abs(sz.y * sc.y) * ppu;
        if (w < 0.01f || h < 0.01f) return;
        Vec2 p = cam.worldToScreenPoint(o->position());
        // A negative scale and the flip flag cancel out: flipX at scale -1 draws unmirrored. The
        // pivot is mirrored with the picture, so the object stays in its place.
        bool fx = sr.flipX != (sc.x < 0), fy = sr.flipY != (sc.y < 0);
        float px = fx ? 1 - s->pivot.x : s->pivot.x;
        float py = fy ? 1 - s->pivot.y : s->pivot.y;
        // The pivot counts up from the bottom, screen y down from the top. A pivot y of 0 with h =
        // 100 puts the top of dst at p.y - 100, so the picture stands on its position.
        SDL_FRect dst{p.x - px * w, p.y - (1 - py) * h, w, h};
        // Cull what is entirely off screen (rotation aside, by the diagonal).
        float diag = w + h;
        // w + h is at least the true diagonal, so with a pivot inside the picture no rotation
        // reaches farther from p than this.
        if (p.x + diag < 0 || p.y + diag < 0 || p.x - diag > width || p.y - diag > height) return;
        SDL_FPoint centre{px * w, (1 - py) * h};
        int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
        // SDL turns clockwise for positive angles; the minus sign makes a positive rotation turn
        // the picture counterclockwise.
        drawTexture(tex, nullptr, dst, sr.color, -o->rotation(), &centre, static_cast<SDL_RendererFlip>(flip));
    }

    void drawParticles(ParticleSystem& ps, Camera& cam, float ppu) {
        const SpriteInfo* s = Sprites::get(ps.sprite);
        SDL_Texture* tex = spriteTexture(s);
        if (!tex) return;
        for (auto& p : ps.particles()) {
            float size = ps.sizeOf(p) * ppu;
            if (size < 0.5f) continue;
            Vec2 sp = cam.worldToScreenPoint(p.position);
            SDL_FRect dst{sp.x - size / 2, sp.y - size / 2, size, size};
            if (ps.angularSpeed != 0) drawTexture(tex, nullptr, dst, ps.colorOf(p), -p.rotation);
            else drawTexture(tex, nullptr, dst, ps.colorOf(p));
        }
    }

    // ---- UI
    SDL_FRect toScreen(Canvas* c, const Rect& r) {
        // Canvas and screen may run in opposite y directions, so either corner can come out on
        // top; min and abs give a positive size both ways.
        Vec2 a = c->canvasToScreen(r.min()), b = c->canvasToScreen(r.max());
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }

    void drawCanvas(Canvas* canvas) {
        // Pixels per canvas unit (before the nodes' own scales).
        float ppcu = (canvas->canvasToScreen({0, 100}) - canvas->canvasToScreen({0, 0})).length() / 100;
        // The factor is measured as a length over 100 units, so the direction of y does not
        // matter. At zero the canvas has no extent to draw.
        if (ppcu <= 0) return;
        ui::walk(canvas, [&](const ui::Node& n) {
            if (n.alpha <= 0.001f) return false;
            if (view == ReplayView::Shown && isControl(*n.object)) return false;
            if (n.hasClip) {
                SDL_FRect cr = toScreen(canvas, n.clip);
                SDL_Rect ir{static_cast<int>(std::floor(cr.x)), static_cast<int>(std::floor(cr.y)),
                            static_cast<int>(std::ceil(cr.w)), static_cast<int>(std::ceil(cr.h))};
                if (ir.w <= 0 || ir.h <= 0) return false;
                SDL_RenderSetClipRect(renderer, &ir);
            } else {
                // The clip belongs to the renderer and would stay on from the node before, so a
                // node without one has to clear it.
                SDL_RenderSetClipRect(renderer, nullptr);
            }
            SDL_FRect dst = toScreen(canvas, n.canvasRect());
            // Takes the node's scale from its y axis. drawText() is given ppcu without it, since
            // it reads the node's scale itself.
            float scale = ppcu * std::abs(n.map.s.y);
            for (auto& comp : n.object->components()) {
                if (!comp->enabled()) continue;
                Component* c = comp.get();
                if (auto* img = dynamic_cast<Image*>(c)) drawImage(*img, n, dst, scale);
                else if (auto* txt = dynamic_cast<Text*>(c)) drawText(*txt, n, dst, ppcu);
                else if (auto* sl = dynamic_cast<Slider*>(c)) drawSlider(*sl, n, dst, scale);
                else if (auto* js = dynamic_cast<Joystick*>(c)) drawJoystick(*js, canvas, n, scale);
            }
            return true;
        });
        SDL_RenderSetClipRect(renderer, nullptr);
    }

    // What a player touches to play: not drawn in a replay, which they only watch.
    static bool isControl(GameObject& o) {
        // Disabled components do not count, so a node whose button is switched off is still drawn.
        for (auto& comp : o.components())
            if (comp->enabled() && (dynamic_cast<Button*>(comp.get()) || dynamic_cast<Joystick*>(comp.get())))
                return true;
        return false;
    }

    void drawImage(Image& img, const ui::Node& n, SDL_FRect dst, float scale) {
        Color c = img.color;
        if (auto* b = img.getComponent<Button>()) c = mul(c, b->tint());
        c.a *= n.alpha;
        if (img.sprite.empty()) {
            // Without a sprite the image is a plain rectangle, and a filled one keeps its left
            // part: fillAmount 0.25 leaves the left quarter.
            if (img.type == Image::Type::Filled) dst.w *= std::clamp(img.fillAmount, 0.0f, 1.0f);
            fillRect(dst, c);
            return;
        }
        const SpriteInfo* s = Sprites::get(img.sprite);
        if (!s) return;
        // Fits the sprite inside the rectangle, centred: a square sprite in 200 x 100 becomes 100
        // wide and moves 50 to the right.
        if (img.preserveAspect && s->height > 0 && dst.h > 0) {
            float ar = static_cast<float>(s->width) / s->height;
            if (dst.w / dst.h > ar) {
                float w = dst.h * ar;
                dst.x += (dst.w - w) / 2;
                dst.w = w;
            } else {
                float h = dst.w / ar;
                dst.y += (dst.h - h) / 2;
                dst.h = h;
            }
        }
        if (img.type == Image::Type::Filled) {
            float k = std::clamp(img.fillAmount, 0.0f, 1.0f);
            // Cuts the source by the same share as the rectangle, so the picture is uncovered and
            // not squeezed. With 64 pixels and k = 0.5, columns 0 to 31 are drawn at half the
            // width.
            SDL_Rect src{0, 0, static_cast<int>(std::lround(s->width * k)), s->height};
            dst.w *= k;
            if (src.w > 0) drawTexture(spriteTexture(s), &src, dst, c);
            return;
        }
        // Sliced borders: sprite pixels at 100 per canvas unit.
        drawSpriteRect(s, dst, c, img.type == Image::Type::Sliced, scale * 100 / s->pixelsPerUnit);
    }

    void drawText(Text& t, const ui::Node& n, SDL_FRect dst, float ppcu) {
        if (t.text.empty()) return;
        // The alignment values count row by row, three to a row: 5 gives align 2, right, and
        // valign 1, middle.
        int align = static_cast<int>(t.alignment) % 3;
        int valign = static_cast<int>(t.alignment) / 3;
        float sx = std::abs(n.map.s.x), sy = std::abs(n.map.s.y);
        if (sx <= 0 || sy <= 0) return;
        // Render at the unscaled size; animations scale the picture.
        float localW = dst.w / sx, localH = dst.h / sy;
        int px = std::max(4, static_cast<int>(std::lround(t.fontSize * ppcu)));
        // Zero turns wrapping off, so a wrapped text gets at least 1; a very narrow box would
        // otherwise stop wrapping.
        int wrap = t.wrap ? std::max(1, static_cast<int>(std::floor(localW))) : 0;
        TextTex* tt = nullptr;
        if (t.bestFit) {
            // The key holds the box as well as the text, because the same words may need another
            // size elsewhere. The map stores the size found; the texture still comes from
            // textTexture().
            std::string key = t.text + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrap) + '\x1f' +
                              std::to_string(static_cast<int>(localH));
            auto it = fitted.find(key);
            int minPx = std::max(4, static_cast<int>(std::lround(t.minSize * ppcu)));
            if (it == fitted.end()) {
                int size = px;
                // Steps down by a tenth until the text fits: 40, 36, 32, 28, 25. The max() makes
                // the last step land on minPx, where the loop ends even if the text is still too
                // large; a null texture ends it too. One pixel over is tolerated.
                while (true) {
                    tt = textTexture(t.text, size, wrap, align);
                    if (!tt || size <= minPx || (tt->w <= localW + 1 && tt->h <= localH + 1)) break;
                    size = std::max(minPx, static_cast<int>(size * 0.9f));
                }
                fitted[key] = size;
                // Keeps texts that change often from growing the map without end. Losing the sizes
                // costs a new search and no more.
                if (fitted.size() > 2000) fitted.clear();
            } else {
                tt = textTexture(t.text, it->second, wrap, align);
            }
        } else {
            tt = textTexture(t.text, px, wrap, align);
        }
        if (!tt) return;
        float w = tt->w * sx, h = tt->h * sy;
        float x = align == 0 ? dst.x : align == 1 ? dst.x + (dst.w - w) / 2 : dst.x + dst.w - w;
        float y = valign == 0 ? dst.y : valign == 1 ? dst.y + (dst.h - h) / 2 : dst.y + dst.h - h;
        // A whole-pixel position keeps the glyphs sharp when they are drawn at their own size.
        SDL_FRect r{std::round(x), std::round(y), w, h};
        if (t.shadow) {
            // A sixteenth of the font size, at least one pixel, before the node's scale: 32 gives
            // 2.
            float off = std::max(1.0f, px / 16.0f) * sy;
            Color sc = t.shadowColor;
            // The text's own alpha counts here as well, so the shadow fades out together with the
            // text.
            sc.a *= n.alpha * t.color.a;
            drawTexture(tt->tex, nullptr, {r.x + off, r.y + off, w, h}, sc);
        }
        Color c = t.color;
        c.a *= n.alpha;
        drawTexture(tt->tex, nullptr, r, c);
    }

    void drawSlider(Slider& s, const ui::Node& n, SDL_FRect dst, float scale) {
        if (s.fillRect || s.handleRect) return;  // its parts draw themselves
        const SpriteInfo* rounded = Sprites::get("rounded");
        bool vert = s.direction == Slider::Direction::BottomToTop || s.direction == Slider::Direction::TopToBottom;
        // A direction splits into an axis and a reversal, so the four cases share the code below.
        bool rev = s.direction == Slider::Direction::RightToLeft || s.direction == Slider::Direction::TopToBottom;
        float k = s.normalizedValue();
        Color bg = s.backgroundColor, fc = s.fillColor, hc = s.handleColor;
        bg.a *= n.alpha;
        fc.a *= n.alpha;
        hc.a *= n.alpha;
        // Dimming tells a control that cannot be used now; a bar without a
        // handle only shows a value and keeps its colours.
        if (s.handle && !s.isInteractable()) {
            fc = mul(fc, {0.6f, 0.6f, 0.6f, 0.8f});
            hc = mul(hc, {0.6f, 0.6f, 0.6f, 0.8f});
        }
        float thick = vert ? dst.w : dst.h;
        // 20 sprite pixels take at most half the bar's thickness: 30 thick at scale 1 gives 15 /
        // 20 = 0.75 screen pixels per sprite pixel.
        float spritePx = std::min(thick / 2, 20.0f * scale) / 20.0f;
        drawSpriteRect(rounded, dst, bg, true, spritePx);
        SDL_FRect fill = dst;
        if (vert) {
            fill.h = dst.h * k;
            // Screen y grows downwards, so filling from the bottom moves the top: a height of 200
            // with k = 0.25 leaves 50, starting 150 below the top.
            if (!rev) fill.y = dst.y + dst.h - fill.h;
        } else {
            fill.w = dst.w * k;
            if (rev) fill.x = dst.x + dst.w - fill.w;
        }
        if (k > 0) drawSpriteRect(rounded, fill, fc, true, spritePx);
        if (s.handle) {
            const SpriteInfo* knob = Sprites::get("knob");
            float d = thick * 1.6f;
            // The knob's centre sits where the fill ends: from right to left with k = 0.25, three
            // quarters of the way along from the left.
            float cx = vert ? dst.x + dst.w / 2 : (rev ? dst.x + dst.w * (1 - k) : dst.x + dst.w * k);
            float cy = vert ? (rev ? dst.y + dst.h * k : dst.y + dst.h * (1 - k)) : dst.y + dst.h / 2;
            drawSpriteRect(knob, {cx - d / 2, cy - d / 2, d, d}, hc, false, 1);
        }
    }

    void drawJoystick(Joystick& j, Canvas* canvas, const ui::Node& n, float scale) {
        if (!j.visible) return;
        (void)scale;
        // The sizes use the canvas factor without the node's scale, in line with the base and knob
        // positions, which are canvas coordinates too.
        float ppcu = (canvas->canvasToScreen({0, 100}) - canvas->canvasToScreen({0, 0})).length() / 100;
        Vec2 b = canvas->canvasToScreen(j.baseCanvasPosition());
        Vec2 k = canvas->canvasToScreen(j.knobCanvasPosition());
        float bs = j.baseSize * ppcu, ks = j.knobSize * ppcu;
        Color bc = j.baseColor, kc = j.knobColor;
        bc.a *= n.alpha;
        kc.a *= n.alpha;
        if (!j.held()) {
            bc.a *= 0.7f;
            kc.a *= 0.7f;
        }
        drawSpriteRect(Sprites::get(j.baseSprite), {b.x - bs / 2, b.y - bs / 2, bs, bs}, bc, false, 1);
        drawSpriteRect(Sprites::get(j.knobSprite), {k.x - ks / 2, k.y - ks / 2, ks, ks}, kc, false, 1);
    }

    void render() {
        if (!renderer) return;
        SDL_RenderSetClipRect(renderer, nullptr);
        Camera* cam = Camera::main();
        Color bg = cam ? cam->backgroundColor : Color{0.08f, 0.08f, 0.1f, 1};
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        // Alpha is fixed at 255, so the background is opaque in a saved picture whatever alpha the
        // camera's colour has.
        SDL_SetRenderDrawColor(renderer, byte(bg.r), byte(bg.g), byte(bg.b), 255);
        SDL_RenderClear(renderer);
        drawWorld(cam);
        // Canvases go over the world in the order rootCanvases() gives, and the caption goes over
        // both.
        for (Canvas* c : ui::rootCanvases()) drawCanvas(c);
        if (view == ReplayView::Shown) drawCaption();
        rendered = true;
    }

    // A replay reads as one: a bar along the bottom (the match's own HUD stays
    // readable above it) with a red dot and the caption.
    void drawCaption() {
        float w = static_cast<float>(width), h = static_cast<float>(height);
        // The sizes follow the screen's height: at 720 the bar is 65, the caption's font 32 and
        // the hint's 22.
        float bar = std::round(h * 0.09f), top = h - bar;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        fillRect({0, top, w, bar}, {0, 0, 0, 0.72f});
        // Without a caption the bar stays empty, and a hint is not drawn either.
        if (caption.empty()) return;
        int px = std::max(8, static_cast<int>(bar * 0.5f));
        float dot = px * 0.6f, x = bar * 0.5f;
        drawSpriteRect(Sprites::get("circle"), {x, top + (bar - dot) / 2, dot, dot}, {0.9f, 0.15f, 0.15f, 1}, false, 1);
        if (TextTex* tt = textTexture(caption, px, 0, 0))
            drawTexture(tt->tex, nullptr, {std::round(x + dot * 1.6f), std::round(top + (bar - tt->h) / 2),
                                           static_cast<float>(tt->w), static_cast<float>(tt->h)},
                        {1, 1, 1, 1});
        if (hint.empty()) return;
        if (TextTex* tt = textTexture(hint, std::max(8, static_cast<int>(px * 0.7f)), 0, 0))
            drawTexture(tt->tex, nullptr, {std::round(w - x - tt->w), std::round(top + (bar - tt->h) / 2),
                                           static_cast<float>(tt->w), static_cast<float>(tt->h)},
                        {1, 1, 1, 0.6f});
    }

    // Gives packed 32-bit pixels with red in the highest byte, top row first. It reads what was
    // drawn last, so it belongs after render() and, with a window, before the present.
    bool readPixels(std::vector<std::uint32_t>& px, int& w, int& h) {
        if (!renderer || width <= 0 || height <= 0) return false;
        w = width;
        h = height;
        px.assign(static_cast<size_t>(w) * h, 0);
        return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), w * 4) == 0;
    }

    bool savePng(const std::string& path) {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        if (!readPixels(px, w, h)) return false;
        // The surface borrows the memory of px instead of copying it, so px has to live until the
        // surface is freed.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA8888);
        if (!s) return false;
        bool ok = IMG_SavePNG(s, path.c_str()) == 0;
        SDL_FreeSurface(s);
        if (!ok) Log::error("screenshot " + path + ": " + IMG_GetError());
        return ok;
    }

    // ---- devices
    void openPad(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c) return;
        // An emptied slot is filled first, so a controller plugged in again takes the free player
        // number and the others keep theirs.
        for (auto*& slot : pads)
            if (!slot) {
                slot = c;
                return;
            }
        pads.push_back(c);
    }

    void closePad(SDL_JoystickID id) {
        for (size_t i = 0; i < pads.size(); ++i)
            if (pads[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) == id) {
                SDL_GameControllerClose(pads[i]);
                // The slot is emptied, not erased: erasing would move the later controllers to
                // another player.
                pads[i] = nullptr;
                if (i < padSticks.size()) padSticks[i] = {};
                // Sends a centred stick for this player; otherwise a direction held while
                // unplugging would go on steering.
                device(TapeInput::of(TapeInput::Kind::Pad, false, static_cast<int>(i) + 1));
            }
    }

    void readPads() {
        // The first two slots steer the players; controllers in later slots stay open but are not
        // read.
        for (size_t i = 0; i < pads.size() && i < 2; ++i) {
            SDL_GameController* c = pads[i];
            if (!c) continue;
            auto axis = [&](SDL_GameControllerAxis a) {
                // SDL's range is -32768 to 32767, so one end comes out just under -1 and needs the
                // clamp. Less than 0.2 counts as rest, since sticks seldom centre exactly.
                float v = SDL_GameControllerGetAxis(c, a) / 32767.0f;
                return std::abs(v) < 0.2f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
            };
            // SDL's stick y points down, so it is negated to make up positive. The D-pad is added
            // to the stick and the sum clamped: 0.6 plus 1 gives 1.
            Vec2 st{axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)};
            auto btn = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) ? 1.0f : 0.0f; };
            st.x += btn(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            st.y += btn(SDL_CONTROLLER_BUTTON_DPAD_UP) - btn(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            Vec2 v{std::clamp(st.x, -1.0f, 1.0f), std::clamp(st.y, -1.0f, 1.0f)};
            if (padSticks.size() <= i) padSticks.resize(i + 1);
            // Changes are sent, not states, so a stick held still adds nothing to a tape.
            if (v == padSticks[i]) continue;
            padSticks[i] = v;
            device(TapeInput::of(TapeInput::Kind::Pad, false, static_cast<int>(i) + 1, v.x, v.y));
        }
    }

    // Commands become Key values and steering becomes DeviceKey values. The fullscreen keys act on
    // the window at once and bypass device(), so they also work during playback.
    void key(SDL_Keycode k, Uint16 mod, bool down, bool repeat) {
        auto press = [&](Key key) { device(TapeInput::of(TapeInput::Kind::Key, down, static_cast<int>(key))); };
        auto steer = [&](DeviceKey key) {
            device(TapeInput::of(TapeInput::Kind::Steer, down, static_cast<int>(key)));
        };
        switch (k) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK: return press(Key::Escape);
            case SDLK_SPACE: return press(Key::Space);
            case SDLK_F2: return press(Key::F2);
            case SDLK_w: return steer(DeviceKey::W);
            case SDLK_a: return steer(DeviceKey::A);
            case SDLK_s: return steer(DeviceKey::S);
            case SDLK_d: return steer(DeviceKey::D);
            case SDLK_UP: return steer(DeviceKey::Up);
            case SDLK_DOWN: return steer(DeviceKey::Down);
            case SDLK_LEFT: return steer(DeviceKey::Left);
            case SDLK_RIGHT: return steer(DeviceKey::Right);
            case SDLK_F11:
                // A held key repeats; without this test the window would flip back and forth.
                if (down && !repeat) toggleFullscreen();
                return;
            case SDLK_RETURN:
                if (down && !repeat && (mod & KMOD_ALT)) toggleFullscreen();
                return;
            default: return;
        }
    }

    void toggleFullscreen() {
        if (!window) return;
        bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        updateSize();
    }

    // Lets go of held input when focus is lost, since the key-up events may go to another window.
    // Clearing padSticks makes readPads() send a stick again if it is still deflected afterwards.
    void releaseAll() {
        for (auto& [id, n] : extraFingers) device(TapeInput::of(TapeInput::Kind::Touch, false, n));
        device(TapeInput::of(TapeInput::Kind::Release));
        extraFingers.clear();
        primaryFingerDown = false;
        padSticks.clear();
    }

    // Every input of the devices goes through here: a recording tape notes it,
    // then the game gets it. While a tape plays, the devices' own input is
    // dropped: the tape's inputs are applied instead (beginFrame).
    void device(const TapeInput& in) {
        if (InputTape::playing()) {
            // In a replay view a press or Escape still sets skipAsked, though the input itself
            // goes no further.
            if (view != ReplayView::Live && in.held &&
                (in.kind == TapeInput::Kind::Pointer || (in.kind == TapeInput::Kind::Key && in.code == static_cast<int>(Key::Escape))))
                skipAsked = true;
            return;
        }
        // Noted before it is applied, so the tape holds the inputs in the order the game got them.
        if (InputTape::recording()) InputTape::active()->note(in);
        apply(in);
    }

    void apply(const TapeInput& in) {
        Vec2 at{in.x, in.y};
        switch (in.kind) {
            case TapeInput::Kind::Pointer: Input::setPointer(in.held, at); break;
            case TapeInput::Kind::Key: Input::setKey(static_cast<Key>(in.code), in.held); break;
            case TapeInput::Kind::Steer: InputDevices::setKey(static_cast<DeviceKey>(in.code), in.held); break;
            case TapeInput::Kind::Pad: InputDevices::setPad(in.code, at); break;
            case TapeInput::Kind::Touch: Ui::touch(in.code, in.held, at); break;
            case TapeInput::Kind::Screen: setScreen(static_cast<int>(in.x), static_cast<int>(in.y)); break;
            case TapeInput::Kind::Release:
                // The pointer is released where it is, not at the event's own coordinates. Touches
                // are not covered here; releaseAll() sends their releases first.
                Input::setPointer(false, Input::pointerPosition());
                Input::setKey(Key::Escape, false);
                Input::setKey(Key::Space, false);
                Input::setKey(Key::F2, false);
                InputDevices::reset();
                break;
            case TapeInput::Kind::Script:
            case TapeInput::Kind::Ready: break;
        }
    }

    // The game's screen size. Offscreen, a new size is a new picture; a window
    // playing a tape draws the tape's size scaled into itself.
    void setScreen(int w, int h) {
        if (w <= 0 || h <= 0) return;
        if (!window) {
            if (w != width || h != height) initOffscreen(w, h);
            return;
        }
        // With a logical size SDL scales drawing from the tape's pixels to the window's and keeps
        // the proportions.
        if (InputTape::playing()) SDL_RenderSetLogicalSize(renderer, w, h);
        width = w;
        height = h;
        Input::setScreenSize({static_cast<float>(w), static_cast<float>(h)});
    }

    void pointer(bool held, Vec2 p) { device(TapeInput::of(TapeInput::Kind::Pointer, held, 0, p.x, p.y)); }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize();
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost = true;
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusLost = false;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: key(e.key.keysym.sym, e.key.keysym.mod, e.type == SDL_KEYDOWN, e.key.repeat != 0); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                pointer(e.type == SDL_MOUSEBUTTONDOWN, toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // A move passes the held state on as it stands and changes just the position.
                pointer(Input::pointerHeld(), toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions come as 0 to 1 across the window: 0.5 on a width of 1280 is
                // 640.
                Vec2 p{e.tfinger.x * width, e.tfinger.y * height};
                bool held = e.type != SDL_FINGERUP;
                // The first finger down acts as the pointer; those that come while it is down
                // become numbered touches. When it lifts, the next new finger takes the role, not
                // one that is already down.
                if (e.type == SDL_FINGERDOWN && !primaryFingerDown) {
                    primaryFingerDown = true;
                    primaryFinger = e.tfinger.fingerId;
                }
                if (primaryFingerDown && e.tfinger.fingerId == primaryFinger) {
                    pointer(held, p);
                    if (!held) primaryFingerDown = false;
                } else {
                    auto it = extraFingers.find(e.tfinger.fingerId);
                    if (it == extraFingers.end()) {
                        // The release of an unknown finger is dropped; releaseAll() may have let
                        // it go already.
                        if (!held) break;
                        it = extraFingers.emplace(e.tfinger.fingerId, nextFinger++).first;
                    }
                    device(TapeInput::of(TapeInput::Kind::Touch, held, it->second, p.x, p.y));
                    if (!held) extraFingers.erase(it);
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED: openPad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: closePad(e.cdevice.which); break;
            default: break;
        }
    }

    // Handles the waiting events, then polls the controllers. Without focus the call stays here
    // until the window has it back or a quit arrives, unless the run option background is given.
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        if (focusLost && !quit && !RunConfig::has("background")) {
            // The game waits while the window is in the background.
            bool wasPaused = AudioListener::paused();
            // The earlier state is put back afterwards, so sound that was paused before stays
            // paused.
            AudioListener::setPaused(true);
            releaseAll();
            while (focusLost && !quit) {
                // Waits up to 200 ms for an event instead of spinning, which leaves the processor
                // idle.
                if (SDL_WaitEventTimeout(&e, 200)) handle(e);
            }
            AudioListener::setPaused(wasPaused);
        }
        readPads();
    }
};

GfxSystem::GfxSystem(GfxOptions options) : impl_(std::make_unique<Impl>()) {
    currentGfx = this;
    Impl& m = *impl_;
    // Points to the vector itself, not to its contents, so it stays valid as controllers come and
    // go.
    rumblePads = &m.pads;
    m.opt = options;
    m.headless = options.headless;
    // A window that fails does not end the run: it goes on offscreen at the same requested size.
    if (!m.headless && !m.initWindow()) {
        m.fellBack = true;
        m.headless = true;
    }
    if (m.headless) m.initOffscreen(options.width, options.height);
    // The runner's {"click": path} goes through the same press and release as the pointer.
    Input::clickHandler = [](GameObject* o) { return Ui::click(o); };
    m.shotDir = RunConfig::get("screenshots");
    m.every = RunConfig::getNumber("every", 0.5);
    // draw() adds this step until nextShot is past the present; with zero or less that loop would
    // not end.
    if (m.every <= 0) m.every = 0.5;
    if (!m.shotDir.empty() && !Files::makeFolders(m.shotDir)) {
        Log::error("screenshots: cannot create the folder " + m.shotDir);
        // An empty folder name switches screenshots off, so the failure is logged once and not at
        // each shot.
        m.shotDir.clear();
    }
}

// The order matters: textures go before their renderer, the renderer before the surface or window
// it draws to, fonts before TTF_Quit(), and the video subsystem last.
GfxSystem::~GfxSystem() {
    Impl& m = *impl_;
    m.clearTexts();
    for (auto& [_, t] : m.sprites)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [_, f] : m.fonts)
        if (f) TTF_CloseFont(f);
    if (m.ttf) TTF_Quit();
    for (auto* p : m.pads)
        if (p) SDL_GameControllerClose(p);
    if (m.renderer) SDL_DestroyRenderer(m.renderer);
    if (m.surface) SDL_FreeSurface(m.surface);
    if (m.window) SDL_DestroyWindow(m.window);
    if (m.videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    // A newer system may have taken over; its click handler and controllers must then stay in
    // place.
    if (currentGfx == this) {
        currentGfx = nullptr;
        Input::clickHandler = nullptr;
        rumblePads = nullptr;
    }
}

GfxSystem* GfxSystem::current() { return currentGfx; }

void GfxSystem::beginFrame() {
    Impl& m = *impl_;
    // A playing tape's window still pumps its events (closing it, fullscreen),
    // and the devices' input is dropped.
    if (m.window) m.pump();
    if (InputTape::playing()) {
        // The tape's inputs go straight to apply(), because device() would drop them during
        // playback.
        for (const TapeInput& in : InputTape::active()->inputsOf(TapeInput::Phase::Devices)) m.apply(in);
    } else if (!m.window) {
        Vec2 size{static_cast<float>(m.width), static_cast<float>(m.height)};
        if (Input::screenSize() != size) m.device(TapeInput::of(TapeInput::Kind::Screen, false, 0, size.x, size.y));
    }
    // Comes after the pump and the tape, so the UI works with this frame's pointer.
    Ui::processPointer();
}

// Goes past device(), so the input is neither recorded nor dropped while a tape plays.
void GfxSystem::applyInput(const TapeInput& in) { impl_->apply(in); }

void GfxSystem::setReplayView(ReplayView view, const std::string& caption, const std::string& hint) {
    impl_->view = view;
    impl_->caption = caption;
    impl_->hint = hint;
    // A press made during an earlier replay must not skip this one.
    impl_->skipAsked = false;
}
GfxSystem::ReplayView GfxSystem::replayView() const { return impl_->view; }
bool GfxSystem::skipAsked() const { return impl_->skipAsked; }

void GfxSystem::draw() {
    Impl& m = *impl_;
    // Input written after this system's beginFrame (the runner's script) still lands this frame.
    Ui::processPointer();
    if (m.view != ReplayView::Live) {
        // A replay view is drawn when it is Shown and there is a window; otherwise the frame has
        // no picture. Screenshots are left out either way.
        if (m.window && m.view == ReplayView::Shown) {
            m.render();
            SDL_RenderPresent(m.renderer);
        }
        return;
    }
    double now = Time::unscaledTime();
    // The small margin absorbs rounding in added times: a shot due at 0.3 is still taken when the
    // clock reads 0.2999999999.
    bool shotDue = !m.shotDir.empty() && now + 1e-9 >= m.nextShot;
    // Offscreen, drawing serves just the screenshots, so other frames are not rendered.
    if (m.window || shotDue) m.render();
    // Shots missed in a long frame are not made up: with a step of 0.5, nextShot at 0.5 and the
    // clock at 1.3, one picture is taken and nextShot goes to 1.5. It moves on after a failed save
    // too.
    if (shotDue) {
        char name[64];
        // Padded to six digits so that names sort in frame order: frame 42 gives frame_000042.png.
        std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(Time::frameCount()));
        std::string path = Files::join(m.shotDir, name);
        if (m.savePng(path)) {
            ++m.shots;
            Events::emit("screenshot", {{"path", path}});
        }
        while (m.nextShot <= now + 1e-9) m.nextShot += m.every;
    }
    // Comes after the screenshot, since a window's back buffer is undefined once it has been
    // presented.
    if (m.window) SDL_RenderPresent(m.renderer);
}

void GfxSystem::endFrame() {}

void GfxSystem::sceneLoading(const std::string&, const nlohmann::json&) {}

bool GfxSystem::quitRequested() const { return impl_->quit; }
void GfxSystem::requestQuit() { impl_->quit = true; }
bool GfxSystem::hasWindow() const { return impl_->window != nullptr; }
bool GfxSystem::fellBack() const { return impl_->fellBack; }
void GfxSystem::setFullscreen(bool on) {
    if (!impl_->window) return;
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // The output size changes with the mode, so it is measured again at once.
    impl_->updateSize();
}
void GfxSystem::render() { impl_->render(); }
bool GfxSystem::readPixels(std::vector<std::uint32_t>& px, int& w, int& h) { return impl_->readPixels(px, w, h); }
bool GfxSystem::savePng(const std::string& path) { return impl_->savePng(path); }
void GfxSystem::resize(int w, int h) {
    // With a window its own size rules, and the request is ignored.
    if (impl_->window) return;
    impl_->initOffscreen(w, h);
}
int GfxSystem::screenshotsWritten() const { return impl_->shots; }

// Tells whether the font has a glyph for the characters of s, newline and space aside, and stops
// at the first miss. A font that cannot be opened and malformed UTF-8 also give false; missing may
// be null.
bool GfxSystem::fontCovers(const std::string& s, std::uint32_t* missing) {
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    const char* env = std::getenv("BRUNTHE_FONT");
    TTF_Font* f = TTF_OpenFontIndex(env && *env ? env : kFontPath, 24, 0);
    if (!f) return false;
    bool ok = true;
    for (size_t i = 0; i < s.size() && ok;) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        // The lead byte gives the length: below 0x80 one, 110 two, 1110 three, 11110 four. Other
        // lead bytes give 0, and a sequence cut off by the end of s is rejected with them.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ok = false;
            cp = c;
            break;
        }
        // Keeps the lead byte's payload, then adds six bits per following byte: E7 81 B5 starts as
        // 7, becomes 0x1C1 and then 0x7075.
        cp = n == 1 ? c : c & (0x7f >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += n;
        if (cp != '\n' && cp != ' ' && !TTF_GlyphIsProvided32(f, cp)) {
            ok = false;
            if (missing) *missing = cp;
        }
    }
    TTF_CloseFont(f);
    return ok;
}

// ---------------------------------------------------------------- vibration

void Vibration::vibrate() {
    // A muted call is not counted and emits nothing, as if no vibration had been asked for.
    if (muted) return;
    ++vibrations;
    Events::emit("vibrate");
    // Without a graphics system there is nothing to rumble, but the count and the event have
    // happened by then.
    if (!rumblePads) return;
    // The low-frequency motor runs at 0x7000 and the high-frequency one stronger at 0xC000, for
    // 200 ms. Emptied slots are skipped.
    for (auto* p : *rumblePads)
        if (p) SDL_GameControllerRumble(p, 0x7000, 0xC000, 200);
}

int Vibration::count() { return vibrations; }
void Vibration::setMuted(bool on) { muted = on; }
void Vibration::resetCount() { vibrations = 0; }

}  // namespace brunthe
