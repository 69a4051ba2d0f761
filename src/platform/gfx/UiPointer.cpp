// Pointer and touch dispatch: what a press, a drag and a release reach.

#include <memory>

#include "Ui.h"
#include "Input.h"
#include "Joystick.h"
#include "Time.h"
#include "UiLayout.h"

namespace brunthe {

// ---------------------------------------------------------------- pointer dispatch

class UiDispatch {
public:
    // Both members are null when nothing is hit.
    struct Hit {
        GameObject* object = nullptr;
        Canvas* canvas = nullptr;
    };

    // Whether an object stops the pointer. Disabled components do not count, and a graphic with
    // raycastTarget off only passes the question on, so a button on the same object still makes it
    // a target.
    static bool isTarget(GameObject* o) {
        for (auto& c : o->components()) {
            if (!c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c.get())) {
                if (g->raycastTarget) return true;
                continue;
            }
            if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) ||
                dynamic_cast<ScrollView*>(c.get()) || dynamic_cast<Joystick*>(c.get()))
                return true;
        }
        return false;
    }

    // Goes through the canvases from the top down and stops at the first with a hit. Inside one
    // canvas the walk runs in drawing order, so the last match is the one drawn on top.
    static Hit raycast(Vec2 screen) {
        auto canvases = ui::rootCanvases();
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
            Canvas* c = *it;
            Vec2 p = c->screenToCanvas(screen);
            GameObject* top = nullptr;
            ui::walk(c, [&](const ui::Node& n) {
                // Returning false also skips the children, so the whole subtree lets the pointer
                // through.
                if (!n.blocksRaycasts) return false;
                Rect r = n.canvasRect();
                bool inside = r.contains(p) && (!n.hasClip || n.clip.contains(p));
                if (inside && isTarget(n.object)) top = n.object;  // later in drawing order wins
                // The walk goes on even when the point is outside this rectangle, because a child
                // may reach beyond its parent.
                return true;
            });
            if (top) return {top, c};
        }
        return {};
    }

    // The nearest T on the object itself or an ancestor. One that is inactive or disabled does not
    // end the climb.
    template <class T> static T* handlerUp(GameObject* o) {
        for (; o; o = o->parent())
            if (auto* t = o->getComponent<T>(); t && t->isActiveAndEnabled()) return t;
        return nullptr;
    }

    // The component that takes a press on `o`: the nearest button, slider or joystick.
    static Component* pressHandler(GameObject* o) {
        for (; o; o = o->parent())
            for (auto& c : o->components()) {
                if (!c->isActiveAndEnabled()) continue;
                if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) ||
                    dynamic_cast<Joystick*>(c.get()))
                    return c.get();
            }
        return nullptr;
    }

    static void sliderAt(Slider* s, Vec2 screen) {
        if (!s->isInteractable()) return;
        // The track is the fill part's parent when there is one, else the slider.
        GameObject* trackObj = s->gameObject();
        if (auto* fr = s->fillRect.get(); fr && fr->gameObject()->parent()) trackObj = fr->gameObject()->parent();
        ui::Node n;
        Canvas* c = nullptr;
        if (!ui::nodeOf(trackObj, n, &c) || !c) return;
        Rect r = n.canvasRect();
        Vec2 p = c->screenToCanvas(screen);
        float t = 0;
        // For a track at x 100 with width 200, a pointer at 150 gives 0.25 left to right and 0.75
        // right to left. A track without length gives 0.
        switch (s->direction) {
            case Slider::Direction::LeftToRight: t = r.width > 0 ? (p.x - r.x) / r.width : 0; break;
            case Slider::Direction::RightToLeft: t = r.width > 0 ? 1 - (p.x - r.x) / r.width : 0; break;
            case Slider::Direction::BottomToTop: t = r.height > 0 ? (p.y - r.y) / r.height : 0; break;
            case Slider::Direction::TopToBottom: t = r.height > 0 ? 1 - (p.y - r.y) / r.height : 0; break;
        }
        s->setNormalizedValue(t);
    }

    static Vec2 canvasPoint(Component* c, Vec2 screen) {
        Canvas* cv = nullptr;
        ui::Node n;
        if (c && ui::nodeOf(c->gameObject(), n, &cv) && cv) return cv->screenToCanvas(screen);
        return screen;
    }

    // One pointer's press, from down to up.
    struct Press {
        // Set for each press, even one that hits nothing, so move() and up() follow it to its
        // release.
        bool active = false;
        Ref<Component> handler;     // button, slider or joystick
        Ref<ScrollView> scroll;     // drag candidate
        Vec2 start, last;
        bool dragging = false;
        int pointerId = 0;
    };

    // A press on a button keeps the scroll view around it as a candidate, since it may still
    // become a drag. Sliders and joysticks drop it, as they use the movement themselves.
    static void down(Press& pr, Vec2 screen, int pointerId) {
        pr = Press{};
        pr.active = true;
        pr.start = pr.last = screen;
        pr.pointerId = pointerId;
        Hit h = raycast(screen);
        if (!h.object) return;
        Component* handler = pressHandler(h.object);
        pr.handler = Ref<Component>(handler);
        pr.scroll = Ref<ScrollView>(handlerUp<ScrollView>(h.object));
        if (auto* b = dynamic_cast<Button*>(handler)) {
            if (b->isInteractable()) b->pressed_ = true;
        } else if (auto* s = dynamic_cast<Slider*>(handler)) {
            pr.scroll.reset();
            sliderAt(s, screen);
        } else if (auto* j = dynamic_cast<Joystick*>(handler)) {
            pr.scroll.reset();
            j->pointerDown(pointerId, screen);
        }
    }

    static void move(Press& pr, Vec2 screen) {
        if (!pr.active) return;
        Component* handler = pr.handler.get();
        if (auto* s = dynamic_cast<Slider*>(handler)) {
            if (!(screen == pr.last)) sliderAt(s, screen);
        } else if (auto* j = dynamic_cast<Joystick*>(handler)) {
            j->pointerMove(pr.pointerId, screen);
        } else if (ScrollView* sv = pr.scroll.get()) {
            constexpr float kDragThreshold = 10;  // pixels
            // The distance is measured from where the press began, so slow movement adds up: from
            // (0, 0) to (6, 8) is exactly 10 and starts the drag.
            if (!pr.dragging && (screen - pr.start).length() >= kDragThreshold && sv->isActiveAndEnabled()) {
                pr.dragging = true;
                // A drag takes the press away from the button under it.
                if (auto* b = dynamic_cast<Button*>(handler)) b->pressed_ = false;
                // Without a handler up() finds no button, so a drag ends without a click.
                pr.handler.reset();
                // The drag begins at the press position, not the current one, so the call below
                // also moves the content by the distance spent reaching the threshold.
                sv->beginDrag(canvasPoint(sv, pr.start));
            }
            if (pr.dragging) sv->drag(canvasPoint(sv, screen));
        }
        pr.last = screen;
    }

    // Returns the button that clicked, if any.
    static Button* up(Press& pr, Vec2 screen) {
        Button* clicked = nullptr;
        if (!pr.active) return nullptr;
        // The release position counts as a last move: it can set a slider or turn the press into a
        // drag, which then no longer clicks.
        move(pr, screen);
        Component* handler = pr.handler.get();
        if (auto* b = dynamic_cast<Button*>(handler)) {
            // Cleared before click(), so the button is already released when that runs.
            bool wasPressed = b->pressed_;
            b->pressed_ = false;
            // Released over the same button (it may have been hidden meanwhile).
            Hit h = raycast(screen);
            if (wasPressed && h.object && pressHandler(h.object) == b && b->isActiveAndEnabled() &&
                b->isInteractable()) {
                clicked = b;
                b->click();
            }
        } else if (auto* j = dynamic_cast<Joystick*>(handler)) {
            j->pointerUp(pr.pointerId);
        }
        if (pr.dragging)
            if (ScrollView* sv = pr.scroll.get()) sv->endDrag();
        pr = Press{};
        return clicked;
    }

    static UiDispatch& get() {
        static UiDispatch d;
        return d;
    }

    Press primary;
    bool prevHeld = false;
    std::int64_t frame = -1;
    bool sawDown = false;
    std::map<int, Press> touches;
};

