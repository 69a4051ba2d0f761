// Scroll views: dragging, inertia and the elastic or clamped edges.

#include <algorithm>
#include <cmath>

#include "Ui.h"
#include "Registry.h"
#include "Time.h"
#include "UiLayout.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ScrollView);

namespace {

constexpr const char* kMovementTypes[] = {"Unrestricted", "Elastic", "Clamped"};

}  // namespace

// ---------------------------------------------------------------- ScrollView

void ScrollView::fields(FieldVisitor& f) {
    f.field("content", content);
    f.field("horizontal", horizontal);
    f.field("vertical", vertical);
    f.field("movementType", movementType, kMovementTypes);
    f.field("elasticity", elasticity);
    f.field("inertia", inertia);
    f.field("decelerationRate", decelerationRate);
    f.field("mask", mask);
    f.list("onBeginDrag", onBeginDragCalls);
    f.list("onDrag", onDragCalls);
    f.list("onEndDrag", onEndDragCalls);
}

// How far the content must move back to cover the viewport (0 when it does).
Vec2 ScrollView::boundsOffset(Vec2 contentPos) const {
    RectTransform* c = content.get();
    ui::Node vn;
    if (!c || !ui::nodeOf(gameObject(), vn)) return {};
    // The content is moved to the asked position just long enough to lay it out there, and put
    // back before the result is looked at, so the caller sees no change.
    Vec2 saved = c->anchoredPosition;
    c->anchoredPosition = contentPos;
    ui::Node cn;
    bool ok = ui::nodeOf(c->gameObject(), cn);
    c->anchoredPosition = saved;
    if (!ok) return {};
    // Both rectangles in the viewport's local units (the content's parent is
    // normally the viewport or a child of it without its own scale).
    Rect v = vn.canvasRect(), r = cn.canvasRect();
    float sx = vn.map.s.x != 0 ? vn.map.s.x : 1, sy = vn.map.s.y != 0 ? vn.map.s.y : 1;
    Vec2 off;
    // For a viewport from 0 to 100, content from 20 to 220 gives -20 and content from -150 to 50
    // gives 50; content from -30 to 170 covers it and gives 0.
    auto axis = [](float vmin, float vmax, float cmin, float cmax) {
        float vsize = vmax - vmin, csize = cmax - cmin;
        if (csize <= vsize) {
            // Smaller content rests at the viewport's start edge (left / top).
            return 0.0f;
        }
        if (cmin > vmin) return vmin - cmin;
        if (cmax < vmax) return vmax - cmax;
        return 0.0f;
    };
    if (horizontal) {
        float vs = v.width, cs = r.width;
        if (cs <= vs) off.x = v.x - r.x;
        else off.x = axis(v.x, v.x + v.width, r.x, r.x + r.width);
    }
    if (vertical) {
        float vs = v.height, cs = r.height;
        // Here y grows upwards, so the tops are lined up: a viewport from 0 to 100 and content
        // from 10 to 50 give 50.
        if (cs <= vs) off.y = (v.y + v.height) - (r.y + r.height);
        else off.y = axis(v.y, v.y + v.height, r.y, r.y + r.height);
    }
    return {off.x / sx, off.y / sy};
}

// Keeps the pointer and content positions at the start. drag() measures from these, not from its
// last call, so what the edges hold back does not add up over the drag.
void ScrollView::beginDrag(Vec2 p) {
    dragging_ = true;
    velocity = {};
    dragStartPointer_ = lastPointer_ = p;
    lastDragTime_ = Time::unscaledTime();
    if (auto* c = content.get()) dragStartContent_ = c->anchoredPosition;
    // The loop runs over a copy, so a callback may change the list meanwhile.
    auto h = onBeginDrag;
    for (auto& f : h)
        if (f) f();
    UiCall::invokeAll(onBeginDragCalls);
}

