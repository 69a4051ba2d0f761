/*
 * Drives one body part of a ragdoll fighter, turning its collisions into pushes, damage, effects
 * and events, and making attacking parts lunge at targets inside their trigger. awake settles the
 * part's side, tags, strengths and joints from the template and from components above it; start
 * then pairs colliders and paints the part. A new collision goes through runRules, which tries the
 * rules in a fixed order until one settles the contact. Pushes go both to the whole fighter
 * through MovementScript and to this part's own body, while damage goes to the HealthScript found
 * above the part. Short-lived flags, cleared by timed sequences, keep one blow from counting
 * several times.
 */
#include "SwapColorOnHit.h"

#include <utility>

#include "AccessOptions.h"
#include "BadLogic.h"
#include "Content.h"
#include "Engine.h"
#include "Events.h"
#include "FighterPorts.h"
#include "FixLegContact.h"
#include "HealthScript.h"
#include "Log.h"
#include "MovementScript.h"
#include "Physics.h"
#include "Registry.h"
#include "SetupScript.h"
#include "Tags.h"
#include "Time.h"
#include "TypeAttack.h"
#include "Vibration.h"

namespace brunthe {

namespace {

// Compared with the template's side name; any other name, an empty one included, makes the part an
// enemy's.
const char* const kPlayerSide = "Player";

// Effects are optional: without a port the rules run the same and only the picture is missing.
void playCircle(Vec2 p) {
    if (auto* fx = port<HitEffectsPort>()) fx->hitCircle(p);
}
void playSmoke(Vec2 p) {
    if (auto* fx = port<HitEffectsPort>()) fx->hitSmoke(p);
}

// Empty for a null object or one without a TypeAttack; emitDamage then leaves the kind out of its
// event.
std::string kindOf(GameObject* o) {
    if (!o) return {};
    auto* t = o->getComponent<TypeAttack>();
    return t ? t->name() : std::string();
}

// What a part of the given name gets at creation beyond its template: these
// names are the contract with the fighter templates.
struct PartTuning {
    const char* name;
    float frequency;                          // of the part's fixed joint
    const char* displayTag = nullptr;         // the word shown when the part is hurt
    const char* fixCollider = nullptr;        // resource of the fix collider made for the part
    const char* fixSibling = nullptr;         // the sibling that fix collider passes through
    // Unused entries stay null, and awake skips them.
    const char* passesThrough[2] = {};        // siblings the part's own box passes through
    bool legContact = false;                  // the left leg, paired with the right one
    const char* upperLeg = nullptr;           // a lower leg: the piece its hinge holds to
    float hingeMin = 0, hingeMax = 0;         // degrees
};

// Names are compared character by character, spaces included: "1Quad_Nect " ends in one. The lower
// legs have mirrored hinge limits, -10 to 43 on the left and -43 to 10 on the right.
constexpr PartTuning kPartTunings[] = {
    {.name = "2Quad_Hand_Left (1)", .frequency = 9, .displayTag = tags::kHand},
    {.name = "2Quad_Hand_Right(1)", .frequency = 9, .displayTag = tags::kHand},
    {.name = "2Quad_Hand_Left",
     .frequency = 4,
     .fixCollider = "Fixleg/BoxCollider_HandLeft",
     .fixSibling = "2Quad_Hand_Left (1)"},
    {.name = "2Quad_Hand_Right",
     .frequency = 4,
     .fixCollider = "Fixleg/BoxCollider_HandRight",
     .fixSibling = "2Quad_Hand_Right(1)"},
    {.name = "3Quad_Leg_Right",
     .frequency = 8,
     .fixCollider = "Fixleg/BoxCollider",
     .fixSibling = "3Quad_Leg_Right (1)",
     .passesThrough = {"1Quad_Nect (1)_2_bot", "3Quad_Leg_Right (1)"}},
    {.name = "3Quad_Leg_Left",
     .frequency = 8,
     .fixCollider = "Fixleg/BoxCollider",
     .fixSibling = "3Quad_Leg_Left (1)",
     .passesThrough = {"1Quad_Nect (1)_2_bot", "3Quad_Leg_Left (1)"},
     .legContact = true},
    {.name = "1Quad_Nect (1)_2_bot", .frequency = 9},
    {.name = "2Quad_NECT (2)_1_top",
     .frequency = 9,
     .fixCollider = "Fixleg/BoxCollider_Body",
     .fixSibling = "1Quad_Nect (1)_2_bot"},
    {.name = "1Quad_Nect ", .frequency = 18},
    {.name = "3Quad_Leg_Left (1)", .frequency = 6, .upperLeg = "3Quad_Leg_Left", .hingeMin = -10, .hingeMax = 43},
    {.name = "3Quad_Leg_Right (1)", .frequency = 6, .upperLeg = "3Quad_Leg_Right", .hingeMin = -43, .hingeMax = 10},
};

// Null for a part that is not in the table; it keeps its template's joint frequency and gets no
// extra pieces.
const PartTuning* partTuning(const std::string& name) {
    for (const PartTuning& t : kPartTunings)
        if (name == t.name) return &t;
    return nullptr;
}

// Moves the whole fighter and can lock its steering, whereas this class's own add_force pushes a
// single part. Only the direction of the vector counts, because MovementScript normalizes it.
void pushFighter(MovementScript* m, Vec2 v) {
    if (m) m->add_force(v);
}

BoxCollider2D* boxOf(GameObject* o) { return o ? o->getComponent<BoxCollider2D>() : nullptr; }

}  // namespace

// awake branches on nameTag, nameTagAttack and isLeg, so these must hold their template values
// before it runs.
void SwapColorOnHit::fields(FieldVisitor& f) {
    f("nameTag", nameTag);
    f("nameTagAttack", nameTagAttack);
    f("goTrigger", goTrigger);
    f("isLeg", isLeg);
    f("LegLess", LegLess);
    f("directionLate", directionLate);
    f("isColorLocal", isColorLocal);
    f("ColorLocal", ColorLocal);
    f("modeBoxer_Fix", modeBoxer_Fix);
}

// ---------------------------------------------------------------- creation

void SwapColorOnHit::awake() {
    GameObject* go = gameObject();
    // Defaults that later steps overwrite, so the order of those steps matters: in boxer mode the
    // damage ratio becomes 6, but a lower leg then sets it to 4 and ends there.
    ratioAddForceHit = 0.6f;
    ratioAddForceDame = 7.0f;

    healthScript = getComponentInParent<HealthScript>();
    setup = getComponentInParent<SetupScript>();
    movement = getComponentInParent<MovementScript>();
    rg2d = getComponent<Rigidbody2D>();
    fixedJoint2D = getComponent<FixedJoint2D>();
    collectSprites();
    blockdame = isHead = shield = isHit = false;
    // A copy, so later changes to the fighter's power do not reach this part. Without a
    // MovementScript above it the power is 0 and its pushes have no force.
    power = movement ? movement->power : 0.0f;

    std::string side, layerName;
    if (setup) {
        side = setup->nameLayer_body;
        layerName = setup->fix_nameOfLayer;
        timedelay = setup->timedelay;
    }
    // A negative number leaves the object on the layer it already has.
    int layer = layerName.empty() ? -1 : Content::layerByName(layerName);
    if (layer >= 0) go->setLayer(layer);
    tagName = side;

    // A part either receives blows (nameTag set) or deals them (nameTagAttack set); nameTag wins
    // when both are set. For a receiving part, tagHit is the attack tag of the opposite side,
    // which ruleBlowReceived looks for.
    if (!nameTag.empty()) {
        go->tag = nameTag;
        isHit = true;
        tagHit = side == kPlayerSide ? tags::kEnemyAttack : tags::kPlayerAttack;
    } else if (!nameTagAttack.empty()) {
        isHit = false;
        go->tag = side + nameTagAttack;
    }

    isPlayer = side == kPlayerSide;
    side_ = isPlayer ? "player" : "enemy";
    // The flags are taken from the template's nameTag before the leg branch and the tuning's
    // display word replace it. The object's tag was also set from the earlier value and is not
    // changed by those replacements.
    isHead = nameTag == tags::kJudgingHead;
    blockdame_death = false;
    isBody = nameTag == tags::kBody;
    isHand = nameTag == tags::kArm;
    if (isLeg) {
        pickUp = getComponent<WeaponHolder>();
        nameTag = tags::kLeg;
    }
    death = false;
    // The tag a trigger's object must carry before lungeTrigger reacts to it.
    tagTriggerCheckAttack = isPlayer ? tags::kSlowTrigger : tags::kSlowPlayer;
    // The point where lunges act on an attacking part. Without it they fall back to a plain
    // addForce on the body.
    if (!isHit) trans_pointAT = go->childNamed("PointForce");
    if (setup) {
        autoAttack = setup->autoAttack;
        ratioAttack = setup->ratioAttack;
    }
    bolbox = modeBoxerNow();

    // Joint tuning and extra pieces by part name.
    const PartTuning* tuning = partTuning(go->name);
    if (tuning) {
        if (tuning->displayTag) nameTag = tuning->displayTag;
        if (fixedJoint2D) fixedJoint2D->setFrequency(tuning->frequency);
        if (tuning->fixCollider) {
            addFixCollider(tuning->fixCollider);
            // Kept for start, which looks up this sibling and lets the new box pass through it.
            nameboxBoxColl = tuning->fixSibling;
        }
        for (const char* sibling : tuning->passesThrough)
            if (sibling) ignoreSiblingBox(sibling);
        if (tuning->legContact && !bolbox) addLegContact();
    }

    if (bolbox) {
        // A boxer lunge uses 0.5 * 0.3 = 0.15 of the fighter's power against 0.26 otherwise. The
        // push on damage drops likewise, from 7 to 0.5 * 6 = 3 times that power.
        ratioPowerAttack = 0.3f;
        power *= 0.5f;
        ratioAddForceDame = 6.0f;
    } else {
        ratioPowerAttack = 0.26f;
    }
    // Replaces the inertia the body had, so parts of different size and mass resist turning
    // equally.
    if (rg2d) rg2d->setInertia(0.31f);

    if (tuning && tuning->upperLeg) {
        // A lower leg is pushed less and swings on a limited hinge below its upper piece.
        ratioAddForceHit = 0.2f;
        ratioAddForceDame = 4.0f;
        hingeToUpperLeg(tuning->upperLeg, {tuning->hingeMin, tuning->hingeMax});
    }

    isVibration = BadLogic::isVibration;
    // Must follow the leg branch, which looks up pickUp; onTriggerStay needs this flag for its
    // extra push.
    fixWeapon = static_cast<bool>(pickUp);
    // A ratio of 1 is critical damping: the joint returns to rest without swinging past it.
    if (fixedJoint2D) fixedJoint2D->setDampingRatio(1.0f);
}

// The left leg keeps the two legs from crossing (FixLegContact).
void SwapColorOnHit::addLegContact() {
    GameObject* go = gameObject();
    GameObject* parent = go->parent();
    // Without a right leg the component is still added, with swapDual and pointDual left null.
    GameObject* right = parent ? parent->childNamed("3Quad_Leg_Right") : nullptr;
    auto* fix = go->addComponent<FixLegContact>();
    fix->swapMain = this;
    fix->swapDual = right ? right->getComponent<SwapColorOnHit>() : nullptr;
    fix->pointMain = go->childNamed("PointForce");
    fix->pointDual = right ? right->childNamed("PointForce") : nullptr;
    // The parts and points are in place before SetOnStart runs, and checking is turned on last.
    fix->SetOnStart();
    fix->checking = true;
}

// Reuses the template's hinge if there is one, so a part does not end up with two. In limits, x is
// the lower angle and y the upper one, both in degrees.
void SwapColorOnHit::hingeToUpperLeg(const std::string& upperName, Vec2 limits) {
    GameObject* go = gameObject();
    auto* hinge = getComponent<HingeJoint2D>();
    if (!hinge) hinge = go->addComponent<HingeJoint2D>();
    // The far end of the hinge is worked out from this part's anchor, so only the near end is
    // given here.
    hinge->setAutoConfigureConnectedAnchor(true);
    hinge->setAnchor({0, 0.9678017f});
    limit = limits;
    hinge->setLimits(limit.x, limit.y);
    // The two joined pieces do not collide, which would otherwise work against the hinge as the
    // leg bends.
    hinge->setEnableCollision(false);
    hinge->setUseLimits(true);
    GameObject* parent = go->parent();
    GameObject* upper = parent ? parent->childNamed(upperName) : nullptr;
    hinge->setConnectedBody(upper ? upper->getComponent<Rigidbody2D>() : nullptr);
}

// The box becomes a child at the part's origin and copies its layer, so awake has to set the layer
// first. Without an engine or an instance the part goes on without a box, and start skips the
// pairing.
void SwapColorOnHit::addFixCollider(const std::string& resource) {
    Engine* e = Engine::get();
    if (!e) return;
    GameObject* box = e->instantiate(resource, gameObject()->position(), 0, gameObject());
    if (!box) return;
    box->setLocalPosition({0, 0});
    box->setLocalRotation(0);
    box->setLayer(gameObject()->layer());
    boxBoxCollider = box;
}

// A missing parent, sibling or box leaves the normal collision between the two in place.
void SwapColorOnHit::ignoreSiblingBox(const std::string& sibling) {
    GameObject* parent = gameObject()->parent();
    auto* mine = boxOf(gameObject());
    auto* theirs = boxOf(parent ? parent->childNamed(sibling) : nullptr);
    if (mine && theirs) Physics2D::ignoreCollision(mine, theirs);
}

// ---------------------------------------------------------------- start-up

void SwapColorOnHit::start() {
    // A second call ends here, so painting and pairing happen once.
    if (callStart) return;
    // For example, the box made for "2Quad_Hand_Left" passes through "2Quad_Hand_Left (1)".
    if (boxBoxCollider) {
        GameObject* parent = gameObject()->parent();
        auto* fix = boxOf(boxBoxCollider.get());
        auto* sib = boxOf(parent ? parent->childNamed(nameboxBoxColl) : nullptr);
        if (fix && sib) Physics2D::ignoreCollision(fix, sib);
    }
    // A part with its own colour is drawn one order higher, and a head one higher again: a head
    // with its own colour ends at 2, a plain part at 0.
    if (isColorLocal) {
        colorNormal = ColorLocal;
        orderLayerNormal = 1;
    } else {
        if (setup) colorNormal = setup->colorNormal;
        orderLayerNormal = 0;
    }
    if (isHead) orderLayerNormal += 1;
    if (setup) {
        colorHit = setup->colorHit;
        colorHitA = setup->coloHitA;
    }
    // colorNormal keeps the template's colour; only the painted one goes through AccessOptions.
    paint(AccessOptions::sideColor(isPlayer, colorNormal), orderLayerNormal);
    modeBoxer = modeBoxerNow();
    callStart = true;
}

// ---------------------------------------------------------------- collision rules

void SwapColorOnHit::onCollisionEnter(const Collision2D& c) { runRules(c); }

// What every rule reads of a contact.
struct SwapColorOnHit::Contact {
    GameObject* other;
    SwapColorOnHit* os;  // the other part, when it is one
    Vec2 pos;            // this part
    Vec2 p;              // the contact point
};

// A rule returns true once it has settled the contact, and the chain stops there, so the order of
// the rules is their priority. ruleSameSide runs only when no other rule claimed the contact.
// Rules between two parts block both of them, so the partner's own handling of the same contact
// does not count it again.
void SwapColorOnHit::runRules(const Collision2D& c) {
    GameObject* other = c.gameObject;
    if (!other) return;
    const Vec2 pos = gameObject()->position();
    // Without contact points the other object's position stands in, so push directions and effects
    // still have a place to start from.
    const Vec2 p = c.contacts.empty() ? other->position() : c.contacts.front().point;
    const Contact k{other, other->getComponent<SwapColorOnHit>(), pos, p};
    // Stored on both parts because a rule may hurt either one; feelBlow uses the value up and
    // resets it to 0.
    impactSpeed_ = c.relativeVelocity.length();
    if (k.os) k.os->impactSpeed_ = impactSpeed_;

    // 0. Damage block: the first handler of a contact decides it.
    tempSwap = nullptr;
    // During a block even hazards neither push nor hurt the part.
    if (blockdame) return ruleDamageBlock(k);
    tempSwap = k.os;
    if (ruleHazard(k) || ruleHeldWeapon(k) || ruleAttackClash(k) || ruleBlowReceived(k) || ruleHeadClash(k) ||
        ruleBodyContact(k))
        return;
    ruleSameSide(k);
}

void SwapColorOnHit::ruleDamageBlock(const Contact& k) {
    // Only contacts that could have meant something are logged, not a part touching its own fighter.
    const std::string& otherTag = k.other->tag;
    if ((k.os && k.os->movement != movement) || otherTag == tags::kSpikes || otherTag == tags::kWeaponStick)
        emitHit(0, k.other, kindOf(k.other));
}

// 1. Hazard. A shielded part is pushed and the later rules still apply.
bool SwapColorOnHit::ruleHazard(const Contact& k) {
    GameObject* other = k.other;
    if (other->tag != tags::kSpikes) return false;
    // The vector runs from the contact point to the part, so the push leads away from the hazard:
    // a part at (2, 1) touched at (2, 0) gives (0, 1), straight up.
    pushFighter(movement.get(), k.pos - k.p);
    add_force(k.pos - k.p, ratioAddForceDame);
    if (shield) return false;
    std::string kind = kindOf(other);
    emitHit(1, other, kind);
    changeColorOnHit();
    blowKind_ = kind;
    // A part tagged as head loses 2, any other 1. An enemy takes the path without slow motion, so
    // the strength booster does not double hazard damage.
    int d = gameObject()->tag == tags::kHead ? 2 : 1;
    if (isPlayer)
        changeHealth(d);
    else
        changeHealthNotSlow(d);
    playCircle(k.p);
    // A bullet is used up by a hit that hurts; a shielded part has already returned above and
    // leaves it active.
    if (kind == "BULLET") other->setActive(false);
    waitEndFrame(k.p, nameTag, kind);
    delayShield();
    BlockDame_();
    return true;
}

// 2. Held weapon of the other side, swung.
bool SwapColorOnHit::ruleHeldWeapon(const Contact& k) {
    GameObject* other = k.other;
    if (other->tag != tags::kWeaponStick) return false;
    stickWeapon = other->getComponent<HeldWeapon>();
    HeldWeapon* w = stickWeapon.get();
    // The weapon counts only while it is in use, not blocked, and held by the opposite side, so a
    // fighter's own weapon cannot hurt it.
    if (!w || !w->used || w->blockdame || w->ofPlayer == isPlayer) return false;
    emitHit(2, other, kindOf(other));
    if (!isHit) playSmoke(k.p);
    // An attacking part parries: it gets smoke and the pushes below but no damage. A shielded
    // receiving part is pushed too.
    if (isHit && !shield) {
        hurt(1, kindOf(other));
        delayShield();
        waitEndFrame(k.p, nameTag, kindOf(other));
        playCircle(k.p);
    }
    pushFighter(movement.get(), k.pos - k.p);
    add_force(k.pos - k.p, ratioAddForceDame);
    // The weapon is driven the opposite way to the part.
    w->addFoce_(k.p - k.pos);
    BlockDame_();
    w->resetBlockDame();
    return true;
}

// 3. Clash of attacks: nobody is hurt.
bool SwapColorOnHit::ruleAttackClash(const Contact& k) {
    // Only the player's attacking part judges a clash, so the enemy part's handling of the same
    // contact does not repeat it.
    SwapColorOnHit* os = k.os;
    if (isHit || !isPlayer || bolbox || modeBoxer_Fix || k.other->tag != tags::kEnemyAttack || !os || !os->enabled() ||
        os->modeBoxer_Fix || os->blockdame)
        return false;
    emitHit(3, k.other, kindOf(k.other));
    // Each side is pushed from the contact point towards its own part, which drives the two apart.
    const Vec2 q = k.other->position();
    os->add_force(q - k.p, ratioAddForceHit);
    pushFighter(os->movement.get(), q - k.p);
    playSmoke(k.p);
    pushFighter(movement.get(), k.pos - k.p);
    add_force(k.pos - k.p, ratioAddForceHit);
    delayShield();
    BlockDame_();
    os->BlockDame_();
    return true;
}

// 4. Blow received. Legs are never hurt by attacking parts; a shielded part is
// pushed and the later rules still apply.
bool SwapColorOnHit::ruleBlowReceived(const Contact& k) {
    // The part that is struck judges the blow. The attacker must not be blocked, so one that has
    // just landed a blow cannot land another until its block ends.
    SwapColorOnHit* os = k.os;
    if (tagHit.empty() || k.other->tag != tagHit || !isHit || !os || !os->enabled() || os->modeBoxer_Fix ||
        gameObject()->tag == tags::kLeg || os->blockdame)
        return false;
    pushFighter(movement.get(), k.pos - k.p);
    add_force(k.pos - k.p, ratioAddForceDame);
    pushFighter(os->movement.get(), k.p - k.pos);
    // The attacker is thrown back with the struck part's ratio but its own power.
    os->add_force(k.p - k.pos, ratioAddForceDame);
    if (shield) return false;
    std::string kind = kindOf(k.other);
    emitHit(4, k.other, kind);
    hurt(1, kind);
    playCircle(k.p);
    waitEndFrame(k.p, nameTag, kind);
    delayShield();
    BlockDame_();
    os->BlockDame_();
    return true;
}

// 5. Head clash, judged by the player's head.
bool SwapColorOnHit::ruleHeadClash(const Contact& k) {
    // The enemy's head does nothing when it handles this contact, so the damage is not dealt
    // twice. Each unshielded head loses 2, and the enemy's loses 4 with the strength booster.
    SwapColorOnHit* os = k.os;
    if (!isHead || !isPlayer || modeBoxer_Fix || k.other->tag != tags::kHead || !os || !os->enabled() || os->blockdame)
        return false;
    emitHit(5, k.other, "BOUNCE");
    os->add_force(k.p - k.pos, ratioAddForceDame);
    // Shields are checked head by head: one may be hurt while the other is only pushed.
    if (!os->shield) {
        os->hurt(2, "BOUNCE");
        os->delayShield();
    }
    pushFighter(movement.get(), k.pos - k.p);
    add_force(k.pos - k.p, ratioAddForceDame);
    if (!shield) {
        hurt(2, "BOUNCE");
        waitEndFrame(k.p, nameTag, "BOUNCE");
        playCircle(k.p);
        delayShield();
    }
    BlockDame_();
    os->BlockDame_();
    return true;
}

// 6. Body contact between the two sides.
bool SwapColorOnHit::ruleBodyContact(const Contact& k) {
    SwapColorOnHit* os = k.os;
    GameObject* other = k.other;
    // A head is excluded as the judge, so a butt is handled by the part it strikes. Two parts that
    // are not heads are still pushed apart and blocked, without damage.
    if (!isHit || isHead || modeBoxer_Fix || other->layer() == gameObject()->layer() || !os ||
        os->tagName == tagName || !os->isHit || !os->enabled() || os->modeBoxer_Fix || os->blockdame)
        return false;
    emitHit(6, other, "BUTT");
    if (os->isHead && !shield) {
        hurt(1, "BUTT");
        playCircle(k.p);
        waitEndFrame(k.p, nameTag, "BUTT");
        delayShield();
    }
    // Directions are measured from the parents, not from the touching parts; a side without a
    // parent is not pushed.
    GameObject* r = gameObject()->parent();
    GameObject* s = other->parent();
    if (r) pushFighter(movement.get(), r->position() - k.p);
    if (s) pushFighter(os->movement.get(), s->position() - k.p);
    BlockDame_();
    os->BlockDame_();
    return true;
}

// 7. Same-side contact between two fighters. Parts of one fighter share their
// locomotion and never push it.
void SwapColorOnHit::ruleSameSide(const Contact& k) {
    if (death) return;
    SwapColorOnHit* os = k.os;
    // A fighter whose addForceFixAI is still set is passed over, which limits these pushes to one
    // per cool-down.
    if (os && os->movement && !os->movement->addForceFixAI && k.other->parent() != gameObject()->parent() &&
        os->isPlayer == isPlayer && os->movement != movement) {
        emitHit(7, k.other, kindOf(k.other));
        // Only the other fighter is pushed, away from this part; the call also makes its AI switch
        // direction.
        os->movement->add_force_FixAI(k.p - k.pos);
    }
}

void SwapColorOnHit::hurt(int d, const std::string& kind) {
    changeColorOnHit();
    // Must be set before changeHealth, which picks the sound from it and whose damage event then
    // clears it.
    blowKind_ = kind;
    changeHealth(d);
}

void SwapColorOnHit::emitHit(int rule, GameObject* other, const std::string& kind) {
    if (!Events::enabled()) return;  // the paths are built only for a log that is kept
    Events::emit("hit", {{"rule", rule},
                         {"side", side_},
                         {"part", gameObject()->path()},
                         {"other", other->path()},
                         {"kind", kind}});
}

void SwapColorOnHit::emitDamage(int amount) {
    // Emptying the kind keeps a later blow without one from inheriting this one's name.
    nlohmann::json e = {{"fighter", ""}, {"side", side_}, {"part", gameObject()->path()}, {"amount", amount}};
    // What carried the blow, as the floating text names it ("KICK", "STICK", "BULLET", ...).
    if (!blowKind_.empty()) e["kind"] = std::exchange(blowKind_, std::string());
    // Callers change the health first, so these numbers are read after the blow was applied.
    if (HealthScript* h = healthScript.get()) {
        e["fighter"] = h->gameObject()->path();
        e["dame"] = h->dame;
        e["health"] = h->health;
    }
    Events::emit("damage", std::move(e));
}

// ---------------------------------------------------------------- damage

void SwapColorOnHit::changeHealth(int value) {
    if (auto* s = port<SlowMotionPort>()) s->slowOnHit();
    // With the booster a blow of 1 costs an enemy 2; the player's losses are never doubled here.
    int amount = (!isPlayer && BadLogic::boosterStengh) ? value * 2 : value;
    const BlowSound sound = blowSoundOf(blowKind_);  // the damage event takes the kind
    if (healthScript) healthScript->changeHealth(amount);
    emitDamage(amount);
    signal(BlowLanded{gameObject(), isPlayer, amount});
    if (auto* s = port<FightSoundsPort>()) s->playClipDame(sound);
    if (isPlayer && isVibration) Vibration::vibrate();
    feelBlow(amount);
}

void SwapColorOnHit::feelBlow(int amount) {
    // The speed serves one blow: another one without a new contact in between is felt with speed
    // 0.
    const float force = blowForce(amount, std::exchange(impactSpeed_, 0.0f));
    if (auto* f = port<BlowFeelPort>()) f->blowFelt(force);
    // The player's parts have already vibrated in changeHealth, so here only hard blows on an
    // enemy do.
    if (!isPlayer && isVibration && force >= kHardBlowForce) Vibration::vibrate();
}

// Leaves out slow motion, the booster, the hit sound and the player's vibration, but still reports
// the damage and lets the blow be felt.
void SwapColorOnHit::changeHealthNotSlow(int value) {
    if (healthScript) healthScript->changeHealth(value);
    emitDamage(value);
    signal(BlowLanded{gameObject(), isPlayer, value});
    feelBlow(value);
}

// Lasts until the end of the frame, so several contacts within one frame hurt the part once.
void SwapColorOnHit::delayShield() {
    shield = true;
    startSequence(shieldSeq());
}

Seq SwapColorOnHit::shieldSeq() {
    co_await EndOfFrame{};
    shield = false;
}

// A block that is already running is not extended and gets no second timer.
void SwapColorOnHit::BlockDame_() {
    if (blockdame) return;
    blockdame = true;
    startSequence(blockDameSeq());
}

Seq SwapColorOnHit::blockDameSeq() {
    co_await WaitRealtime{0.25f};
    // A timer started before death must not lift the lasting block set by BlockDame_Death.
    if (!blockdame_death) blockdame = false;
}

void SwapColorOnHit::BlockDame_Death() {
    blockdame_death = true;
    blockdame = true;
}

// blockdame_death has to be cleared as well, or the next block would never end, since blockDameSeq
// skips its reset while the flag is set.
void SwapColorOnHit::revivePlayer() {
    blockdame = false;
    death = false;
    blockdame_death = false;
    shield = false;
}

// textSeq takes its strings by value because it reads them at the end of the frame, when the
// caller's own may be gone.
void SwapColorOnHit::waitEndFrame(Vec2 pos, std::string nameHit, std::string useSkill) {
    startSequence(textSeq(pos, nameHit + " " + useSkill, hitLabel(nameHit, useSkill)));
}

// `text` is the label as the log names it; `shown` the one the player reads.
Seq SwapColorOnHit::textSeq(Vec2 pos, std::string text, std::string shown) {
    co_await EndOfFrame{};
    if (Events::enabled()) Events::emit("text", {{"text", text}, {"shown", shown}, {"position", {pos.x, pos.y}}});
    if (auto* fx = port<HitEffectsPort>()) fx->skillText(pos, shown);
}

// ---------------------------------------------------------------- pushes

void SwapColorOnHit::add_force(Vec2 direction, float ratio) {
    // Pushes within 0.1 s of the last one are dropped, not added up, so the first of several wins.
    if (delayAddForce) return;
    Vec2 d = direction.normalized();
    // The length of direction does not matter: with a power of 600 and a ratio of 7 the force is
    // 4200 times BadLogic::ranger.
    if (rg2d) rg2d->addForce(d * BadLogic::ranger * power * ratio);
    // A leg passes the push on to its linked part with the sign turned, so 0.6 arrives as -0.6 and
    // that part moves the opposite way.
    if (isLeg && LegLess) LegLess->add_forceFix_Leg(d, isHand ? ratio : -ratio);
    delayAddForce = true;
    startSequence(delayAddForceSeq());
}

Seq SwapColorOnHit::delayAddForceSeq() {
    co_await WaitRealtime{0.1f};
    delayAddForce = false;
}

void SwapColorOnHit::add_forceFix_Leg(Vec2 direction, float ratio) {
    if (!rg2d) return;
    // direction is expected to have length 1, as add_force passes it. With a power of 600 and a
    // ratio of -0.6 the force is -108 times BadLogic::ranger.
    Vec2 f = direction * (BadLogic::ranger * ratio) * power * 0.3f;
    if (trans_pointAT)
        rg2d->addForceAtPosition(f, trans_pointAT->position());
    else
        rg2d->addForce(f);
}

// Neither waits for the 0.1 s cool-down of add_force nor starts it, so repeated calls all take
// effect.
void SwapColorOnHit::add_froce_fixStay(Vec2 direction, float ratio) {
    if (rg2d) rg2d->addForce(direction.normalized() * BadLogic::ranger * power * ratio);
}

void SwapColorOnHit::add_froceOnDeath() {
    // From here on ruleSameSide ignores contacts of this part, until revivePlayer clears the flag.
    death = true;
    if (pickUp && pickUp->picked) pickUp->_freeWeapon();
    if (goTrigger) goTrigger->setActive(false);
    GameObject* parent = gameObject()->parent();
    if (!parent || !rg2d) return;
    Vec2 d = gameObject()->position() - parent->position();
    if (isBody) {
        Vec2 n = d.normalized();
        // The body is thrown to the mirrored side at the same height: (0.6, 0.8) becomes (-0.6,
        // 0.8).
        d = {-n.x, n.y};
    }
    // For a leg the template's direction replaces the one worked out from the positions.
    if (isLeg) d = directionLate;
    rg2d->addForce(d.normalized() * power * 2.0f);
}

void SwapColorOnHit::Destroythisgo(float time) {
    if (Engine* e = Engine::get()) e->destroy(gameObject(), time);
}

// ---------------------------------------------------------------- lunges

void SwapColorOnHit::addForce_Attack(Vec2 direction) {
    // A skipped lunge still ends its cool-down, or the part would never lunge again.
    startSequence(attackedSeq());
    // A part pushed by add_force does not lunge until that push's cool-down is over.
    if (delayAddForce) return;
    // At 100 no number is drawn. At 30 the draw between 1 and 100 has to fall below 30, which is
    // about 29 percent of the time.
    if (ratioAttack != 100.0f && !(Random::range(1.0f, 100.0f) < ratioAttack)) return;
    if (rg2d) {
        // direction keeps its length, so a target twice as far away draws twice the force. A power
        // of 600 and a ratio of 0.26 give 156 for each unit of distance.
        Vec2 f = direction * power * ratioPowerAttack;
        if (trans_pointAT)
            rg2d->addForceAtPosition(f, trans_pointAT->position());
        else
            rg2d->addForce(f);
    }
}

Seq SwapColorOnHit::attackedSeq() {
    co_await WaitRealtime{1.0f};
    attacked = false;
}

void SwapColorOnHit::onTriggerEnter(Collider2D* other) { lungeTrigger(other); }

void SwapColorOnHit::onTriggerStay(Collider2D* other) {
    // Repeating the check while the target stays inside lets the part lunge again once its
    // cool-down of one second is over.
    lungeTrigger(other);
    if (!other || bolbox) return;
    GameObject* t = other->gameObject();
    // While it carries a weapon, the part moves its own fighter away from an object tagged tagHit,
    // at most once every 0.5 s.
    if (fixWeapon && pickUp && pickUp->picked && t->tag == tagHit && !blockAddforceFixLeg) {
        if (movement) movement->add_force(gameObject()->position() - t->position());
        blockAddforceFixLeg = true;
        startSequence(fixLegSeq());
    }
}

Seq SwapColorOnHit::fixLegSeq() {
    co_await WaitRealtime{0.5f};
    blockAddforceFixLeg = false;
}

void SwapColorOnHit::lungeTrigger(Collider2D* other) {
    if (!other || isHit || !autoAttack || blockdame || attacked) return;
    GameObject* t = other->gameObject();
    if (t->tag != tagTriggerCheckAttack) return;
    SwapColorOnHit* target = t->getComponentInParent<SwapColorOnHit>();
    if (!target) return;
    // An ordinary target only has to be unblocked; in boxer mode it must also be a part that
    // receives blows.
    if (bolbox ? !(target->isHit && !target->blockdame) : target->blockdame) return;
    // Set before the lunge so that further triggers are refused at once; the sequence started by
    // addForce_Attack clears it.
    attacked = true;
    addForce_Attack(t->position() - gameObject()->position());
}

BRUNTHE_REGISTER_COMPONENT(SwapColorOnHit);

}  // namespace brunthe
