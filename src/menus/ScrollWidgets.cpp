/*
 * Makes scroll views come to rest at chosen places, in three ways: page by page with fast swipes
 * and arrows, on the button nearest a centre, or at one vertical rest height. Each hooks the
 * view's drag events in start and moves the content in update by a fraction of the remaining way,
 * on real time. The pager glides to a target fixed at the end of a drag or at an arrow press and
 * then stops; the other two work out their target anew each frame and hold back their snapping
 * while a drag is on.
 */
#include "ScrollWidgets.h"

#include <algorithm>
#include <cmath>

#include "Log.h"
#include "MenuParts.h"
#include "Registry.h"
#include "Time.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(ScrollSnapRect);
BRUNTHE_REGISTER_COMPONENT(ScrollRectSnap_CS);
BRUNTHE_REGISTER_COMPONENT(ScrolViewByRask);
BRUNTHE_UI_ACTION(ScrollSnapRect, NextScreen);
BRUNTHE_UI_ACTION(ScrollSnapRect, PreviousScreen);
BRUNTHE_UI_ACTION(ScrollRectSnap_CS, StartDrag);
BRUNTHE_UI_ACTION(ScrollRectSnap_CS, EndDrag);
BRUNTHE_UI_ACTION(ScrolViewByRask, StartDrag);
BRUNTHE_UI_ACTION(ScrolViewByRask, UnDrag);