// Plays a whole press and release at the object's centre, with its own Press so that the real
// pointer's is left alone. The ordinary raycast decides what is hit, so a covered button gives
// false, and so does a click that lands on some other button.
bool Ui::click(GameObject* obj) {
    if (!obj || !obj->activeInHierarchy()) return false;
    Button* b = obj->getComponent<Button>();
    if (!b) b = obj->getComponentInChildren<Button>();
    ui::Node n;
    Canvas* c = nullptr;
    if (!ui::nodeOf(obj, n, &c) || !c) return false;
    Vec2 centre = c->canvasToScreen(n.canvasRect().center());
    UiDispatch::Press pr;
    UiDispatch::down(pr, centre, 100);
    Button* clicked = UiDispatch::up(pr, centre);
    return clicked && clicked == b;
}

GameObject* Ui::raycast(Vec2 screen) { return UiDispatch::raycast(screen).object; }

bool Ui::pointerOverUi() {
    auto& d = UiDispatch::get();
    // During a press the place where it began decides, so a pointer dragged off the UI still
    // counts as over it.
    if (d.primary.active) return d.primary.handler.get() || d.primary.scroll.get() || raycast(d.primary.start);
    return raycast(Input::pointerPosition()) != nullptr;
}

void Ui::processPointer() {
    auto& d = UiDispatch::get();
    if (d.frame != Time::frameCount()) {
        d.frame = Time::frameCount();
        d.sawDown = false;
    }
    bool held = Input::pointerHeld();
    Vec2 pos = Input::pointerPosition();
    // A tap may begin and end between two frames: pointerDown() is then true while held is false,
    // and this call runs both down and up. sawDown keeps a further call in the same frame from
    // repeating that tap.
    if (!d.prevHeld && (held || (Input::pointerDown() && !d.sawDown))) {
        d.sawDown = true;
        UiDispatch::down(d.primary, pos, 0);
        d.prevHeld = true;
    }
    if (d.prevHeld && held) UiDispatch::move(d.primary, pos);
    if (d.prevHeld && !held) {
        UiDispatch::up(d.primary, pos);
        d.prevHeld = false;
    }
}

