#pragma once
// Layout of the UI tree, shared by drawing, hit testing and RectTransform's
// queries. Internal to the drawing system.
#include <functional>
#include <vector>

#include "Ui.h"

namespace brunthe::ui {

// p -> o + s * p (a scale and a shift; UI has no rotation).
struct Map {
    Vec2 s{1, 1}, o{0, 0};
    Vec2 apply(Vec2 p) const { return {o.x + s.x * p.x, o.y + s.y * p.y}; }
    Rect apply(const Rect& r) const {
        Vec2 a = apply(r.min()), b = apply(r.max());
        Rect out{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
        return out;
    }
    Vec2 inverse(Vec2 p) const {
        return {s.x != 0 ? (p.x - o.x) / s.x : 0, s.y != 0 ? (p.y - o.y) / s.y : 0};
    }
    // this after inner
    Map then(const Map& inner) const { return {{s.x * inner.s.x, s.y * inner.s.y}, apply(inner.o)}; }
};

// One object's place in its canvas.
struct Node {
    GameObject* object = nullptr;
    Rect rect;          // in local units (the coordinates its children lay out in)
    Map map;            // local units -> root canvas units
    float alpha = 1;    // canvas groups, animations and tweens so far
    bool interactable = true;
    bool blocksRaycasts = true;
    bool hasClip = false;
    Rect clip;          // canvas units; drawing and hits are limited to it
    Rect canvasRect() const { return map.apply(rect); }
};

// The node of a root canvas object.
Node rootNode(Canvas* canvas);
// The node of a child under its parent's node.
Node childNode(const Node& parent, GameObject* child);
// The node of any object below a root canvas (false when it has none).
bool nodeOf(const GameObject* obj, Node& out, Canvas** canvas = nullptr);

// Root canvases of the running scene, in drawing order (bottom first).
std::vector<Canvas*> rootCanvases();

// Visits the active subtree of a canvas depth-first in drawing order. The visitor
// returns false to skip an object's children.
void walk(Canvas* canvas, const std::function<bool(const Node&)>& visit);

bool intersect(const Rect& a, const Rect& b, Rect& out);

}  // namespace brunthe::ui
