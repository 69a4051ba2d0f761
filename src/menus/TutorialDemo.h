#pragma once
// A looping picture on a tutorial page, drawn with plain UI images: the floating
// stick steering a fighter, a blow landing slowly and then fast, a fighter
// crossing the dashed midline and turning over as its gravity flips.
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Image;
class RectTransform;

class TutorialDemo : public Component {
    BRUNTHE_COMPONENT(TutorialDemo)
public:
    enum class Demo { Joystick, Blow, Midline };
    Demo demo = Demo::Joystick;
    float period = 5;  // seconds of real time for one loop

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    // Lays the picture out as it stands `seconds` into its loop.
    void pose(float seconds);
    float seconds() const { return time_; }
    // The picture's width in its own units: 400, or more in a wider rectangle.
    float width() const { return width_; }

    // Drawing primitives, in the picture's own units (a box 250 high and at least
    // 400 wide, origin at its centre, y up, fitted into the object's rectangle). Each call takes the
    // next image of the picture; pieces left over after a pose are hidden.
    void piece(const char* sprite, Vec2 centre, Vec2 size, float rotation, Color color);
    void segment(Vec2 a, Vec2 b, float width, Color color);
    void disc(Vec2 centre, float diameter, Color color, const char* sprite = "circle");

private:
    struct Piece {
        Ref<RectTransform> rect;
        Ref<Image> image;
    };
    void joystick(float t);
    void blow(float t);
    void midline(float t);

    std::vector<Piece> pieces_;
    size_t used_ = 0;
    float time_ = 0;
    float unit_ = 1;    // canvas units per picture unit
    float width_ = 400;
    Vec2 shake_;        // picture units every piece is moved by
};

}  // namespace brunthe
