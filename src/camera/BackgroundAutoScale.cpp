/*
 * Scales a sprite so that its bounds match the camera's view, on enabling, once more shortly after
 * the start, and every frame if asked to.
 */
#include "BackgroundAutoScale.h"

#include "Camera.h"
#include "Input.h"
#include "Registry.h"
#include "Sprites.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(BackgroundAutoScale);

void BackgroundAutoScale::fields(FieldVisitor& f) {
    f("noneX", noneX);
    f("noneY", noneY);
    f("_update", _update);
}

void BackgroundAutoScale::start() {
    startSequence(delayed());
    if (_update) startSequence(everyFrame());
}

void BackgroundAutoScale::onEnable() { autoScale(); }

Seq BackgroundAutoScale::delayed() {
    co_await WaitRealtime{0.05f};
    autoScale();
}

Seq BackgroundAutoScale::everyFrame() {
    for (;;) {
        // Waiting for the end of the frame lets this frame's camera changes settle first; the
        // NextFrame below keeps the loop to one fit per frame.
        co_await EndOfFrame{};
        autoScale();
        co_await NextFrame{};
    }
}

void BackgroundAutoScale::autoScale() {
    auto* sr = getComponent<SpriteRenderer>();
    Camera* cam = Camera::main();
    if (!sr || !cam) return;
    GameObject* go = gameObject();
    // The bounds include the current scale, so it is reset before measuring; otherwise each refit
    // would build on the last.
    go->setLocalScale({1, 1});
    SpriteBounds b = sr->bounds();
    float w = b.max.x - b.min.x, h = b.max.y - b.min.y;
    Vec2 screen = Input::screenSize();
    if (w <= 0 || h <= 0 || screen.y <= 0) return;
    // orthographicSize is half the view's height: size 5 on a 1280 by 720 screen gives H = 10 and
    // W = 17.78, so a sprite 4 wide gets an x scale of about 4.44.
    float H = 2 * cam->orthographicSize;
    float W = H / screen.y * screen.x;
    if (!noneX) {
        go->setLocalScale({W / w, go->localScale().y});
        xWidth = go->localScale();
    }
    if (!noneY) {
        go->setLocalScale({go->localScale().x, H / h});
        yHeight = go->localScale();
    }
}

}  // namespace brunthe
