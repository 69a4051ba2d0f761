/*
 * Converts points between world, viewport and screen coordinates from the object's position,
 * orthographicSize and the current screen size, with the screen conversions going through the
 * viewport.
 */
#include "Camera.h"

#include "Engine.h"
#include "Input.h"
#include "Registry.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(Camera);

void Camera::fields(FieldVisitor& f) {
    f.field("orthographicSize", orthographicSize);
    f.field("backgroundColor", backgroundColor);
    f.field("depth", depth);
}

// A tagged camera ends the search at once; first only remembers the fallback.
Camera* Camera::main() {
    Engine* e = Engine::get();
    if (!e) return nullptr;
    Camera* first = nullptr;
    for (auto* c : e->findObjectsOfType<Camera>(false)) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject()->tag == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect() const {
    Vec2 s = Input::screenSize();
    return s.y > 0 ? s.x / s.y : 1;
}

Vec2 Camera::viewSize() const { return {2 * orthographicSize * aspect(), 2 * orthographicSize}; }

float Camera::pixelsPerUnit() const {
    float h = Input::screenSize().y;
    return orthographicSize > 0 ? h / (2 * orthographicSize) : 0;
}

Vec2 Camera::worldToViewportPoint(Vec2 w) const {
    Vec2 c = gameObject()->position();
    Vec2 v = viewSize();
    // An empty view would mean dividing by zero, so every point maps to the centre.
    if (v.x == 0 || v.y == 0) return {0.5f, 0.5f};
    return {(w.x - c.x) / v.x + 0.5f, (w.y - c.y) / v.y + 0.5f};
}

Vec2 Camera::viewportToWorldPoint(Vec2 vp) const {
    Vec2 c = gameObject()->position();
    Vec2 v = viewSize();
    return {c.x + (vp.x - 0.5f) * v.x, c.y + (vp.y - 0.5f) * v.y};
}

Vec2 Camera::worldToScreenPoint(Vec2 w) const {
    Vec2 vp = worldToViewportPoint(w);
    Vec2 s = Input::screenSize();
    // The flip turns y up into y down: with the camera at the origin, size 5 and a 1600x900
    // screen, world (0, 5) is viewport (0.5, 1) and pixel (800, 0).
    return {vp.x * s.x, (1 - vp.y) * s.y};
}

Vec2 Camera::screenToWorldPoint(Vec2 sp) const {
    Vec2 s = Input::screenSize();
    if (s.x <= 0 || s.y <= 0) return gameObject()->position();
    return viewportToWorldPoint({sp.x / s.x, 1 - sp.y / s.y});
}

}  // namespace brunthe
