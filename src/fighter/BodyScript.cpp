/*
 * Turns a collision with an object tagged nameTag into one force on this body, whose size is power
 * times ratio whatever the distance, because the direction is normalised first.
 */
#include "BodyScript.h"

#include "Physics.h"
#include "Registry.h"

namespace brunthe {

void BodyScript::fields(FieldVisitor& f) {
    f("nameTag", nameTag);
    f("power", power);
}

void BodyScript::start() { rg2d = getComponent<Rigidbody2D>(); }

void BodyScript::onCollisionEnter(const Collision2D& c) {
    if (!c.gameObject || c.gameObject->tag != nameTag || c.contacts.empty()) return;
    add_Force(c.gameObject->position() - c.contacts.front().point, 1.0f);
}

void BodyScript::add_Force(Vec2 direction, float ratio) {
    if (rg2d) rg2d->addForce(direction.normalized() * power * ratio);
}

BRUNTHE_REGISTER_COMPONENT(BodyScript);

}  // namespace brunthe
