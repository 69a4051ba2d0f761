/*
 * Sets up the drawing target and runs each frame around it. The target is a window or, if headless
 * is asked for or the window fails, an offscreen surface. beginFrame takes in the input of the
 * devices or of a playing tape; draw then renders, saves a screenshot when one is due and presents
 * the window. Textures and fonts are made on first use and kept in maps in Impl, and the
 * destructor frees them before the renderer and the font library they depend on. A window's size
 * travels as a Screen input through device to setScreen, so tapes can carry it. The newest system
 * registers itself in file-level pointers, through which vibration reaches its controllers.
 */
#include "GfxSystem.h"
#include "GfxImpl.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "Events.h"
#include "Files.h"
#include "Input.h"
#include "InputTape.h"
#include "Log.h"
#include "RunConfig.h"
#include "Sprites.h"
#include "Time.h"
#include "Ui.h"
#include "UiLayout.h"
#include "Vibration.h"

namespace brunthe {

namespace {

GfxSystem* currentGfx = nullptr;
std::vector<SDL_GameController*>* rumblePads = nullptr;  // the current system's controllers
int vibrations = 0;
bool muted = false;  // Vibration::setMuted

const char* kFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

}  // namespace

void GfxSystem::Impl::initOffscreen(int w, int h) {
    // The software renderer draws into the surface, so it has to go before the surface does.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    for (auto& [_, t] : sprites) t.tex = nullptr;  // owned by the renderer
    sprites.clear();
    clearTexts();
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    // A failure is only logged and renderer stays null, which spriteTexture answers with a null
    // texture.
    if (!renderer) Log::error(std::string("offscreen renderer: ") + SDL_GetError());
    width = w;
    height = h;
    Input::setScreenSize({static_cast<float>(w), static_cast<float>(h)});
}

bool GfxSystem::Impl::initWindow() {
    // Neither touches nor the mouse produce events of the other kind, so handle sees each contact
    // once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::warning(std::string("no window: ") + SDL_GetError());
        return false;
    }
    // Set before the window is created, so the destructor shuts the subsystems down even when the
    // next steps fail.
    videoInit = true;
    window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width, opt.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        Log::warning(std::string("no window: ") + SDL_GetError());
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without an accelerated renderer with vsync, SDL's software renderer is tried before giving
    // up.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        Log::warning(std::string("no renderer: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        // Other methods take a non-null window to mean windowed mode, so it must be null before
        // the constructor falls back to offscreen.
        window = nullptr;
        return false;
    }
    updateSize();
    return true;
}

void GfxSystem::Impl::updateSize() {
    if (!window) return;
    int w = 0, h = 0;
    // Asks for the renderer's size in pixels, which on a high-density screen is larger than the
    // window's own size.
    SDL_GetRendererOutputSize(renderer, &w, &h);
    // Sent as an input so that a recording notes the size. While a tape plays, device drops it and
    // the tape's size stays in force.
    if (w > 0 && h > 0) device(TapeInput::of(TapeInput::Kind::Screen, false, 0, static_cast<float>(w), static_cast<float>(h)));
}

// Window coordinates -> renderer pixels (they differ on high-density screens).
Vec2 GfxSystem::Impl::toPixels(float x, float y) {
    // A window 800 units wide with 1600 pixels turns x = 100 into 200. The lower bound of 1 avoids
    // dividing by a zero size.
    int ww = 1, wh = 1;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    return {x * width / std::max(1, ww), y * height / std::max(1, wh)};
}

void GfxSystem::Impl::clearTexts() {
    for (auto& [_, t] : texts)
        if (t.tex) SDL_DestroyTexture(t.tex);
    texts.clear();
}

SDL_Texture* GfxSystem::Impl::spriteTexture(const SpriteInfo* s) {
    if (!s || !renderer || s->width <= 0 || s->height <= 0) return nullptr;
    // Sprites are cached by name, and the version tells whether the pixels have changed since the
    // upload.
    Tex& t = sprites[s->name];
    if (t.tex && t.version == s->version) return t.tex;
    // New pixels of the same size (a video's next frame) go into the texture there is.
    if (t.tex && t.w == s->width && t.h == s->height && SDL_UpdateTexture(t.tex, nullptr, s->pixels.data(), s->width * 4) == 0) {
        t.version = s->version;
        return t.tex;
    }
    // Reached for a new sprite, a changed size or a failed update, where the old texture is of no
    // more use.
    if (t.tex) SDL_DestroyTexture(t.tex);
    t.tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, s->width, s->height);
    if (t.tex) {
        // The last argument is the length of a row in bytes at four bytes a pixel: 256 for a
        // sprite 64 wide.
        SDL_UpdateTexture(t.tex, nullptr, s->pixels.data(), s->width * 4);
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    }
    t.version = s->version;
    t.w = s->width;
    t.h = s->height;
    return t.tex;
}

