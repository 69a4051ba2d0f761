// The Gallery scene's wiring: shows what every widget reports, moves the two
// sample fighters with the axes, and moves the first joystick by itself until
// someone touches the screen (so a headless picture shows it deflected).
#include <cmath>
#include <cstdio>

#include "Audio.h"
#include "Input.h"
#include "Joystick.h"
#include "Particles.h"
#include "Registry.h"
#include "Time.h"
#include "Ui.h"
#include "Vibration.h"

namespace brunthe {

// start() hooks the widgets up, and from then on they call back into its lambdas; update() handles
// what has to be polled, the stick and the axes. A Ref may resolve to null, so each is tested with
// get() before use.
class GalleryDemo : public Component {
    BRUNTHE_COMPONENT(GalleryDemo)
public:
    Ref<Button> clickButton, muteButton, popupButton, burstButton;
    Ref<Text> clickLabel, sliderLabel, axesLabel, dragLabel;
    Ref<Slider> slider;
    Ref<ScrollView> scroll;
    Ref<Joystick> joystick;
    Ref<AudioSource> music, sfx;
    Ref<PanelAnimator> banner;
    Ref<ParticleSystem> burst;
    Ref<GameObject> fighterOne, fighterTwo;
    bool autoJoystick = true;

    void fields(FieldVisitor& f) override {
        f.field("clickButton", clickButton);
        f.field("muteButton", muteButton);
        f.field("popupButton", popupButton);
        f.field("burstButton", burstButton);
        f.field("clickLabel", clickLabel);
        f.field("sliderLabel", sliderLabel);
        f.field("axesLabel", axesLabel);
        f.field("dragLabel", dragLabel);
        f.field("slider", slider);
        f.field("scroll", scroll);
        f.field("joystick", joystick);
        f.field("music", music);
        f.field("sfx", sfx);
        f.field("banner", banner);
        f.field("burst", burst);
        f.field("fighterOne", fighterOne);
        f.field("fighterTwo", fighterTwo);
        f.field("autoJoystick", autoJoystick);
    }

    void start() override {
        if (auto* b = clickButton.get())
            b->addListener([this] {
                ++clicks_;
                if (auto* l = clickLabel.get()) l->text = "WIN! x" + std::to_string(clicks_);
                if (auto* s = sfx.get()) s->playOneShot("coin");
                if (auto* a = banner.get()) a->setTrigger("show");
                Vibration::vibrate();
            });
        if (auto* b = muteButton.get())
            b->addListener([this] {
                if (auto* m = music.get()) m->mute = !m->mute;
                // The effects copy the music's new state rather than flip their own, so the two
                // cannot drift apart. Without a music source they toggle by themselves.
                if (auto* s = sfx.get()) s->mute = music.get() ? music->mute : !s->mute;
            });
        if (auto* b = burstButton.get())
            b->addListener([this] {
                if (auto* p = burst.get()) p->play();
                if (auto* s = sfx.get()) s->playOneShot("punch");
            });
        if (auto* s = slider.get()) {
            s->onValueChanged.push_back([this](float v) { showSlider(v); });
            // The listener runs on changes, so the starting value is put into the label by hand.
            showSlider(s->value());
        }
        if (auto* sv = scroll.get()) {
            sv->onBeginDrag.push_back([this] { setDrag("drag: begin"); });
            // The count is not reset at a new drag: a second one goes on from the first one's
            // total.
            sv->onDrag.push_back([this] { ++drags_; });
            sv->onEndDrag.push_back([this] { setDrag("drag: end (" + std::to_string(drags_) + ")"); });
        }
    }

    void update() override {
        driveJoystick();
        float h1 = Input::getAxis("Horizontal"), v1 = Input::getAxis("Vertical");
        float h2 = Input::getAxis("Horizontal2"), v2 = Input::getAxis("Vertical2");
        if (auto* l = axesLabel.get()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "P1 %+.2f %+.2f   P2 %+.2f %+.2f", h1, v1, h2, v2);
            l->text = buf;
        }
        // Unscaled time keeps the fighters moving while the game clock is slowed or stopped.
        float dt = Time::unscaledDeltaTime();
        auto steer = [dt](GameObject* o, float h, float v, float lo, float hi) {
            if (!o) return;
            Vec2 p = o->position();
            // Speed is 3 units a second: a full axis over 0.02 s moves 0.06 units. The clamp stops
            // a fighter at lo or hi.
            p.x = std::clamp(p.x + h * 3 * dt, lo, hi);
            o->setPosition(p);
            // The lean follows the axes, not the path travelled: h = 1 gives -12 degrees, v = 1
            // adds 4, and centred axes stand the fighter upright again.
            o->setRotation(-h * 12 + v * 4);
        };
        steer(fighterOne.get(), h1, v1, -7.5f, 7.5f);
        steer(fighterTwo.get(), h2, v2, -7.5f, 7.5f);
    }

private:
    // Differs from the 0 a real press is handed over with, so the two pointers can be told apart.
    static constexpr int kDemoPointer = 77;

    void showSlider(float v) {
        if (auto* l = sliderLabel.get()) {
            char buf[48];
            // Rounds halves away from zero before printing: 0.25 becomes 3 / 10 and shows 0.3,
            // where %.1f alone would print 0.2.
            std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10) / 10);
            l->text = std::string("灵敏度: ") + buf;
        }
    }

    void setDrag(const std::string& s) {
        if (auto* l = dragLabel.get()) l->text = s;
    }

    void driveJoystick() {
        Joystick* j = joystick.get();
        if (!j || !autoJoystick) return;
        if (Input::pointerHeld()) {
            // Someone is here: hand the stick over, and to this very press when it is on the stick.
            autoJoystick = false;
            // The demo's pointer lets go before pointer 0 may press, so the stick is not held by
            // two at once.
            j->pointerUp(kDemoPointer);
            if (Ui::raycast(Input::pointerPosition()) == j->gameObject()) j->pointerDown(0, Input::pointerPosition());
            return;
        }
        Canvas* c = nullptr;
        if (auto* rt = j->getComponent<RectTransform>()) c = rt->canvas();
        if (!c) return;
        float t = static_cast<float>(Time::unscaledTime());
        // The press has to come before the move below. The base is read again after it, so the
        // circle is centred on where the base then stands.
        if (!j->held()) j->pointerDown(kDemoPointer, c->canvasToScreen(j->baseCanvasPosition()));
        Vec2 base = j->baseCanvasPosition();
        // Circles at 1.7 radians a second, about 3.7 seconds a turn, at 80% of the radius.
        Vec2 knob = base + Vec2{std::cos(t * 1.7f), std::sin(t * 1.7f)} * (j->radius * 0.8f);
        j->pointerMove(kDemoPointer, c->canvasToScreen(knob));
    }

    int clicks_ = 0;
    int drags_ = 0;
};

BRUNTHE_REGISTER_COMPONENT(GalleryDemo);

}  // namespace brunthe
