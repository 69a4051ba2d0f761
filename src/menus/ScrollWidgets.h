/*
 * Declares three components that share one pattern: start() hooks into a ScrollView's drag events,
 * and update() moves the content towards its resting place.
 */
#pragma once
// Scroll widgets of the menus: a paged list that snaps to whole pages, a list
// that centres the nearest button, and a vertical list with a rubber rest.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class ScrollView;
class RectTransform;
class Image;
class Button;

class ScrollSnapRect : public Component {
    BRUNTHE_COMPONENT(ScrollSnapRect)
public:
    int startingPage = 0;
    // In seconds of real time. A drag shorter than this but longer than fastSwipeThresholdDistance
    // turns one page, even if the old page is still the nearest.
    float fastSwipeThresholdTime = 0.3f;
    int fastSwipeThresholdDistance = 100;
    // Share of the remaining way covered per second, so a higher value makes a quicker glide.
    float decelerationRate = 10.0f;
    Ref<GameObject> prevButton, nextButton;
    std::string unselectedPage, selectedPage;  // sprites of the page dots
    Ref<GameObject> pageSelectionIcons;

    int _fastSwipeThresholdMaxLimit = 0;
    Ref<ScrollView> _scrollRectComponent;
    Ref<RectTransform> _scrollRectRect;
    Ref<RectTransform> _container;
    bool _horizontal = true;
    int _pageCount = 0;
    // The page being headed for; during a glide it can differ from the page in view.
    int _currentPage = 0;
    bool _lerp = false;
    Vec2 _lerpTo;
    // Positions of the container, not of the pages: entry i is where the container must be to show
    // page i.
    std::vector<Vec2> _pagePositions;
    bool _dragging = false;
    float _timeStamp = 0;
    Vec2 _startPosition;
    bool _showPageSelection = false;
    // -1 while no dot has been lit yet.
    int _previousPageSelectionIndex = -1;
    std::vector<Ref<Image>> _pageSelectionImages;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    void NextScreen();
    void PreviousScreen();
    void OnBeginDrag();
    void OnDrag();
    void OnEndDrag();
    int GetNearestPage() const;

private:
    void SetPage(int page);
    void LerpToPage(int page);
    void SetPageSelection(int page);
    void InitPageSelection();
};

class ScrollRectSnap_CS : public Component {
    BRUNTHE_COMPONENT(ScrollRectSnap_CS)
public:
    Ref<RectTransform> panel;
    std::vector<Ref<Button>> bttn;
    Ref<RectTransform> center;
    // One entry per button, refreshed in update(); scaled by 100, so not in canvas units.
    std::vector<float> distance;
    bool dragging = false;
    int bttnDistance = 0;
    // Index of the button nearest to center; it keeps being updated during a drag, so the snap
    // starts from the right button on release.
    int minButtonNum = 0;

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;
    void StartDrag() { dragging = true; }
    void EndDrag() { dragging = false; }
};

class ScrolViewByRask : public Component {
    BRUNTHE_COMPONENT(ScrolViewByRask)
public:
    Ref<RectTransform> rectContainer;
    bool dragging = false;
    float maxY = 0, minY = 0;
    std::vector<float> distance = std::vector<float>(1, 0.0f);  // entry 0: the rest position

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;
    void StartDrag() { dragging = true; }
    void UnDrag() { dragging = false; }
};

}  // namespace brunthe
