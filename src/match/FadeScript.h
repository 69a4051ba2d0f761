#pragma once
// The full-screen fade over a scene: fades in from opaque and out to opaque on
// real time, blocking input while it runs.
#include <cstdint>

#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Image;

class FadeScript : public Component {
    BRUNTHE_COMPONENT(FadeScript)
public:
    Ref<Image> img;
    Ref<GameObject> blockClick;
    float timer = 0;
    float timerII = 0;
    float timeMax = 0;
    bool isLoadIn = false;
    bool isLoadOut = false;
    Color colorNormal{0, 0, 0, 1};
    Color colorTemp{0, 0, 0, 1};

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;

    void loadIn(float duration);
    void loadOut(float duration);
    void setAlpha(int value);  // 0..255
    void offblock();
};

}  // namespace brunthe
