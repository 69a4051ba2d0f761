/*
 * Pushes a fighter's legs apart when their two force points come closer than minRange.
 * SetOnStart() has to run before any push, since the pose at that moment becomes the reference: it
 * places the two markers pushApart() measures against. update() checks the distance only while
 * checking is set and the swapMain part is enabled.
 */
#include "FixLegContact.h"

#include "Engine.h"
#include "Registry.h"
#include "SwapColorOnHit.h"

namespace brunthe {

void FixLegContact::fields(FieldVisitor& f) {
    f("swapMain", swapMain);
    f("swapDual", swapDual);
    f("pointMain", pointMain);
    f("pointDual", pointDual);
    f("minRange", minRange);
}

void FixLegContact::awake() { pref = "PosFixLeg"; }

namespace {

// Gives null when the part, its parent, the named child or that child's component is missing;
// pushApart() then leaves that leg piece out.
SwapColorOnHit* siblingPart(SwapColorOnHit* part, const char* name) {
    if (!part) return nullptr;
    GameObject* parent = part->gameObject()->parent();
    GameObject* sib = parent ? parent->childNamed(name) : nullptr;
    return sib ? sib->getComponent<SwapColorOnHit>() : nullptr;
}

}  // namespace

void FixLegContact::SetOnStart() {
    Engine* e = Engine::get();
    // Each marker keeps, in its own leg's frame, where the other leg's force point stood.
    if (e && pointMain && pointDual) {
        if (GameObject* m = e->instantiate(pref, pointDual->position())) {
            m->name = "PosFixLeg";
            m->setParent(pointMain.get(), true);
            transMainDirec = m;
        }
        if (GameObject* d = e->instantiate(pref, pointMain->position())) {
            d->name = "PosFixLegDual";
            d->setParent(pointDual.get(), true);
            transDualDirec = d;
        }
    }
    swapMain_2 = siblingPart(swapMain.get(), "3Quad_Leg_Left (1)");
    swapDual_2 = siblingPart(swapDual.get(), "3Quad_Leg_Right (1)");
}

void FixLegContact::update() {
    if (!checking || !swapMain || !swapMain->enabled() || !pointMain || !pointDual) return;
    distance = Vec2::distance(pointMain->position(), pointDual->position());
    if (distance < minRange) pushApart();
}

void FixLegContact::pushApart() {
    if (ignore || !transMainDirec || !transDualDirec) return;
    // Each vector runs from a leg's force point to where the other leg's point stood at set-up, so
    // its negative drives the leg outwards: a point at (0, 0) with its marker at (1, 0) is pushed
    // along (-1, 0).
    Vec2 a = transMainDirec->position() - pointMain->position();
    Vec2 b = transDualDirec->position() - pointDual->position();
    if (swapMain) swapMain->add_froce_fixStay(-a, 1.0f);
    if (swapMain_2) swapMain_2->add_froce_fixStay(-a, 0.6f);
    if (swapDual) swapDual->add_froce_fixStay(-b, 1.0f);
    if (swapDual_2) swapDual_2->add_froce_fixStay(-b, 0.6f);
    // Blocks further pushes for half a second of real time; otherwise update() would push again on
    // each frame the legs stay close.
    ignore = true;
    startSequence(ignoreSeq());
}

Seq FixLegContact::ignoreSeq() {
    co_await WaitRealtime{0.5f};
    ignore = false;
}

BRUNTHE_REGISTER_COMPONENT(FixLegContact);

}  // namespace brunthe