void ScrollView::drag(Vec2 p) {
    RectTransform* c = content.get();
    if (c) {
        ui::Node vn;
        float sx = 1, sy = 1;
        if (ui::nodeOf(gameObject(), vn)) {
            sx = vn.map.s.x != 0 ? vn.map.s.x : 1;
            sy = vn.map.s.y != 0 ? vn.map.s.y : 1;
        }
        Vec2 d = p - dragStartPointer_;
        // A pointer that moved 30 canvas units under a scale of 2 moves the content by 15.
        Vec2 pos = dragStartContent_ + Vec2{horizontal ? d.x / sx : 0, vertical ? d.y / sy : 0};
        Vec2 before = c->anchoredPosition;
        if (movementType != MovementType::Unrestricted) {
            Vec2 off = boundsOffset(pos);
            if (movementType == MovementType::Clamped) pos = pos + off;
            else {
                // Rubber band: the farther out, the less it follows.
                auto rubber = [](float over, float view) {
                    if (view <= 0) return 0.0f;
                    // The result grows with the overshoot but stays below view: with a view of
                    // 100, an overshoot of 100 gives 100 * (1 - 1 / 1.55), about 35.
                    return (1 - 1 / (std::abs(over) * 0.55f / view + 1)) * view * (over < 0 ? -1.0f : 1.0f);
                };
                ui::Node vn2;
                Vec2 vs{100, 100};
                if (ui::nodeOf(gameObject(), vn2)) vs = vn2.rect.size();
                // Adding off brings the content to the edge; taking the rubber part away lets it
                // stand that much beyond it.
                if (off.x != 0) pos.x = pos.x + off.x - rubber(off.x, vs.x);
                if (off.y != 0) pos.y = pos.y + off.y - rubber(off.y, vs.y);
            }
        }
        c->anchoredPosition = pos;
        double now = Time::unscaledTime();
        float dt = static_cast<float>(now - lastDragTime_);
        // Calls within the same instant are left out, as they would divide by zero. The newest
        // movement weighs most: from rest, 10 units in 0.02 s are 500 a second, and the velocity
        // becomes 400.
        if (dt > 1e-4f) {
            Vec2 v = (pos - before) / dt;
            velocity = velocity * 0.2f + v * 0.8f;
            lastDragTime_ = now;
        }
    }
    bool moved = !(p == lastPointer_);
    lastPointer_ = p;
    if (!moved) return;
    auto h = onDrag;
    for (auto& f : h)
        if (f) f();
    UiCall::invokeAll(onDragCalls);
}

void ScrollView::endDrag() {
    dragging_ = false;
    // With inertia the velocity is kept, and update() carries the content on from it.
    if (!inertia) velocity = {};
    auto h = onEndDrag;
    for (auto& f : h)
        if (f) f();
    UiCall::invokeAll(onEndDragCalls);
}

void ScrollView::update() {
    RectTransform* c = content.get();
    if (!c || dragging_) return;
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    Vec2 pos = c->anchoredPosition;
    Vec2 off = movementType == MovementType::Unrestricted ? Vec2{} : boundsOffset(pos);
    for (int axis = 0; axis < 2; ++axis) {
        float& v = axis == 0 ? velocity.x : velocity.y;
        float& p = axis == 0 ? pos.x : pos.y;
        float o = axis == 0 ? off.x : off.y;
        bool on = axis == 0 ? horizontal : vertical;
        if (!on) {
            v = 0;
            continue;
        }
        if (movementType == MovementType::Elastic && o != 0) {
            // Spring back over about `elasticity` seconds.
            float k = std::min(1.0f, dt / std::max(elasticity, 1e-3f));
            p += o * k;
            v = 0;
        } else if (inertia) {
            // The power makes the slowdown independent of the frame rate: with a rate of 0.25,
            // half a second halves the speed, in however many steps.
            v *= std::pow(decelerationRate, dt);
            if (std::abs(v) < 1) v = 0;
            p += v * dt;
        } else {
            v = 0;
        }
    }
    // Inertia may have carried the content past the edge in this step, so the offset is worked out
    // again for the new position.
    if (movementType == MovementType::Clamped) pos = pos + boundsOffset(pos);
    c->anchoredPosition = pos;
}

}  // namespace brunthe
