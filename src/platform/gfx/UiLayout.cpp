// The UI tree's layout (see UiLayout.h).

#include <algorithm>
#include <functional>

#include "UiLayout.h"
#include "Engine.h"

namespace brunthe {

// ---------------------------------------------------------------- layout

namespace ui {

// Works out where UI objects lie and how they look, by passing a Node down the tree. rootNode
// starts one from the canvas size, and childNode copies the parent's node and adds the child's
// rect, alpha, input flags, map and clip. Rects stay unscaled while scale and animation gather in
// the map. walk visits a whole canvas this way, and nodeOf follows the single path to one object,
// so both build on the same steps. rootCanvases gives the canvases in drawing order.
bool intersect(const Rect& a, const Rect& b, Rect& out) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // out may be the same object as a or b, as in childNode, so it is written after all edges are
    // read. Rects that miss each other or just touch give a zero width or height and return false.
    out = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    return x1 > x0 && y1 > y0;
}

namespace {
void applyModifiers(GameObject* obj, Node& n, Vec2 pivotPoint) {
    Vec2 scale = obj->localScale();
    Vec2 offset{};
    if (auto* g = obj->getComponent<CanvasGroup>()) {
        n.alpha *= g->alpha;
        // The flags are only ever cleared here, so a child cannot switch back on what an
        // ancestor's group turned off.
        if (!g->interactable) n.interactable = false;
        if (!g->blocksRaycasts) n.blocksRaycasts = false;
    }
    if (auto* a = obj->getComponent<PanelAnimator>()) {
        n.alpha *= a->alpha();
        Vec2 s = a->scale();
        scale = {scale.x * s.x, scale.y * s.y};
        offset = offset + a->offset();
    }
    if (auto* t = obj->getComponent<AlphaTween>()) n.alpha *= std::clamp(t->value(), 0.0f, 1.0f);
    if (!(scale == Vec2{1, 1}) || !(offset == Vec2{})) {
        // The shift keeps the pivot in place while scaling: with the pivot at 100 and scale 0.5 it
        // is 100 - 50 = 50, and 100 * 0.5 + 50 is 100 again. The animation offset is added on top.
        Map local{scale, pivotPoint - Vec2{pivotPoint.x * scale.x, pivotPoint.y * scale.y} + offset};
        n.map = n.map.then(local);
    }
}
}  // namespace

Node rootNode(Canvas* canvas) {
    Node n;
    n.object = canvas->gameObject();
    Vec2 size = canvas->size();
    n.rect = {0, 0, size.x, size.y};
    // The root's own scale is the screen's (or the world placement's): only
    // alpha and animation apply, about the centre.
    if (auto* g = n.object->getComponent<CanvasGroup>()) {
        n.alpha *= g->alpha;
        if (!g->interactable) n.interactable = false;
        if (!g->blocksRaycasts) n.blocksRaycasts = false;
    }
    Vec2 c = n.rect.center();
    Vec2 scale{1, 1}, offset{};
    if (auto* a = n.object->getComponent<PanelAnimator>()) {
        n.alpha *= a->alpha();
        scale = a->scale();
        offset = a->offset();
    }
    if (auto* t = n.object->getComponent<AlphaTween>()) n.alpha *= std::clamp(t->value(), 0.0f, 1.0f);
    n.map = Map{scale, c - Vec2{c.x * scale.x, c.y * scale.y} + offset};
    return n;
}

Node childNode(const Node& parent, GameObject* child) {
    // Starting from a copy hands down alpha, flags, map and clip. A child without a RectTransform
    // also keeps the parent's rect and scales about its centre.
    Node n = parent;
    n.object = child;
    Vec2 pivotPoint = parent.rect.center();
    if (auto* rt = child->getComponent<RectTransform>()) {
        const Rect& pr = parent.rect;
        Vec2 aMin{pr.x + rt->anchorMin.x * pr.width, pr.y + rt->anchorMin.y * pr.height};
        Vec2 aMax{pr.x + rt->anchorMax.x * pr.width, pr.y + rt->anchorMax.y * pr.height};
        // sizeDelta is added to the span between the anchors. In a parent 200 wide at x = 0,
        // anchors 0.25 and 0.75 span 50 to 150; a sizeDelta of -20 makes the width 80, and with
        // pivot 0.5 and anchoredPosition 5 the pivot is at 105 and the rect starts at 65.
        Vec2 size = (aMax - aMin) + rt->sizeDelta;
        pivotPoint = Vec2{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y} +
                     rt->anchoredPosition;
        n.rect = {pivotPoint.x - size.x * rt->pivot.x, pivotPoint.y - size.y * rt->pivot.y, size.x, size.y};
    }
    applyModifiers(child, n, pivotPoint);
    if (auto* sv = child->getComponent<ScrollView>(); sv && sv->mask) {
        Rect r = n.canvasRect();
        // Nested masks can only narrow the clip. The result is ignored because an empty overlap
        // leaves a zero-sized clip, which still has to count as one.
        if (n.hasClip) intersect(n.clip, r, n.clip);
        else n.clip = r;
        n.hasClip = true;
    }
    return n;
}

bool nodeOf(const GameObject* obj, Node& out, Canvas** canvasOut) {
    std::vector<GameObject*> chain;
    for (GameObject* o = const_cast<GameObject*>(obj); o; o = o->parent()) chain.push_back(o);
    // The outermost canvas is the root.
    int rootIdx = -1;
    // chain runs from the object up to the top, so searching from the back finds the outermost
    // canvas; inner canvases are laid out as ordinary children.
    for (int i = static_cast<int>(chain.size()) - 1; i >= 0; --i)
        if (chain[i]->getComponent<Canvas>()) {
            rootIdx = i;
            break;
        }
    // Without a canvas above it the object has no layout, and out is left untouched.
    if (rootIdx < 0) return false;
    Canvas* canvas = chain[rootIdx]->getComponent<Canvas>();
    Node n = rootNode(canvas);
    // rootNode leaves out the scroll mask, so nodeOf and walk both add it, as childNode does for
    // deeper nodes.
    if (auto* sv = chain[rootIdx]->getComponent<ScrollView>(); sv && sv->mask) {
        n.clip = n.canvasRect();
        n.hasClip = true;
    }
    for (int i = rootIdx - 1; i >= 0; --i) n = childNode(n, chain[i]);
    out = n;
    if (canvasOut) *canvasOut = canvas;
    return true;
}

std::vector<Canvas*> rootCanvases() {
    std::vector<Canvas*> out;
    Engine* e = Engine::get();
    if (!e) return out;
    for (auto* c : e->findObjectsOfType<Canvas>(false))
        if (c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
    // World-space canvases draw with the world, before the screen ones.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        bool wa = a->renderMode == Canvas::RenderMode::WorldSpace, wb = b->renderMode == Canvas::RenderMode::WorldSpace;
        if (wa != wb) return wa;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

namespace {
void walkNode(const Node& n, const std::function<bool(const Node&)>& visit) {
    // Returning false skips this node's subtree, but its siblings are still visited. Parents come
    // before their children.
    if (!visit(n)) return;
    // Copy: a visitor may not change the tree, but be safe against reentrancy.
    auto kids = n.object->children();
    for (GameObject* ch : kids) {
        if (!ch->activeSelf() || ch->destroyed()) continue;
        walkNode(childNode(n, ch), visit);
    }
}
}  // namespace

void walk(Canvas* canvas, const std::function<bool(const Node&)>& visit) {
    Node n = rootNode(canvas);
    if (auto* sv = canvas->gameObject()->getComponent<ScrollView>(); sv && sv->mask) {
        n.clip = n.canvasRect();
        n.hasClip = true;
    }
    walkNode(n, visit);
}

}  // namespace ui

}  // namespace brunthe
