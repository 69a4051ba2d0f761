// The devices: keys, pointer, touches and controllers, and the window's events, all as tape inputs.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "Audio.h"
#include "GfxImpl.h"
#include "Input.h"
#include "Joystick.h"
#include "RunConfig.h"
#include "Ui.h"

namespace brunthe {

// A new controller takes the first empty slot, and only when there is none does the list grow. The
// slot index plus one is the player number, so if player 1's controller is unplugged while player
// 2 plays on, the next one plugged in becomes player 1.
void GfxSystem::Impl::openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    for (auto*& slot : pads)
        if (!slot) {
            slot = c;
            return;
        }
    pads.push_back(c);
}

// The removal event carries SDL's instance id, not the device index openPad gets, so the open
// controllers are searched for it. The slot is set to null rather than erased, because erasing
// would shift the later controllers to other player numbers.
void GfxSystem::Impl::closePad(SDL_JoystickID id) {
    for (size_t i = 0; i < pads.size(); ++i)
        if (pads[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) == id) {
            SDL_GameControllerClose(pads[i]);
            pads[i] = nullptr;
            if (i < padSticks.size()) padSticks[i] = {};
            // A Pad input at zero lets go of the direction last sent; otherwise an unplugged
            // controller would leave its player steering.
            device(TapeInput::of(TapeInput::Kind::Pad, false, static_cast<int>(i) + 1));
        }
}

// Polls the first two slots and sends a Pad input only when a controller's combined direction has
// changed. Controllers in later slots stay open but do not steer.
void GfxSystem::Impl::readPads() {
    for (size_t i = 0; i < pads.size() && i < 2; ++i) {
        SDL_GameController* c = pads[i];
        if (!c) continue;
        auto axis = [&](SDL_GameControllerAxis a) {
            // Values under 0.2 count as rest, so a raw 6000 (0.18) gives 0 while 8000 (0.24)
            // passes unscaled. The clamp is needed because SDL's lowest value, -32768, divides to
            // slightly below -1.
            float v = SDL_GameControllerGetAxis(c, a) / 32767.0f;
            return std::abs(v) < 0.2f ? 0.0f : std::clamp(v, -1.0f, 1.0f);
        };
        // SDL's vertical axis grows downwards; the sign is turned so that up is positive, as for
        // the D-pad below.
        Vec2 st{axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)};
        auto btn = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) ? 1.0f : 0.0f; };
        st.x += btn(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        st.y += btn(SDL_CONTROLLER_BUTTON_DPAD_UP) - btn(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        // Stick and D-pad add up, and each axis is clamped on its own: a stick at 0.6 with D-pad
        // right gives 1.6, cut to 1. A diagonal may therefore be (1, 1), longer than 1.
        Vec2 v{std::clamp(st.x, -1.0f, 1.0f), std::clamp(st.y, -1.0f, 1.0f)};
        if (padSticks.size() <= i) padSticks.resize(i + 1);
        if (v == padSticks[i]) continue;
        padSticks[i] = v;
        device(TapeInput::of(TapeInput::Kind::Pad, false, static_cast<int>(i) + 1, v.x, v.y));
    }
}

// Keys go two ways: press sends a Key input, steer a Steer input that apply hands to InputDevices.
// Key repeats are passed on as further presses, except for the fullscreen toggles.
void GfxSystem::Impl::key(SDL_Keycode k, Uint16 mod, bool down, bool repeat) {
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
            // Both the press and the release arrive here, and a held key repeats; without this
            // test the window would flip back and forth.
            if (down && !repeat) toggleFullscreen();
            return;
        case SDLK_BACKSPACE: return press(Key::Backspace);
        case SDLK_RETURN:
            if (mod & KMOD_ALT) {
                if (down && !repeat) toggleFullscreen();
                return;
            }
            return press(Key::Return);
        case SDLK_KP_ENTER: return press(Key::Return);
        default: return;
    }
}

void GfxSystem::Impl::toggleFullscreen() {
    if (!window) return;
    bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateSize();
}

void GfxSystem::Impl::releaseAll() {
    // The touch numbers exist only in this map, so the releases must be sent before it is cleared.
    for (auto& [id, n] : extraFingers) device(TapeInput::of(TapeInput::Kind::Touch, false, n));
    device(TapeInput::of(TapeInput::Kind::Release));
    extraFingers.clear();
    primaryFingerDown = false;
    // Forgetting the last values makes readPads send a stick that is still pushed over again,
    // which the Release input has just reset.
    padSticks.clear();
}

// Every input of the devices goes through here: a recording tape notes it,
// then the game gets it. While a tape plays, the devices' own input is
// dropped: the tape's inputs are applied instead (beginFrame).
void GfxSystem::Impl::device(const TapeInput& in) {
    if (InputTape::playing()) {
        // Watching a replay, a held pointer or Escape asks to skip it. The flag stays set until
        // the next setReplayView.
        if (view != ReplayView::Live && in.held &&
            (in.kind == TapeInput::Kind::Pointer || (in.kind == TapeInput::Kind::Key && in.code == static_cast<int>(Key::Escape))))
            skipAsked = true;
        return;
    }
    if (InputTape::recording()) InputTape::active()->note(in);
    apply(in);
}

