#pragma once
// Pushes its body away from any object with the chosen tag that touches it.
#include <string>

#include "Math.h"
#include "Object.h"
#include "Ref.h"

namespace brunthe {

class Rigidbody2D;

class BodyScript : public Component {
    BRUNTHE_COMPONENT(BodyScript)
public:
    Ref<Rigidbody2D> rg2d;
    std::string nameTag;  // tag of the objects that push this body
    float power = 0;

    void fields(FieldVisitor& f) override;
    void start() override;
    void onCollisionEnter(const Collision2D& c) override;
    void add_Force(Vec2 direction, float ratio);
};

}  // namespace brunthe