namespace {
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float lerpf(float a, float b, float t) { return a + (b - a) * t; }
float sqr(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
// UI moves on real time: the menus work while the game is frozen.
float frameTime() { return Time::unscaledDeltaTime(); }

// Drag events of the scroll view on this object (or above it).
ScrollView* viewOf(const Component* c) { return c->getComponentInParent<ScrollView>(); }
}  // namespace

// ---- ScrollSnapRect

void ScrollSnapRect::fields(FieldVisitor& f) {
    f("startingPage", startingPage);
    f("fastSwipeThresholdTime", fastSwipeThresholdTime);
    f("fastSwipeThresholdDistance", fastSwipeThresholdDistance);
    f("decelerationRate", decelerationRate);
    f("prevButton", prevButton);
    f("nextButton", nextButton);
    f("unselectedPage", unselectedPage);
    f("selectedPage", selectedPage);
    f("pageSelectionIcons", pageSelectionIcons);
}

void ScrollSnapRect::start() {
    ScrollView* sv = getComponent<ScrollView>();
    RectTransform* rect = getComponent<RectTransform>();
    if (!sv || !rect || !sv->content) return;
    _scrollRectComponent = Ref<ScrollView>(sv);
    _scrollRectRect = Ref<RectTransform>(rect);
    _container = sv->content;
    GameObject* content = _container->gameObject();
    // Every child of the content counts as a page. Count and positions are taken once here, so
    // pages added later are not known to the snapping.
    _pageCount = static_cast<int>(content->children().size());
    if (sv->horizontal && !sv->vertical) _horizontal = true;
    else if (!sv->horizontal && sv->vertical) _horizontal = false;
    else {
        Log::warning("Confusing setting of horizontal/vertical direction. Default set to horizontal.");
        _horizontal = true;
    }

    Rect r = rect->rect();
    int w = static_cast<int>(_horizontal ? r.width : r.height);
    // A swipe as long as a whole page or longer is not treated as a fast one in OnEndDrag.
    _fastSwipeThresholdMaxLimit = w;
    int size = _pageCount * w;
    _container->sizeDelta = _horizontal ? Vec2{static_cast<float>(size), 0} : Vec2{0, static_cast<float>(size)};
    _container->anchoredPosition =
        _horizontal ? Vec2{static_cast<float>(size / 2), 0} : Vec2{0, static_cast<float>(size / 2)};
    _pagePositions.clear();
    for (int i = 0; i < _pageCount; ++i) {
        RectTransform* child = content->children()[i]->getComponent<RectTransform>();
        // Pages are laid out around the content's middle. Three pages of width 800 give size 2400
        // and places -800, 0 and 800. Vertically the first page is on top: with height 600 the
        // places are 600, 0 and -600.
        float at = _horizontal ? static_cast<float>(i * w + w / 2 - size / 2) : static_cast<float>(size / 2 - w / 2 - i * w);
        Vec2 pos = _horizontal ? Vec2{at, 0} : Vec2{0, at};
        if (child) child->anchoredPosition = pos;
        // To bring a page into view the content moves the opposite way, so the page at -800 needs
        // the content at 800.
        _pagePositions.push_back({-pos.x, -pos.y});
    }
    SetPage(startingPage);
    // Must come before SetPageSelection: it collects the icons and resets the previous index to
    // -1, so the first page is not taken for already marked.
    InitPageSelection();
    SetPageSelection(startingPage);

    if (nextButton) bindCall(nextButton->getComponent<Button>(), gameObject(), "ScrollSnapRect.NextScreen");
    if (prevButton) bindCall(prevButton->getComponent<Button>(), gameObject(), "ScrollSnapRect.PreviousScreen");
    sv->onBeginDrag.push_back([this] { OnBeginDrag(); });
    sv->onDrag.push_back([this] { OnDrag(); });
    sv->onEndDrag.push_back([this] { OnEndDrag(); });
}

// Jumps there at once, while LerpToPage glides. Both clamp the page to the existing ones.
void ScrollSnapRect::SetPage(int page) {
    if (_pageCount == 0 || !_container) return;
    page = std::clamp(page, 0, _pageCount - 1);
    _container->anchoredPosition = _pagePositions[page];
    _currentPage = page;
}

void ScrollSnapRect::LerpToPage(int page) {
    if (_pageCount == 0) return;
    page = std::clamp(page, 0, _pageCount - 1);
    _lerpTo = _pagePositions[page];
    _lerp = true;
    // The target counts as the current page from the start of the glide, so two quick presses of
    // the next arrow on page 0 lead to page 2, and the arrows enable or disable without waiting
    // for the movement.
    _currentPage = page;
}

void ScrollSnapRect::InitPageSelection() {
    // The icons are optional: with either sprite unset they stay off without a warning, while a
    // count that differs from the pages is logged and turns them off.
    _showPageSelection = !unselectedPage.empty() && !selectedPage.empty();
    if (!_showPageSelection) return;
    if (!pageSelectionIcons || static_cast<int>(pageSelectionIcons->children().size()) != _pageCount) {
        Log::warning("Different count of pages and selection icons - will not show page selection");
        _showPageSelection = false;
        return;
    }
    _previousPageSelectionIndex = -1;
    _pageSelectionImages.clear();
    for (int i = 0; i < _pageCount; ++i) {
        Image* img = pageSelectionIcons->children()[i]->getComponent<Image>();
        if (!img) Log::warning("Page selection icon at position " + std::to_string(i) + " is missing Image component");
        // An icon without an image still takes its place in the list, so that index and page
        // number stay equal.
        _pageSelectionImages.emplace_back(img);
    }
}

void ScrollSnapRect::SetPageSelection(int page) {
    // Only the icon left and the icon entered change their sprite, which makes this cheap to call
    // on every drag event and glide frame.
    if (!_showPageSelection || page == _previousPageSelectionIndex) return;
    if (_previousPageSelectionIndex >= 0 && _previousPageSelectionIndex < static_cast<int>(_pageSelectionImages.size()))
        if (Image* img = _pageSelectionImages[_previousPageSelectionIndex].get()) img->sprite = unselectedPage;
    if (page >= 0 && page < static_cast<int>(_pageSelectionImages.size()))
        if (Image* img = _pageSelectionImages[page].get()) img->sprite = selectedPage;
    _previousPageSelectionIndex = page;
}

int ScrollSnapRect::GetNearestPage() const {
    if (!_container || _pagePositions.empty()) return 0;
    Vec2 cur = _container->anchoredPosition;
    int nearest = 0;
    float best = sqr(cur, _pagePositions[0]);
    for (int i = 1; i < static_cast<int>(_pagePositions.size()); ++i) {
        float d = sqr(cur, _pagePositions[i]);
        // The strict comparison keeps the lower page when two are equally near.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void ScrollSnapRect::update() {
    // An arrow with no page beyond it in its direction cannot be pressed.
    auto arrow = [](const Ref<GameObject>& o, bool can) {
        if (Button* b = o ? o->getComponent<Button>() : nullptr) b->interactable = can;
    };
    // The arrows are refreshed before the early return, so they stay right while no glide is
    // running.
    arrow(prevButton, _currentPage > 0);
    arrow(nextButton, _currentPage < _pageCount - 1);
    if (!_lerp || !_container) return;
    // Capped at 1 so that a long frame cannot overshoot: a rate of 10 and a frame of 0.2 s give 2,
    // which becomes 1 and lands on the target.
    float t = std::min(decelerationRate * frameTime(), 1.0f);
    _container->anchoredPosition = lerp(_container->anchoredPosition, _lerpTo, t);
    if (_scrollRectComponent) _scrollRectComponent->stopMovement();  // the view's own inertia would fight the glide
    // Each step covers only a share of what is left, so the glide would creep on without end.
    // Within half a unit (0.25 is its square) it is put on the target and stopped.
    if (sqr(_container->anchoredPosition, _lerpTo) < 0.25f) {
        _container->anchoredPosition = _lerpTo;
        _lerp = false;
        if (_scrollRectComponent) _scrollRectComponent->stopMovement();
    }
    // The marked icon follows the page nearest on screen, not the glide's target, so it passes
    // over the pages in between.
    SetPageSelection(GetNearestPage());
}

void ScrollSnapRect::NextScreen() { LerpToPage(_currentPage + 1); }
void ScrollSnapRect::PreviousScreen() { LerpToPage(_currentPage - 1); }

void ScrollSnapRect::OnBeginDrag() {
    // A new drag takes over from a running glide, which would otherwise keep pulling the content
    // in update. Clearing _dragging makes the first OnDrag record a fresh start.
    _lerp = false;
    _dragging = false;
}

void ScrollSnapRect::OnDrag() {
    if (!_dragging) {
        _dragging = true;
        _timeStamp = static_cast<float>(Time::unscaledTime());
        if (_container) _startPosition = _container->anchoredPosition;
    } else {
        SetPageSelection(GetNearestPage());
    }
}

void ScrollSnapRect::OnEndDrag() {
    if (!_container) return;
    Vec2 cur = _container->anchoredPosition;
    // Positive means towards the next page: content moved left, or up in a vertical view. From x 0
    // to x -150, d is 150.
    float d = _horizontal ? _startPosition.x - cur.x : cur.y - _startPosition.y;
    float took = static_cast<float>(Time::unscaledTime()) - _timeStamp;
    float ad = std::abs(d);
    // A short, quick swipe turns one page even if the content is still nearest the old one; any
    // other drag settles on the nearest page. _dragging is required because without an OnDrag the
    // start time and place belong to an earlier drag.
    if (_dragging && took < fastSwipeThresholdTime && ad > fastSwipeThresholdDistance && ad < _fastSwipeThresholdMaxLimit)
        LerpToPage(d > 0 ? _currentPage + 1 : _currentPage - 1);
    else
        LerpToPage(GetNearestPage());
    _dragging = false;
}

// ---- ScrollRectSnap_CS

void ScrollRectSnap_CS::fields(FieldVisitor& f) {
    f("panel", panel);
    f("bttn", bttn);
    f("center", center);
}

void ScrollRectSnap_CS::start() {
    // update writes one entry per button by index, so bttn must not grow after this.
    distance.assign(bttn.size(), 0.0f);
    if (bttn.size() >= 2 && bttn[0] && bttn[1]) {
        auto* a = bttn[0]->getComponent<RectTransform>();
        auto* b = bttn[1]->getComponent<RectTransform>();
        // The gap between the first two buttons stands for all of them, so the row has to be
        // evenly spaced.
        if (a && b) bttnDistance = static_cast<int>(std::abs(b->anchoredPosition.x - a->anchoredPosition.x));
        Log::info("bttnDistance " + std::to_string(bttnDistance));
    }
    if (ScrollView* sv = viewOf(this)) {
        sv->onBeginDrag.push_back([this] { StartDrag(); });
        sv->onEndDrag.push_back([this] { EndDrag(); });
    }
}

void ScrollRectSnap_CS::update() {
    if (!center || !panel || bttn.empty()) return;
    float cx = center->canvasRect().center().x;
    float best = 0;
    for (size_t i = 0; i < bttn.size(); ++i) {
        auto* rt = bttn[i] ? bttn[i]->getComponent<RectTransform>() : nullptr;
        // A missing button gets a huge distance and so loses to any real one. The factor of 100
        // does not change which is nearest.
        distance[i] = rt ? std::abs(cx - rt->canvasRect().center().x) * 100.0f : 1e30f;
        // With <=, the later of two equally near buttons wins.
        if (i == 0 || distance[i] <= best) {
            best = distance[i];
            minButtonNum = static_cast<int>(i);
        }
    }
    if (!dragging) {
        Vec2 p = panel->anchoredPosition;
        // With a spacing of 300, button 2 pulls the panel to x -600. This expects button 0 to be
        // centred when the panel is at x 0. The nearest button is also tracked during a drag, so
        // the pull starts in the first frame after release.
        p.x = lerpf(p.x, -static_cast<float>(minButtonNum * bttnDistance), frameTime() * 10.0f);
        panel->anchoredPosition = p;
    }
}

// ---- ScrolViewByRask

void ScrolViewByRask::fields(FieldVisitor& f) {
    f("rectContainer", rectContainer);
    f("maxY", maxY);
    f("minY", minY);
    f("distance", distance);
}

void ScrolViewByRask::start() {
    if (ScrollView* sv = viewOf(this)) {
        sv->onBeginDrag.push_back([this] { StartDrag(); });
        sv->onEndDrag.push_back([this] { UnDrag(); });
    }
}

void ScrolViewByRask::update() {
    if (!rectContainer || distance.empty()) return;
    Vec2 p = rectContainer->anchoredPosition;
    float r = distance[0];
    float k = frameTime() * 20.0f;
    // Near the rest height the content eases to it unless dragged; farther away it stays where it
    // is left, except past a limit. With rest 0 and maxY 500, a y of 200 returns to 0, 300 stays
    // and 600 is pulled back, even during a drag.
    if (std::abs(p.y - r) <= 240.0f) {
        if (!dragging) p.y = lerpf(p.y, r, k);
    } else if (p.y < minY) {
        // Aims one unit inside the limit: easing towards the limit itself would only creep up to
        // it, and this branch would keep running.
        p.y = lerpf(p.y, minY + 1, k);
    } else if (p.y > maxY) {
        p.y = lerpf(p.y, maxY - 1, k);
    }
    rectContainer->anchoredPosition = p;
}

}  // namespace brunthe