// Changes the game's input state without going through device, so inputs played from a tape are
// neither dropped nor noted a second time. The meaning of x and y depends on the kind: a position,
// a stick direction or, for Screen, a size.
void GfxSystem::Impl::apply(const TapeInput& in) {
    Vec2 at{in.x, in.y};
    switch (in.kind) {
        case TapeInput::Kind::Pointer: Input::setPointer(in.held, at); break;
        case TapeInput::Kind::Key: Input::setKey(static_cast<Key>(in.code), in.held); break;
        case TapeInput::Kind::Letter: Input::typeLetter(static_cast<char>(in.code)); break;
        case TapeInput::Kind::Steer: InputDevices::setKey(static_cast<DeviceKey>(in.code), in.held); break;
        case TapeInput::Kind::Pad: InputDevices::setPad(in.code, at); break;
        case TapeInput::Kind::Touch: Ui::touch(in.code, in.held, at); break;
        case TapeInput::Kind::Screen: setScreen(static_cast<int>(in.x), static_cast<int>(in.y)); break;
        case TapeInput::Kind::Release:
            // The pointer is let go where it last was, so the release does not jump elsewhere. The
            // keys below are the ones key() sends through press; a key added there needs a line
            // here too.
            Input::setPointer(false, Input::pointerPosition());
            Input::setKey(Key::Escape, false);
            Input::setKey(Key::Space, false);
            Input::setKey(Key::F2, false);
            Input::setKey(Key::Backspace, false);
            Input::setKey(Key::Return, false);
            InputDevices::reset();
            break;
        case TapeInput::Kind::Script:
        case TapeInput::Kind::Ready: break;
    }
}

// The game's screen size. Offscreen, a new size is a new picture; a window
// playing a tape draws the tape's size scaled into itself.
void GfxSystem::Impl::setScreen(int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (!window) {
        // The same size leaves the picture and its cached textures alone, since initOffscreen
        // rebuilds them all.
        if (w != width || h != height) initOffscreen(w, h);
        return;
    }
    // SDL then scales all drawing: a tape of 1280x720 in a 1920x1080 window is drawn at 1.5 times
    // its size, while the game keeps the tape's coordinates.
    if (InputTape::playing()) SDL_RenderSetLogicalSize(renderer, w, h);
    width = w;
    height = h;
    Input::setScreenSize({static_cast<float>(w), static_cast<float>(h)});
}

void GfxSystem::Impl::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_WINDOWEVENT:
            // SDL can send both events for one resize, in which case the second merely repeats the
            // size.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost = true;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusLost = false;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key(e.key.keysym.sym, e.key.keysym.mod, e.type == SDL_KEYDOWN, e.key.repeat != 0); break;
        // The text is UTF-8, and bytes of longer characters lie outside both letter ranges, so
        // they are skipped. Small letters are turned into capitals: 'b' is 98 - 97 + 65 = 66, 'B'.
        case SDL_TEXTINPUT:
            // Letters as the keyboard's layout typed them; the code entry takes nothing else.
            for (const char* c = e.text.text; *c; ++c)
                if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))
                    device(TapeInput::of(TapeInput::Kind::Letter, true, *c >= 'a' ? *c - 'a' + 'A' : *c));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events SDL makes from touches are left out, because the finger events below
            // already handle the same contact.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointer(e.type == SDL_MOUSEBUTTONDOWN, toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Motion keeps the held state it finds, so it is a drag with the button down and a
            // hover without.
            pointer(Input::pointerHeld(), toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so 0.5 on a width of 1920 is
            // 960.
            Vec2 p{e.tfinger.x * width, e.tfinger.y * height};
            bool held = e.type != SDL_FINGERUP;
            // The first finger down acts as the pointer until it lifts; fingers that join it
            // become numbered touches.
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
                    // The release of a finger that has no number is ignored. Numbers count up and
                    // are not reused, even after the finger has lifted.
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

void GfxSystem::Impl::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // With "background" set the game runs on without the focus; otherwise this call does not
    // return until the focus is back or the player quits.
    if (focusLost && !quit && !RunConfig::has("background")) {
        // The game waits while the window is in the background.
        bool wasPaused = AudioListener::paused();
        AudioListener::setPaused(true);
        // Keys let go while another window has the focus send no event here, so everything is
        // released up front.
        releaseAll();
        while (focusLost && !quit) {
            // Waiting up to 200 ms for an event lets the process sleep instead of spinning, and
            // handle clears focusLost or sets quit.
            if (SDL_WaitEventTimeout(&e, 200)) handle(e);
        }
        AudioListener::setPaused(wasPaused);
    }
    // Read after the events, so that controllers just plugged in or removed are already accounted
    // for.
    readPads();
}

}  // namespace brunthe
