#pragma once
// The orthographic world camera. Its object's position is the centre of the view;
// orthographicSize is half the view's height in world units; the width follows
// the screen's aspect ratio.
//
// Coordinates:
//   viewport: 0..1 from the bottom-left corner of the screen (y up);
//   screen:   pixels from the top-left corner (y down), as Input::pointerPosition.
#include "Math.h"
#include "Object.h"

namespace brunthe {

class Camera : public Component {
    BRUNTHE_COMPONENT(Camera)
public:
    float orthographicSize = 5;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    // Among several enabled cameras the highest depth draws last (on top).
    float depth = 0;
    // A drawing-only shift of the view in world units (a screen shake): what is
    // drawn moves by it, while the camera's position, size and every conversion
    // below stay as they are.
    Vec2 drawShift{0, 0};

    void fields(FieldVisitor& f) override;

    // The main camera: the first active, enabled camera on an object tagged
    // "MainCamera", else the first active enabled camera; nullptr when none.
    static Camera* main();

    Vec2 worldToViewportPoint(Vec2 world) const;
    Vec2 viewportToWorldPoint(Vec2 viewport) const;
    Vec2 worldToScreenPoint(Vec2 world) const;
    Vec2 screenToWorldPoint(Vec2 screen) const;
    // Where a world point is drawn: worldToScreenPoint with drawShift applied.
    Vec2 worldToDrawPoint(Vec2 world) const { return worldToScreenPoint(world - drawShift); }
    float aspect() const;        // width / height of the screen
    Vec2 viewSize() const;       // width and height of the view in world units
    float pixelsPerUnit() const;  // screen pixels per world unit
};

}  // namespace brunthe
