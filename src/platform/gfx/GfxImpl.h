#pragma once
// Inside of the drawing system: the window or offscreen picture, its textures
// and fonts, and the devices. Only the gfx sources include this file; the
// set-up and resources are in GfxSystem.cpp, the drawing in GfxDraw.cpp and
// the devices in GfxInput.cpp.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "GfxSystem.h"
#include "InputTape.h"
#include "UiLayout.h"

namespace brunthe {

class Camera;
class Joystick;
class ParticleSystem;
class SpriteRenderer;
struct SpriteInfo;

struct GfxSystem::Impl {
    GfxOptions opt;
    bool headless = true;
    bool fellBack = false;
    bool videoInit = false;
    bool quit = false;
    bool focusLost = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    int width = 0, height = 0;

    struct Tex {
        SDL_Texture* tex = nullptr;
        int version = -1;
        int w = 0, h = 0;
    };
    std::map<std::string, Tex> sprites;

    std::map<int, TTF_Font*> fonts;
    bool ttf = false;
    bool fontMissingLogged = false;
    std::string fontPath;
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        std::int64_t used = 0;
    };
    std::unordered_map<std::string, TextTex> texts;
    std::unordered_map<std::string, int> fitted;  // best-fit sizes

    std::vector<SDL_GameController*> pads;  // index = player - 1
    SDL_FingerID primaryFinger = 0;
    bool primaryFingerDown = false;
    std::map<SDL_FingerID, int> extraFingers;
    int nextFinger = 1;
    std::vector<Vec2> padSticks;  // the value last given per controller
    ReplayView view = ReplayView::Live;
    std::string caption, hint;
    std::string cornerNote, centreNote;  // drawn over the game (an online match's delay, a notice)
    bool skipAsked = false;

    std::string shotDir;
    double every = 0.5;
    double nextShot = 0;
    int shots = 0;
    bool rendered = false;

    // ---- set-up
    void initOffscreen(int w, int h);

    bool initWindow();

    void updateSize();

    // Window coordinates -> renderer pixels (they differ on high-density screens).
    Vec2 toPixels(float x, float y);

    void clearTexts();

    // ---- resources
    SDL_Texture* spriteTexture(const SpriteInfo* s);

    TTF_Font* font(int px);

    TextTex* textTexture(const std::string& s, int px, int wrapPx, int align);
    TextTex* layoutText(Text& t, const ui::Node& n, SDL_FRect dst, float ppcu);
    static float pixelsPerCanvasUnit(Canvas* canvas);

    void evictTexts();

    // ---- drawing primitives
    void drawTexture(SDL_Texture* tex, const SDL_Rect* src, SDL_FRect dst, Color c, double angle = 0,
                     const SDL_FPoint* center = nullptr, SDL_RendererFlip flip = SDL_FLIP_NONE);

    void fillRect(SDL_FRect r, Color c);

    // A sprite over a screen rectangle; sliced sprites keep their corners.
    void drawSpriteRect(const SpriteInfo* s, SDL_FRect dst, Color c, bool sliced, float pxPerSpritePx);

    // ---- world
    void drawWorld(Camera* cam);

    void drawSprite(SpriteRenderer& sr, Camera& cam, float ppu);

    void drawParticles(ParticleSystem& ps, Camera& cam, float ppu);

    // ---- UI
    static SDL_FRect toScreen(Canvas* c, const Rect& r);

    void drawCanvas(Canvas* canvas);

    // What a player touches to play: not drawn in a replay, which they only watch.
    static bool isControl(GameObject& o);

    void drawImage(Image& img, const ui::Node& n, SDL_FRect dst, float scale);

    void drawText(Text& t, const ui::Node& n, SDL_FRect dst, float ppcu);

    void drawSlider(Slider& s, const ui::Node& n, SDL_FRect dst, float scale);

    void drawJoystick(Joystick& j, Canvas* canvas, const ui::Node& n, float scale);

    void render();

    // A replay reads as one: a bar along the bottom (the match's own HUD stays
    // readable above it) with a red dot and the caption.
    void drawCaption();
    void drawNotes();

    bool readPixels(std::vector<std::uint32_t>& px, int& w, int& h);

    bool savePng(const std::string& path);

    // ---- devices
    void openPad(int deviceIndex);

    void closePad(SDL_JoystickID id);

    void readPads();

    void key(SDL_Keycode k, Uint16 mod, bool down, bool repeat);

    void toggleFullscreen();

    void releaseAll();

    // Every input of the devices goes through here: a recording tape notes it,
    // then the game gets it. While a tape plays, the devices' own input is
    // dropped: the tape's inputs are applied instead (beginFrame).
    void device(const TapeInput& in);

    void apply(const TapeInput& in);

    // The game's screen size. Offscreen, a new size is a new picture; a window
    // playing a tape draws the tape's size scaled into itself.
    void setScreen(int w, int h);

    void pointer(bool held, Vec2 p) { device(TapeInput::of(TapeInput::Kind::Pointer, held, 0, p.x, p.y)); }

    void handle(const SDL_Event& e);

    void pump();
};

}  // namespace brunthe
