#pragma once
// The drawing and input system on SDL2: the window (or an offscreen picture in
// the headless runner), the event pump that feeds Input, the UI dispatch, and
// the drawing of the world (sprites and particles by drawing order, through the
// main camera) and then of the canvases.
//
// Window: resizable; F11 or Alt+Enter toggles fullscreen; while the window has
// lost focus the game waits (no frames run, audio paused).
// Headless: a software renderer on an offscreen picture of width x height,
// byte-identical run after run. With the run flags "screenshots" (a folder)
// and "every" (seconds of real time, default 0.5) it writes frame_NNNNNN.png
// (NNNNNN = frame count) there; frames are drawn only when a picture is due.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"

namespace brunthe {

struct TapeInput;
class Text;

struct GfxOptions {
    bool headless = false;
    int width = 1280, height = 720;
    std::string title = "Brunthe";
};

class GfxSystem : public EngineSystem {
public:
    explicit GfxSystem(GfxOptions options = {});
    ~GfxSystem() override;

    static GfxSystem* current();

    void beginFrame() override;
    // Applies one input as the devices would (a tape's first screen size).
    void applyInput(const TapeInput& in);

    // A match replayed inside the run: Hidden draws nothing and takes no
    // screenshots (the fast part); Shown draws every frame in a window with
    // the caption (and, at the other end of its bar, the hint) over it, leaves
    // out the touch controls (buttons, joysticks: a tap skips a replay), and
    // takes no screenshots of its own (render() and savePng() take the
    // replay's); Live is the game as usual.
    enum class ReplayView { Live, Hidden, Shown };
    void setReplayView(ReplayView view, const std::string& caption = "", const std::string& hint = "");
    ReplayView replayView() const;
    // A tap, a click or the back key since the view last changed (the player
    // skipping the replay; the input itself does not reach the game).
    bool skipAsked() const;
    void draw() override;
    void endFrame() override;
    void sceneLoading(const std::string& name, const nlohmann::json& doc) override;

    bool quitRequested() const;
    // Asks the window loop to stop after this frame (an exit chosen in the game).
    void requestQuit();
    bool hasWindow() const;
    // The window could not be opened and the system fell back to offscreen.
    bool fellBack() const;
    void setFullscreen(bool on);

    // Draws the current scene now into the picture (also headless).
    void render();
    // Lines drawn over the game, outside the scene: a small one at the
    // bottom's middle and a notice across the middle ("" for none).
    void setNotes(const std::string& corner, const std::string& centre);
    // A frame the game does not run (an online match waiting for the other
    // player): the window's events are taken in (they stay queued for the next
    // frame) and the last picture is shown again, so the window stays responsive.
    void holdFrame();
    // The last rendered picture, RGBA8 0xRRGGBBAA rows top to bottom.
    bool readPixels(std::vector<std::uint32_t>& pixels, int& width, int& height);
    bool savePng(const std::string& path);
    // Offscreen picture size (headless); sets Input::screenSize.
    void resize(int width, int height);
    int screenshotsWritten() const;

    // Whether the UI font has a glyph for every character of a UTF-8 text;
    // `missing` receives the first code point without one.
    static bool fontCovers(const std::string& utf8, std::uint32_t* missing = nullptr);
    // The size in window pixels of a text as drawn now (after shrinking to fit);
    // false when it shows nothing or is not under a canvas.
    static bool drawnTextSize(Text& t, float& w, float& h);
    // The system's preferred locales, most wanted first ("en_US", "vi", "zh").
    static std::vector<std::string> preferredLocales();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Audio output on SDL_mixer; without a device (headless) sources keep their
// state and nothing is heard.
class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(bool headless);
    ~AudioSystem() override;
    void beginFrame() override;
    bool hasDevice() const;

    // Used by AudioSource.
    static AudioSystem* current();
    // Starts a clip on a free channel; returns the channel (-1 when silent)
    // and a ticket that stays valid while the channel plays this start.
    int start(const std::string& clip, float volume, bool loop, unsigned& ticket);
    void setVolume(int channel, unsigned ticket, float volume);
    void halt(int channel, unsigned ticket);
    void pause(int channel, unsigned ticket, bool paused);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brunthe
