// Drawing a frame: the world's sprites and particles, the UI, a replay's caption, and the picture read back.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "Camera.h"
#include "GfxImpl.h"
#include "Joystick.h"
#include "Log.h"
#include "Particles.h"
#include "Sprites.h"
#include "Ui.h"

namespace brunthe {

namespace {

// Draws one frame through the SDL renderer. render() clears to the main camera's colour, then
// paints the world, the root canvases, the replay caption and the notes, so later steps lie over
// earlier ones. The world is gathered into one sorted list of sprites and particle systems, while
// a canvas is walked node by node; both end in the same few texture and rectangle helpers. Colours
// stay 0..1 floats until those helpers turn them into bytes. The clip rectangle is renderer state
// shared by all steps, so drawCanvas clears it when done. Text is sized in one place for drawing
// and measuring alike.
Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// The colour's grey of the same lightness: a button that cannot act now loses its colour.
Color greyed(Color c) {
    // The weights add up to 1, so white stays white and pure green becomes a grey of 0.59; alpha
    // is kept.
    const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {l, l, l, c.a};
}
// The nearest button at or above a text (the one a touch of it presses) cannot act now.
bool underDisabledButton(const GameObject* o) {
    // A Button component that is switched off is passed over and the search goes on upwards. The
    // first enabled one decides alone, and a null start gives false.
    for (; o; o = o->parent())
        if (auto* b = o->getComponent<Button>(); b && b->enabled()) return b->dimContent && !b->isInteractable();
    return false;
}

}  // namespace

void GfxSystem::Impl::drawTexture(SDL_Texture* tex, const SDL_Rect* src, SDL_FRect dst, Color c, double angle,
                                  const SDL_FPoint* center, SDL_RendererFlip flip) {
    if (!tex || c.a <= 0 || dst.w == 0 || dst.h == 0) return;
    // SDL keeps the tint and alpha on the texture, not on the call, so they are set before each
    // copy; otherwise a shared texture would still wear the colour of its last use.
    SDL_SetTextureColorMod(tex, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(tex, byte(c.a));
    // `center` only matters on the rotating path; when it is null there, SDL turns the picture
    // about the middle of `dst`.
    if (angle == 0 && flip == SDL_FLIP_NONE) SDL_RenderCopyF(renderer, tex, src, &dst);
    else SDL_RenderCopyExF(renderer, tex, src, &dst, angle, center, flip);
}

void GfxSystem::Impl::fillRect(SDL_FRect r, Color c) {
    if (c.a <= 0) return;
    // Set on each call because render() leaves the blend mode at NONE after choosing the
    // background, which would make translucent fills opaque.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    SDL_RenderFillRectF(renderer, &r);
}

// A sprite over a screen rectangle; sliced sprites keep their corners.
void GfxSystem::Impl::drawSpriteRect(const SpriteInfo* s, SDL_FRect dst, Color c, bool sliced, float pxPerSpritePx) {
    SDL_Texture* tex = spriteTexture(s);
    if (!tex) return;
    // Border order is left, bottom, right, top, in sprite pixels.
    const auto& b = s->border;
    if (!sliced || (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)) {
        drawTexture(tex, nullptr, dst, c);
        return;
    }
    // Borders in screen pixels, shrunk when the rectangle is too small.
    float l = b[0] * pxPerSpritePx, bo = b[1] * pxPerSpritePx, r = b[2] * pxPerSpritePx, t = b[3] * pxPerSpritePx;
    // Opposite borders shrink by the same factor until they just meet. With 30 + 30 pixels in a
    // width of 40 the factor is 2/3, so each side gets 20 and the middle column has no width.
    float kx = (l + r) > dst.w && (l + r) > 0 ? dst.w / (l + r) : 1;
    float ky = (t + bo) > dst.h && (t + bo) > 0 ? dst.h / (t + bo) : 1;
    l *= kx;
    r *= kx;
    t *= ky;
    bo *= ky;
    int sx[4] = {0, b[0], s->width - b[2], s->width};
    // Image rows run from the top, so the first cut is the top border b[3] and the bottom border
    // b[1] is taken off the far end. A height of 64 with borders of 20 is cut at 0, 20, 44 and 64.
    int sy[4] = {0, b[3], s->height - b[1], s->height};
    // Whole pixels, so the nine pieces tile without seams.
    float dx[4] = {std::round(dst.x), std::round(dst.x + l), std::round(dst.x + dst.w - r), std::round(dst.x + dst.w)};
    float dy[4] = {std::round(dst.y), std::round(dst.y + t), std::round(dst.y + dst.h - bo), std::round(dst.y + dst.h)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            SDL_Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            SDL_FRect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            // Pieces vanish where a border is 0 or where shrunken borders leave no middle.
            if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            drawTexture(tex, &src, d, c);
        }
}

void GfxSystem::Impl::drawWorld(Camera* cam) {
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
    // The layer outranks the order: layer 0 with order 5 is drawn before layer 1 with order -3. On
    // a full tie the stable sort keeps the gathering order, so particles land over sprites of the
    // same layer and order.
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

void GfxSystem::Impl::drawSprite(SpriteRenderer& sr, Camera& cam, float ppu) {
    const SpriteInfo* s = Sprites::get(sr.sprite);
    SDL_Texture* tex = spriteTexture(s);
    if (!tex) return;
    GameObject* o = sr.gameObject();
    Vec2 sz = sr.localSize();
    Vec2 sc = o->lossyScale();
    // A drawScale of zero or less counts as 1.
    const float k = sr.drawScale > 0 ? sr.drawScale : 1;
    // The size drops the sign of the scale; a negative scale comes back below as a flip.
    float w = std::abs(sz.x * sc.x) * ppu * k, h = std::abs(sz.y * sc.y) * ppu * k;
    if (w < 0.01f || h < 0.01f) return;
    Vec2 at = o->position();
    // Enlarging moves the sprite away from its anchor as well as growing it, so parts sharing an
    // anchor and a scale stay joined. With the anchor at 2, the sprite at 3 and k = 1.5, it is
    // drawn at 3.5.
    if (k != 1)
        if (GameObject* a = sr.drawAnchor.get()) at = a->position() + (at - a->position()) * k;
    Vec2 p = cam.worldToDrawPoint(at);
    // A flip flag and a negative scale on the same axis cancel out.
    bool fx = sr.flipX != (sc.x < 0), fy = sr.flipY != (sc.y < 0);
    // The pivot is mirrored with the picture, 0.25 becoming 0.75, so the pivot point itself stays
    // on the object's position when the sprite turns round.
    float px = fx ? 1 - s->pivot.x : s->pivot.x;
    float py = fy ? 1 - s->pivot.y : s->pivot.y;
    // The pivot's y counts from the bottom of the picture but screen y runs down, hence 1 - py. A
    // pivot of 0 puts the bottom edge of the rectangle at p.y.
    SDL_FRect dst{p.x - px * w, p.y - (1 - py) * h, w, h};
    // Cull what is entirely off screen (rotation aside, by the diagonal).
    float diag = w + h;
    // Width plus height is at least the distance from the pivot to the furthest corner at any
    // rotation, provided the pivot lies within the picture.
    if (p.x + diag < 0 || p.y + diag < 0 || p.x - diag > width || p.y - diag > height) return;
    // The turning point is relative to the corner of `dst`, as SDL expects, and falls on the
    // pivot. The angle is negated below because SDL turns clockwise for positive angles.
    SDL_FPoint centre{px * w, (1 - py) * h};
    int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
    drawTexture(tex, nullptr, dst, sr.color, -o->rotation(), &centre, static_cast<SDL_RendererFlip>(flip));
}

void GfxSystem::Impl::drawParticles(ParticleSystem& ps, Camera& cam, float ppu) {
    const SpriteInfo* s = Sprites::get(ps.sprite);
    SDL_Texture* tex = spriteTexture(s);
    if (!tex) return;
    for (auto& p : ps.particles()) {
        float size = ps.sizeOf(p) * ppu * ps.drawScale;
        // Particles under half a pixel are skipped.
        if (size < 0.5f) continue;
        Vec2 sp = cam.worldToDrawPoint(p.position);
        SDL_FRect dst{sp.x - size / 2, sp.y - size / 2, size, size};
        // A particle's own rotation is used only when its system has an angular speed; otherwise
        // it is ignored and the picture is drawn upright.
        if (ps.angularSpeed != 0) drawTexture(tex, nullptr, dst, ps.colorOf(p), -p.rotation);
        else drawTexture(tex, nullptr, dst, ps.colorOf(p));
    }
}

SDL_FRect GfxSystem::Impl::toScreen(Canvas* c, const Rect& r) {
    // The canvas and the screen may run in opposite directions, so the two corners can swap; the
    // minimum and the absolute differences always give a rectangle of positive size.
    Vec2 a = c->canvasToScreen(r.min()), b = c->canvasToScreen(r.max());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

float GfxSystem::Impl::pixelsPerCanvasUnit(Canvas* canvas) {
    // The on-screen length of 100 canvas units, divided by 100: a distance of 216 pixels gives
    // 2.16.
    return (canvas->canvasToScreen({0, 100}) - canvas->canvasToScreen({0, 0})).length() / 100;
}

bool GfxSystem::drawnTextSize(Text& t, float& w, float& h) {
    GfxSystem* g = current();
    ui::Node n;
    Canvas* canvas = nullptr;
    // On every false return `w` and `h` are left as they were.
    if (!g || !ui::nodeOf(t.gameObject(), n, &canvas) || !canvas) return false;
    float ppcu = Impl::pixelsPerCanvasUnit(canvas);
    if (ppcu <= 0) return false;
    // Goes through the same layout as drawText, so the measured size is the size drawn, shrinking
    // included. The world's drawing shift is left out because it moves a text without resizing it.
    Impl::TextTex* tt = g->impl_->layoutText(t, n, Impl::toScreen(canvas, n.canvasRect()), ppcu);
    if (!tt) return false;
    w = tt->w * std::abs(n.map.s.x);
    h = tt->h * std::abs(n.map.s.y);
    return true;
}

void GfxSystem::Impl::drawCanvas(Canvas* canvas) {
    // Pixels per canvas unit (before the nodes' own scales).
    float ppcu = pixelsPerCanvasUnit(canvas);
    if (ppcu <= 0) return;
    // A world-space canvas moves with the world's drawing shift (screen pixels, y down).
    Vec2 shift{0, 0};
    // Projecting one point with and without drawShift leaves just the shift in pixels. Other
    // canvases keep a shift of zero.
    if (canvas->renderMode == Canvas::RenderMode::WorldSpace)
        if (Camera* cam = Camera::main()) shift = cam->worldToDrawPoint({0, 0}) - cam->worldToScreenPoint({0, 0});
    auto shifted = [&](SDL_FRect r) {
        r.x += shift.x;
        r.y += shift.y;
        return r;
    };
    ui::walk(canvas, [&](const ui::Node& n) {
        if (n.alpha <= 0.001f) return false;
        if (view == ReplayView::Shown && isControl(*n.object)) return false;
        // The clip stays set on the renderer from node to node, so a node without one has to clear
        // what the node before it left.
        if (n.hasClip) {
            SDL_FRect cr = shifted(toScreen(canvas, n.clip));
            SDL_Rect ir{static_cast<int>(std::floor(cr.x)), static_cast<int>(std::floor(cr.y)),
                        static_cast<int>(std::ceil(cr.w)), static_cast<int>(std::ceil(cr.h))};
            if (ir.w <= 0 || ir.h <= 0) return false;
            SDL_RenderSetClipRect(renderer, &ir);
        } else {
            SDL_RenderSetClipRect(renderer, nullptr);
        }
        SDL_FRect dst = shifted(toScreen(canvas, n.canvasRect()));
        // Pictures and sliders get the node's scale folded in. Text is given plain `ppcu` instead,
        // because it applies the node's scale itself and would otherwise be scaled twice.
        float scale = ppcu * std::abs(n.map.s.y);
        // Components are painted in the order the object holds them, so a later one covers an
        // earlier one.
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
bool GfxSystem::Impl::isControl(GameObject& o) {
    // A switched-off button or joystick does not count, so an object whose button is disabled as a
    // component is still drawn in a replay.
    for (auto& comp : o.components())
        if (comp->enabled() && (dynamic_cast<Button*>(comp.get()) || dynamic_cast<Joystick*>(comp.get())))
            return true;
    return false;
}

void GfxSystem::Impl::drawImage(Image& img, const ui::Node& n, SDL_FRect dst, float scale) {
    Color c = img.color;
    // A picture with its own enabled button follows that button and takes its tint. Any other
    // picture looks for a button from its parent upwards.
    if (auto* b = img.getComponent<Button>(); b && b->enabled())
        c = mul(b->isInteractable() ? c : greyed(c), b->tint());
    else if (underDisabledButton(img.gameObject()->parent()))
        c = mul(greyed(c), {0.6f, 0.6f, 0.6f, 1});  // a picture on a button that cannot act now
    c.a *= n.alpha;
    // Without a sprite the picture is a plain rectangle, and a filled one is shortened from the
    // right.
    if (img.sprite.empty()) {
        if (img.type == Image::Type::Filled) dst.w *= std::clamp(img.fillAmount, 0.0f, 1.0f);
        fillRect(dst, c);
        return;
    }
    const SpriteInfo* s = Sprites::get(img.sprite);
    if (!s) return;
    // Fits the sprite inside the rectangle and centres it. A 200x100 sprite has a ratio of 2: in
    // 300x100 it becomes 200 wide and moves 50 right, in 100x100 it becomes 50 high and moves 25
    // down.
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
    // Source and destination are cut by the same fraction, so the picture is uncovered from the
    // left and not squeezed: at 0.5 a 64-pixel sprite shows its first 32 columns. Borders and
    // rotation play no part for this type.
    if (img.type == Image::Type::Filled) {
        float k = std::clamp(img.fillAmount, 0.0f, 1.0f);
        SDL_Rect src{0, 0, static_cast<int>(std::lround(s->width * k)), s->height};
        dst.w *= k;
        if (src.w > 0) drawTexture(spriteTexture(s), &src, dst, c);
        return;
    }
    const auto& b = s->border;
    // Only a picture drawn in one piece can turn; a sliced one with borders is drawn upright
    // whatever its rotation.
    if (img.rotation != 0 && !(img.type == Image::Type::Sliced && (b[0] || b[1] || b[2] || b[3]))) {
        drawTexture(spriteTexture(s), nullptr, dst, c, -img.rotation);
        return;
    }
    // Sliced borders: sprite pixels at 100 per canvas unit.
    drawSpriteRect(s, dst, c, img.type == Image::Type::Sliced, scale * 100 / s->pixelsPerUnit);
}

// The picture of a text as drawn in `dst`: at its size, or smaller until it
// fits its rectangle (down to minSize; a best-fit text is sized so on purpose,
// any other text only when it would not fit otherwise).
GfxSystem::Impl::TextTex* GfxSystem::Impl::layoutText(Text& t, const ui::Node& n, SDL_FRect dst, float ppcu) {
    t.refresh();
    if (t.text.empty()) return nullptr;
    int align = static_cast<int>(t.alignment) % 3;
    float sx = std::abs(n.map.s.x), sy = std::abs(n.map.s.y);
    // Guards the divisions below. They take the node's scale back out of `dst`: 300 pixels at
    // scale 1.5 count as 200, so an animated scale keeps the same layout and cache entry.
    if (sx <= 0 || sy <= 0) return nullptr;
    // Render at the unscaled size; animations scale the picture.
    float localW = dst.w / sx, localH = dst.h / sy;
    int px = std::max(4, static_cast<int>(std::lround(t.fontSize * ppcu)));
    int wrap = t.wrap ? std::max(1, static_cast<int>(std::floor(localW))) : 0;
    // The \x1f separators keep neighbouring fields from running together. What is cached is the
    // fitted pixel size and not the picture, so alignment is not part of the key.
    std::string key = t.text + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrap) + '\x1f' +
                      std::to_string(static_cast<int>(localH)) + '\x1f' + std::to_string(static_cast<int>(localW));
    auto it = fitted.find(key);
    if (it != fitted.end()) return textTexture(t.text, it->second, wrap, align);
    // Capped at `px`, so fitting can only shrink a text and never enlarge it.
    int minPx = std::min(px, std::max(4, static_cast<int>(std::lround(t.minSize * ppcu))));
    int size = px;
    TextTex* tt = nullptr;
    while (true) {
        tt = textTexture(t.text, size, wrap, align);
        // Ends when the text fits, with one pixel of tolerance, or at the smallest size even if it
        // still overflows. From 42 down to a minimum of 20 the sizes tried are 42, 37, 33, 29, 26,
        // 23 and 20; truncation makes each step at least one pixel, so the loop ends.
        if (!tt || size <= minPx || (tt->w <= localW + 1 && tt->h <= localH + 1)) break;
        size = std::max(minPx, static_cast<int>(size * 0.9f));
    }
    fitted[key] = size;
    // Emptying the whole map costs only a new fitting later; `tt` does not point into it and stays
    // usable.
    if (fitted.size() > 2000) fitted.clear();
    return tt;
}

void GfxSystem::Impl::drawText(Text& t, const ui::Node& n, SDL_FRect dst, float ppcu) {
    TextTex* tt = layoutText(t, n, dst, ppcu);
    // Alignment is a 3x3 grid counted row by row: the remainder is the column and the quotient the
    // row. A value of 5 means right (2) and middle (1).
    int align = static_cast<int>(t.alignment) % 3;
    int valign = static_cast<int>(t.alignment) / 3;
    float sx = std::abs(n.map.s.x), sy = std::abs(n.map.s.y);
    int px = std::max(4, static_cast<int>(std::lround(t.fontSize * ppcu)));
    if (!tt) return;
    float w = tt->w * sx, h = tt->h * sy;
    float x = align == 0 ? dst.x : align == 1 ? dst.x + (dst.w - w) / 2 : dst.x + dst.w - w;
    float y = valign == 0 ? dst.y : valign == 1 ? dst.y + (dst.h - h) / 2 : dst.y + dst.h - h;
    // Only the position is rounded to whole pixels; the size keeps its fraction so that scaling
    // animations stay smooth.
    SDL_FRect r{std::round(x), std::round(y), w, h};
    if (t.shadow) {
        // Offset by a sixteenth of the wanted font size, not the fitted one, and at least one
        // pixel before the node's scale: 32 gives 2, 10 gives 1.
        float off = std::max(1.0f, px / 16.0f) * sy;
        Color sc = t.shadowColor;
        // The shadow fades with the text's own alpha too: 0.5 on a node at 0.8 under a text at 0.5
        // leaves 0.2.
        sc.a *= n.alpha * t.color.a;
        drawTexture(tt->tex, nullptr, {r.x + off, r.y + off, w, h}, sc);
    }
    Color c = t.color;
    c.a *= n.alpha;
    if (underDisabledButton(t.gameObject())) c = mul(greyed(c), {0.75f, 0.75f, 0.75f, 0.6f});
    drawTexture(tt->tex, nullptr, r, c);
}

void GfxSystem::Impl::drawSlider(Slider& s, const ui::Node& n, SDL_FRect dst, float scale) {
    if (s.fillRect || s.handleRect) return;  // its parts draw themselves
    const SpriteInfo* rounded = Sprites::get("rounded");
    bool vert = s.direction == Slider::Direction::BottomToTop || s.direction == Slider::Direction::TopToBottom;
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
    // A border of 20 sprite pixels comes out as half the bar's thickness, but no more than 20
    // canvas units. A thickness of 24 at scale 1 gives 12 / 20 = 0.6.
    float spritePx = std::min(thick / 2, 20.0f * scale) / 20.0f;
    drawSpriteRect(rounded, dst, bg, true, spritePx);
    SDL_FRect fill = dst;
    if (vert) {
        fill.h = dst.h * k;
        // Screen y runs down, so a bar filling upwards has to be pushed to the bottom: at y 100
        // and height 200, a quarter full is 50 high and starts at 250.
        if (!rev) fill.y = dst.y + dst.h - fill.h;
    } else {
        fill.w = dst.w * k;
        if (rev) fill.x = dst.x + dst.w - fill.w;
    }
    // An empty slider draws no fill at all. A very short fill relies on drawSpriteRect to shrink
    // its corners.
    if (k > 0) drawSpriteRect(rounded, fill, fc, true, spritePx);
    if (s.handle) {
        const SpriteInfo* knob = Sprites::get("knob");
        // The knob is wider than the bar, sticking out 0.3 of the thickness on both sides. Its
        // centre sits on the moving end of the fill, so at either extreme half of it reaches past
        // the bar.
        float d = thick * 1.6f;
        float cx = vert ? dst.x + dst.w / 2 : (rev ? dst.x + dst.w * (1 - k) : dst.x + dst.w * k);
        float cy = vert ? (rev ? dst.y + dst.h * k : dst.y + dst.h * (1 - k)) : dst.y + dst.h / 2;
        drawSpriteRect(knob, {cx - d / 2, cy - d / 2, d, d}, hc, false, 1);
    }
}

void GfxSystem::Impl::drawJoystick(Joystick& j, Canvas* canvas, const ui::Node& n, float scale) {
    if (!j.visible) return;
    (void)scale;
    float ppcu = (canvas->canvasToScreen({0, 100}) - canvas->canvasToScreen({0, 0})).length() / 100;
    Vec2 b = canvas->canvasToScreen(j.baseCanvasPosition());
    Vec2 k = canvas->canvasToScreen(j.knobCanvasPosition());
    float bs = j.baseSize * ppcu, ks = j.knobSize * ppcu;
    Color bc = j.baseColor, kc = j.knobColor;
    bc.a *= n.alpha;
    kc.a *= n.alpha;
    // An untouched stick is drawn at 70% of its opacity.
    if (!j.held()) {
        bc.a *= 0.7f;
        kc.a *= 0.7f;
    }
    drawSpriteRect(Sprites::get(j.baseSprite), {b.x - bs / 2, b.y - bs / 2, bs, bs}, bc, false, 1);
    drawSpriteRect(Sprites::get(j.knobSprite), {k.x - ks / 2, k.y - ks / 2, ks, ks}, kc, false, 1);
}

void GfxSystem::Impl::render() {
    if (!renderer) return;
    SDL_RenderSetClipRect(renderer, nullptr);
    Camera* cam = Camera::main();
    // Without a camera the frame still gets a dark background, the canvases and the notes; only
    // the world is left out.
    Color bg = cam ? cam->backgroundColor : Color{0.08f, 0.08f, 0.1f, 1};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    // The background is always opaque: 255 is sent whatever the alpha of the camera's colour.
    SDL_SetRenderDrawColor(renderer, byte(bg.r), byte(bg.g), byte(bg.b), 255);
    SDL_RenderClear(renderer);
    drawWorld(cam);
    for (Canvas* c : ui::rootCanvases()) drawCanvas(c);
    if (view == ReplayView::Shown) drawCaption();
    drawNotes();
    rendered = true;
}

// Small at the bottom's middle (clear of the bars and the sticks), and a notice across the middle on a dark band.
void GfxSystem::Impl::drawNotes() {
    if (cornerNote.empty() && centreNote.empty()) return;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Sizes follow the screen height: at 1080 the font is 23 pixels and the gap below about 16.
    // The floor of 8 keeps the note legible in a tiny window.
    if (!cornerNote.empty())
        if (TextTex* tt = textTexture(cornerNote, std::max(8, static_cast<int>(h * 0.022f)), 0, 0))
            drawTexture(tt->tex, nullptr, {std::round((w - tt->w) / 2), std::round(h - tt->h - h * 0.015f),
                                           static_cast<float>(tt->w), static_cast<float>(tt->h)},
                        {1, 1, 1, 0.55f});
    if (centreNote.empty()) return;
    float band = std::round(h * 0.1f);
    fillRect({0, (h - band) / 2, w, band}, {0, 0, 0, 0.7f});
    if (TextTex* tt = textTexture(centreNote, std::max(8, static_cast<int>(band * 0.4f)), 0, 0))
        drawTexture(tt->tex, nullptr, {std::round((w - tt->w) / 2), std::round((h - tt->h) / 2),
                                       static_cast<float>(tt->w), static_cast<float>(tt->h)},
                    {1, 1, 1, 1});
}

// A replay reads as one: a bar along the bottom (the match's own HUD stays
// readable above it) with a red dot and the caption.
void GfxSystem::Impl::drawCaption() {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float bar = std::round(h * 0.09f), top = h - bar;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    fillRect({0, top, w, bar}, {0, 0, 0, 0.72f});
    // The dark bar is already drawn by now, so an empty caption leaves a bare bar and also
    // suppresses the hint.
    if (caption.empty()) return;
    int px = std::max(8, static_cast<int>(bar * 0.5f));
    float dot = px * 0.6f, x = bar * 0.5f;
    drawSpriteRect(Sprites::get("circle"), {x, top + (bar - dot) / 2, dot, dot}, {0.9f, 0.15f, 0.15f, 1}, false, 1);
    if (TextTex* tt = textTexture(caption, px, 0, 0))
        drawTexture(tt->tex, nullptr, {std::round(x + dot * 1.6f), std::round(top + (bar - tt->h) / 2),
                                       static_cast<float>(tt->w), static_cast<float>(tt->h)},
                    {1, 1, 1, 1});
    if (hint.empty()) return;
    // Set against the right edge with the same margin the dot has on the left, in a font 0.7 times
    // the caption's.
    if (TextTex* tt = textTexture(hint, std::max(8, static_cast<int>(px * 0.7f)), 0, 0))
        drawTexture(tt->tex, nullptr, {std::round(w - x - tt->w), std::round(top + (bar - tt->h) / 2),
                                       static_cast<float>(tt->w), static_cast<float>(tt->h)},
                    {1, 1, 1, 0.6f});
}

bool GfxSystem::Impl::readPixels(std::vector<std::uint32_t>& px, int& w, int& h) {
    if (!renderer || width <= 0 || height <= 0) return false;
    w = width;
    h = height;
    px.assign(static_cast<size_t>(w) * h, 0);
    // Reads the whole current target, so `width` and `height` must match the renderer's real size
    // for the rows to fit the buffer. Call it after render() and before the frame is presented,
    // since SDL does not promise the back buffer's contents afterwards.
    return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), w * 4) == 0;
}

bool GfxSystem::Impl::savePng(const std::string& path) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    if (!readPixels(px, w, h)) return false;
    // The surface borrows the memory of `px` without copying it, so `px` has to outlive it. The
    // format and the row length of w * 4 bytes must stay the same as in readPixels.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) Log::error("screenshot " + path + ": " + IMG_GetError());
    return ok;
}

}  // namespace brunthe