TTF_Font* GfxSystem::Impl::font(int px) {
    // The clamped size is the key, so requests for 2 and 4 share one font.
    px = std::clamp(px, 4, 400);
    auto it = fonts.find(px);
    if (it != fonts.end()) return it->second;
    if (!ttf) {
        if (TTF_Init() != 0) return nullptr;
        ttf = true;
    }
    if (fontPath.empty()) {
        // The environment variable wins over the built-in path unless it is unset or empty.
        const char* env = std::getenv("BRUNTHE_FONT");
        fontPath = env && *env ? env : kFontPath;
    }
    TTF_Font* f = TTF_OpenFontIndex(fontPath.c_str(), px, 0);
    if (!f && !fontMissingLogged) {
        fontMissingLogged = true;
        Log::error("font " + fontPath + ": " + TTF_GetError() + " (install fonts-wqy-microhei)");
    }
    // A failed open is stored as null too, so a missing font is not looked for again at this size
    // on every text.
    fonts[px] = f;
    return f;
}

GfxSystem::Impl::TextTex* GfxSystem::Impl::textTexture(const std::string& s, int px, int wrapPx, int align) {
    // The separator keeps the parts apart; without it "Go" at size 24 and "Go2" at size 4 would
    // give the same key. Colour is not part of the key, as the text is always rendered white.
    std::string key = s + '\x1f' + std::to_string(px) + '\x1f' + std::to_string(wrapPx) + '\x1f' + std::to_string(align);
    auto it = texts.find(key);
    if (it != texts.end()) {
        it->second.used = Time::frameCount();
        // A text that could not be rendered stays cached as an entry without a texture and gives
        // null, rather than being tried again on each call.
        return it->second.tex ? &it->second : nullptr;
    }
    TextTex tt;
    tt.used = Time::frameCount();
    if (TTF_Font* f = font(px)) {
        TTF_SetFontWrappedAlign(f, align == 0 ? TTF_WRAPPED_ALIGN_LEFT : align == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT);
        // A wrap width of 0 makes SDL_ttf break lines at newlines only.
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
    // Old texts go before the new one is added. Entries used within the last 120 frames survive,
    // so pointers handed out earlier in this frame stay valid.
    if (texts.size() > 600) evictTexts();
    auto [pos, _] = texts.emplace(key, tt);
    return pos->second.tex ? &pos->second : nullptr;
}

void GfxSystem::Impl::evictTexts() {
    std::int64_t now = Time::frameCount();
    for (auto it = texts.begin(); it != texts.end();) {
        // At frame 500 a text last used at 379 is removed and one from 380 stays. The map can grow
        // past 600 while its texts are all in recent use.
        if (now - it->second.used > 120) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

GfxSystem::GfxSystem(GfxOptions options) : impl_(std::make_unique<Impl>()) {
    currentGfx = this;
    Impl& m = *impl_;
    rumblePads = &m.pads;
    m.opt = options;
    m.headless = options.headless;
    if (!m.headless && !m.initWindow()) {
        // Lets the caller tell a window that failed from a headless run that was asked for.
        m.fellBack = true;
        m.headless = true;
    }
    if (m.headless) m.initOffscreen(options.width, options.height);
    // The runner's {"click": path} goes through the same press and release as the pointer.
    Input::clickHandler = [](GameObject* o) { return Ui::click(o); };
    m.shotDir = RunConfig::get("screenshots");
    m.every = RunConfig::getNumber("every", 0.5);
    // The step must be positive, because draw adds it to nextShot until that passes the present
    // time; with zero the loop would never end.
    if (m.every <= 0) m.every = 0.5;
    if (!m.shotDir.empty() && !Files::makeFolders(m.shotDir)) {
        Log::error("screenshots: cannot create the folder " + m.shotDir);
        // An empty folder name turns screenshots off in draw.
        m.shotDir.clear();
    }
}

GfxSystem::~GfxSystem() {
    Impl& m = *impl_;
    // Order matters here: textures go before the renderer, fonts before TTF_Quit, controllers
    // before their subsystem, and the renderer before its surface or window.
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
    // If another system has been created since, the pointers and the click handler now serve that
    // one and are left alone.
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
        // The tape's inputs go straight to apply, because device would drop them while a tape
        // plays.
        for (const TapeInput& in : InputTape::active()->inputsOf(TapeInput::Phase::Devices)) m.apply(in);
    } else if (!m.window) {
        Vec2 size{static_cast<float>(m.width), static_cast<float>(m.height)};
        if (Input::screenSize() != size) m.device(TapeInput::of(TapeInput::Kind::Screen, false, 0, size.x, size.y));
    }
    Ui::processPointer();
}

void GfxSystem::applyInput(const TapeInput& in) { impl_->apply(in); }

void GfxSystem::setReplayView(ReplayView view, const std::string& caption, const std::string& hint) {
    impl_->view = view;
    impl_->caption = caption;
    impl_->hint = hint;
    // A skip asked for in the previous view must not end the new one.
    impl_->skipAsked = false;
}
GfxSystem::ReplayView GfxSystem::replayView() const { return impl_->view; }
bool GfxSystem::skipAsked() const { return impl_->skipAsked; }

void GfxSystem::draw() {
    Impl& m = *impl_;
    // Input written after this system's beginFrame (the runner's script) still lands this frame.
    Ui::processPointer();
    // A replay view takes no screenshots, and only Shown draws, and then only with a window.
    if (m.view != ReplayView::Live) {
        if (m.window && m.view == ReplayView::Shown) {
            m.render();
            SDL_RenderPresent(m.renderer);
        }
        return;
    }
    double now = Time::unscaledTime();
    // The small tolerance keeps a shot from slipping a frame when the summed times fall just short
    // through rounding.
    bool shotDue = !m.shotDir.empty() && now + 1e-9 >= m.nextShot;
    // Offscreen, nothing is rendered unless a screenshot is due.
    if (m.window || shotDue) m.render();
    // After a long frame there is one picture, not several: with a step of 0.5, nextShot at 1.0
    // and the time at 2.2, it moves on to 2.5. It moves on even if saving fails.
    if (shotDue) {
        char name[64];
        std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(Time::frameCount()));
        std::string path = Files::join(m.shotDir, name);
        if (m.savePng(path)) {
            ++m.shots;
            Events::emit("screenshot", {{"path", path}});
        }
        while (m.nextShot <= now + 1e-9) m.nextShot += m.every;
    }
    // Presenting comes after the screenshot, since SDL does not keep the drawn picture readable
    // once it is presented.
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
    impl_->updateSize();
}
void GfxSystem::render() { impl_->render(); }
void GfxSystem::setNotes(const std::string& corner, const std::string& centre) {
    impl_->cornerNote = corner;
    impl_->centreNote = centre;
}
void GfxSystem::holdFrame() {
    if (!impl_->window) return;
    // Collects the window's events without handling them; they wait in SDL's queue for the next
    // beginFrame.
    SDL_PumpEvents();
    impl_->render();
    SDL_RenderPresent(impl_->renderer);
}
bool GfxSystem::readPixels(std::vector<std::uint32_t>& px, int& w, int& h) { return impl_->readPixels(px, w, h); }
bool GfxSystem::savePng(const std::string& path) { return impl_->savePng(path); }
void GfxSystem::resize(int w, int h) {
    if (impl_->window) return;
    // Makes a new picture even for the same size, and does not pass through device, so a recording
    // tape does not note it.
    impl_->initOffscreen(w, h);
}
int GfxSystem::screenshotsWritten() const { return impl_->shots; }

bool GfxSystem::fontCovers(const std::string& s, std::uint32_t* missing) {
    // Needs no GfxSystem, as it opens the font itself. The answer is also false when the font
    // cannot be opened, and missing is then left untouched.
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    const char* env = std::getenv("BRUNTHE_FONT");
    TTF_Font* f = TTF_OpenFontIndex(env && *env ? env : kFontPath, 24, 0);
    if (!f) return false;
    bool ok = true;
    for (size_t i = 0; i < s.size() && ok;) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        // The top bits of the first byte give the length in UTF-8: 110 means two bytes, 1110
        // three, 11110 four. A continuation byte in this place gives 0 and ends the check.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ok = false;
            cp = c;
            break;
        }
        // The mask strips the length bits and each further byte adds six: E4 B8 AD starts as 4,
        // becomes 0x138 and ends as 0x4E2D.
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
    // A muted vibration is neither counted nor reported, while one without any controller is both.
    if (muted) return;
    ++vibrations;
    Events::emit("vibrate");
    if (!rumblePads) return;
    // Each connected controller rumbles for 200 ms, with the low-frequency motor at 0x7000 and the
    // high-frequency one at 0xC000 of 0xFFFF.
    for (auto* p : *rumblePads)
        if (p) SDL_GameControllerRumble(p, 0x7000, 0xC000, 200);
}

int Vibration::count() { return vibrations; }
void Vibration::setMuted(bool on) { muted = on; }
void Vibration::resetCount() { vibrations = 0; }

std::vector<std::string> GfxSystem::preferredLocales() {
    std::vector<std::string> out;
    // SDL ends the list with an entry whose language is null, and a single SDL_free releases it
    // whole. The country may be missing, so entries look like "en_GB" or just "en".
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        for (SDL_Locale* l = list; l->language; ++l)
            out.push_back(std::string(l->language) + (l->country ? std::string("_") + l->country : std::string()));
        SDL_free(list);
    }
    return out;
}

}  // namespace brunthe
