#pragma once
// A menu transition: the camera flies towards one of two points by at most
// `duration` world units per rendered frame, then jumps back to `From`.
#include <vector>

#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Camera;

class EffectFadeCamera : public Component {
    BRUNTHE_COMPONENT(EffectFadeCamera)
public:
    static inline Ref<EffectFadeCamera> Instance;  // the newest

    struct Point {
        Vec2 position;
        void fields(FieldVisitor& f) { f("position", position); }
    };
    Ref<Camera> camMain;
    Vec2 From;
    std::vector<Point> To = std::vector<Point>(2);
    float duration = 0.5f;  // largest move per frame, world units
    bool playEffect = false;
    Vec2 target;

    void fields(FieldVisitor& f) override;
    void awake() override { Instance = this; }
    void start() override;
    void update() override;
    void PlayEffect(int index);  // fly to point `index`, then jump back
};

}  // namespace brunthe