void Ui::touch(int id, bool held, Vec2 screen) {
    auto& d = UiDispatch::get();
    auto it = d.touches.find(id);
    if (held) {
        if (it == d.touches.end()) {
            UiDispatch::Press pr;
            UiDispatch::down(pr, screen, id);
            // Extra fingers steer joysticks only.
            if (!dynamic_cast<Joystick*>(pr.handler.get())) {
                // down() has marked the button as pressed; that is undone here because this
                // finger's press is dropped and no up() will follow.
                if (auto* b = dynamic_cast<Button*>(pr.handler.get())) b->pressed_ = false;
                return;
            }
            d.touches[id] = pr;
        } else {
            UiDispatch::move(it->second, screen);
        }
    } else if (it != d.touches.end()) {
        UiDispatch::up(it->second, screen);
        d.touches.erase(it);
    }
}

// A copy of the whole dispatcher, open presses included, handed out without its type.
std::shared_ptr<const void> Ui::saveState() { return std::make_shared<UiDispatch>(UiDispatch::get()); }

// A null state changes nothing. Any other must come from saveState(), since the cast cannot check
// its type.
void Ui::restoreState(const std::shared_ptr<const void>& state) {
    if (state) UiDispatch::get() = *static_cast<const UiDispatch*>(state.get());
}

void Ui::reset() {
    auto& d = UiDispatch::get();
    d.primary = {};
    d.prevHeld = false;
    d.frame = -1;
    d.sawDown = false;
    d.touches.clear();
}

}  // namespace brunthe
