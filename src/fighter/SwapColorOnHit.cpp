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

const char* const kPlayerSide = "Player";

void playCircle(Vec2 p) {
    if (auto* fx = port<HitEffectsPort>()) fx->hitCircle(p);
}
void playSmoke(Vec2 p) {
    if (auto* fx = port<HitEffectsPort>()) fx->hitSmoke(p);
}

std::string kindOf(GameObject* o) {
    if (!o) return {};
    auto* t = o->getComponent<TypeAttack>();
    return t ? t->name() : std::string();
}

BoxCollider2D* boxOf(GameObject* o) { return o ? o->getComponent<BoxCollider2D>() : nullptr; }

}  // namespace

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
    ratioAddForceHit = 0.6f;
    ratioAddForceDame = 7.0f;

    healthScript = getComponentInParent<HealthScript>();
    setup = getComponentInParent<SetupScript>();
    movement = getComponentInParent<MovementScript>();
    rg2d = getComponent<Rigidbody2D>();
    fixedJoint2D = getComponent<FixedJoint2D>();
    collectSprites();
    blockdame = isHead = shield = isHit = false;
    power = movement ? movement->power : 0.0f;

    std::string side, layerName;
    if (setup) {
        side = setup->nameLayer_body;
        layerName = setup->fix_nameOfLayer;
        timedelay = setup->timedelay;
    }
    int layer = layerName.empty() ? -1 : Content::layerByName(layerName);
    if (layer >= 0) go->setLayer(layer);
    tagName = side;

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
    isHead = nameTag == tags::kJudgingHead;
    blockdame_death = false;
    isBody = nameTag == tags::kBody;
    isHand = nameTag == tags::kArm;
    if (isLeg) {
        pickUp = getComponent<WeaponHolder>();
        nameTag = tags::kLeg;
    }
    death = false;
    tagTriggerCheckAttack = isPlayer ? tags::kSlowTrigger : tags::kSlowPlayer;
    if (!isHit) trans_pointAT = go->childNamed("PointForce");
    if (setup) {
        autoAttack = setup->autoAttack;
        ratioAttack = setup->ratioAttack;
    }
    bolbox = modeBoxerNow();

    // Joint tuning by part name: these names are the contract with the templates.
    const std::string& n = go->name;
    auto frequency = [this](float hz) {
        if (fixedJoint2D) fixedJoint2D->setFrequency(hz);
    };
    if (n == "2Quad_Hand_Left (1)" || n == "2Quad_Hand_Right(1)") {
        nameTag = tags::kHand;
        frequency(9);
    }
    if (n == "2Quad_Hand_Left") {
        addFixCollider("Fixleg/BoxCollider_HandLeft");
        nameboxBoxColl = "2Quad_Hand_Left (1)";
        frequency(4);
    }
    if (n == "2Quad_Hand_Right") {
        frequency(4);
        addFixCollider("Fixleg/BoxCollider_HandRight");
        nameboxBoxColl = "2Quad_Hand_Right(1)";
    }
    if (n == "3Quad_Leg_Right") {
        frequency(8);
        ignoreSiblingBox("1Quad_Nect (1)_2_bot");
        ignoreSiblingBox("3Quad_Leg_Right (1)");
        addFixCollider("Fixleg/BoxCollider");
        nameboxBoxColl = "3Quad_Leg_Right (1)";
    } else if (n == "1Quad_Nect (1)_2_bot") {
        frequency(9);
    } else if (n == "2Quad_NECT (2)_1_top") {
        frequency(9);
        addFixCollider("Fixleg/BoxCollider_Body");
        nameboxBoxColl = "1Quad_Nect (1)_2_bot";
    } else if (n == "1Quad_Nect ") {
        frequency(18);
    }
    if (n == "3Quad_Leg_Left") {
        addFixCollider("Fixleg/BoxCollider");
        nameboxBoxColl = "3Quad_Leg_Left (1)";
        ignoreSiblingBox("1Quad_Nect (1)_2_bot");
        ignoreSiblingBox("3Quad_Leg_Left (1)");
        frequency(8);
        if (!bolbox) {
            GameObject* parent = go->parent();
            GameObject* right = parent ? parent->childNamed("3Quad_Leg_Right") : nullptr;
            auto* fix = go->addComponent<FixLegContact>();
            fix->swapMain = this;
            fix->swapDual = right ? right->getComponent<SwapColorOnHit>() : nullptr;
            fix->pointMain = go->childNamed("PointForce");
            fix->pointDual = right ? right->childNamed("PointForce") : nullptr;
            fix->SetOnStart();
            fix->checking = true;
        }
    }

    if (bolbox) {
        ratioPowerAttack = 0.3f;
        power *= 0.5f;
        ratioAddForceDame = 6.0f;
    } else {
        ratioPowerAttack = 0.26f;
    }
    if (rg2d) rg2d->setInertia(0.31f);

    bool lowerLeft = n == "3Quad_Leg_Left (1)", lowerRight = n == "3Quad_Leg_Right (1)";
    if (lowerLeft || lowerRight) {
        frequency(6);
        ratioAddForceHit = 0.2f;
        ratioAddForceDame = 4.0f;
        auto* hinge = getComponent<HingeJoint2D>();
        if (!hinge) hinge = go->addComponent<HingeJoint2D>();
        hinge->setAutoConfigureConnectedAnchor(true);
        hinge->setAnchor({0, 0.9678017f});
        limit = lowerLeft ? Vec2{-10, 43} : Vec2{-43, 10};
        hinge->setLimits(limit.x, limit.y);
        hinge->setEnableCollision(false);
        hinge->setUseLimits(true);
        GameObject* parent = go->parent();
        GameObject* upper = parent ? parent->childNamed(lowerLeft ? "3Quad_Leg_Left" : "3Quad_Leg_Right") : nullptr;
        hinge->setConnectedBody(upper ? upper->getComponent<Rigidbody2D>() : nullptr);
    }

    isVibration = BadLogic::isVibration;
    fixWeapon = static_cast<bool>(pickUp);
    if (fixedJoint2D) fixedJoint2D->setDampingRatio(1.0f);
}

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

void SwapColorOnHit::ignoreSiblingBox(const std::string& sibling) {
    GameObject* parent = gameObject()->parent();
    auto* mine = boxOf(gameObject());
    auto* theirs = boxOf(parent ? parent->childNamed(sibling) : nullptr);
    if (mine && theirs) Physics2D::ignoreCollision(mine, theirs);
}

// ---------------------------------------------------------------- start-up

void SwapColorOnHit::start() {
    if (callStart) return;
    if (boxBoxCollider) {
        GameObject* parent = gameObject()->parent();
        auto* fix = boxOf(boxBoxCollider.get());
        auto* sib = boxOf(parent ? parent->childNamed(nameboxBoxColl) : nullptr);
        if (fix && sib) Physics2D::ignoreCollision(fix, sib);
    }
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
    paint(AccessOptions::sideColor(isPlayer, colorNormal), orderLayerNormal);
    modeBoxer = modeBoxerNow();
    callStart = true;
}

// ---------------------------------------------------------------- collision rules

void SwapColorOnHit::onCollisionEnter(const Collision2D& c) { runRules(c); }

void SwapColorOnHit::runRules(const Collision2D& c) {
    GameObject* other = c.gameObject;
    if (!other) return;
    const Vec2 pos = gameObject()->position();
    const Vec2 p = c.contacts.empty() ? other->position() : c.contacts.front().point;
    SwapColorOnHit* os = other->getComponent<SwapColorOnHit>();
    const std::string& otherTag = other->tag;

    // 0. Damage block: the first handler of a contact decides it.
    tempSwap = nullptr;
    if (blockdame) {
        // Only contacts that could have meant something are logged, not a part touching its own fighter.
        if ((os && os->movement != movement) || otherTag == tags::kSpikes || otherTag == tags::kWeaponStick)
            emitHit(0, other, kindOf(other));
        return;
    }
    tempSwap = os;

    auto pushFighter = [](MovementScript* m, Vec2 v) {
        if (m) m->add_force(v);
    };

    // 1. Hazard.
    if (otherTag == tags::kSpikes) {
        pushFighter(movement.get(), pos - p);
        add_force(pos - p, ratioAddForceDame);
        if (!shield) {
            std::string kind = kindOf(other);
            emitHit(1, other, kind);
            changeColorOnHit();
            blowKind_ = kind;
            int d = gameObject()->tag == tags::kHead ? 2 : 1;
            if (isPlayer)
                changeHealth(d);
            else
                changeHealthNotSlow(d);
            playCircle(p);
            if (kind == "BULLET") other->setActive(false);
            waitEndFrame(p, nameTag, kind);
            delayShield();
            BlockDame_();
            return;
        }
    }

    // 2. Held weapon.
    if (otherTag == tags::kWeaponStick) {
        stickWeapon = other->getComponent<HeldWeapon>();
        HeldWeapon* w = stickWeapon.get();
        if (w && w->used && !w->blockdame && w->ofPlayer != isPlayer) {
            emitHit(2, other, kindOf(other));
            if (!isHit) playSmoke(p);
            if (isHit && !shield) {
                hurt(1, kindOf(other));
                delayShield();
                waitEndFrame(p, nameTag, kindOf(other));
                playCircle(p);
            }
            pushFighter(movement.get(), pos - p);
            add_force(pos - p, ratioAddForceDame);
            w->addFoce_(p - pos);
            BlockDame_();
            w->resetBlockDame();
            return;
        }
    }

    // 3. Clash of attacks: nobody is hurt.
    if (!isHit && isPlayer && !bolbox && !modeBoxer_Fix && otherTag == tags::kEnemyAttack && os && os->enabled() &&
        !os->modeBoxer_Fix && !os->blockdame) {
        emitHit(3, other, kindOf(other));
        const Vec2 q = other->position();
        os->add_force(q - p, ratioAddForceHit);
        pushFighter(os->movement.get(), q - p);
        playSmoke(p);
        pushFighter(movement.get(), pos - p);
        add_force(pos - p, ratioAddForceHit);
        delayShield();
        BlockDame_();
        os->BlockDame_();
        return;
    }

    // 4. Blow received. Legs are never hurt by attacking parts.
    if (!tagHit.empty() && otherTag == tagHit && isHit && os && os->enabled() && !os->modeBoxer_Fix &&
        gameObject()->tag != tags::kLeg && !os->blockdame) {
        pushFighter(movement.get(), pos - p);
        add_force(pos - p, ratioAddForceDame);
        pushFighter(os->movement.get(), p - pos);
        os->add_force(p - pos, ratioAddForceDame);
        if (!shield) {
            std::string kind = kindOf(other);
            emitHit(4, other, kind);
            hurt(1, kind);
            playCircle(p);
            waitEndFrame(p, nameTag, kind);
            delayShield();
            BlockDame_();
            os->BlockDame_();
            return;
        }
    }

    // 5. Head clash, judged by the player's head.
    if (isHead && isPlayer && !modeBoxer_Fix && otherTag == tags::kHead && os && os->enabled() && !os->blockdame) {
        emitHit(5, other, "BOUNCE");
        os->add_force(p - pos, ratioAddForceDame);
        if (!os->shield) {
            os->hurt(2, "BOUNCE");
            os->delayShield();
        }
        pushFighter(movement.get(), pos - p);
        add_force(pos - p, ratioAddForceDame);
        if (!shield) {
            hurt(2, "BOUNCE");
            waitEndFrame(p, nameTag, "BOUNCE");
            playCircle(p);
            delayShield();
        }
        BlockDame_();
        os->BlockDame_();
        return;
    }

    // 6. Body contact between the two sides.
    if (isHit && !isHead && !modeBoxer_Fix && other->layer() != gameObject()->layer() && os &&
        os->tagName != tagName && os->isHit && os->enabled() && !os->modeBoxer_Fix && !os->blockdame) {
        emitHit(6, other, "BUTT");
        if (os->isHead && !shield) {
            hurt(1, "BUTT");
            playCircle(p);
            waitEndFrame(p, nameTag, "BUTT");
            delayShield();
        }
        GameObject* r = gameObject()->parent();
        GameObject* s = other->parent();
        if (r) pushFighter(movement.get(), r->position() - p);
        if (s) pushFighter(os->movement.get(), s->position() - p);
        BlockDame_();
        os->BlockDame_();
        return;
    }

    // 7. Same-side contact between two fighters. Parts of one fighter share
    // their locomotion and never push it.
    if (death) return;
    if (os && os->movement && !os->movement->addForceFixAI && other->parent() != gameObject()->parent() &&
        os->isPlayer == isPlayer && os->movement != movement) {
        emitHit(7, other, kindOf(other));
        os->movement->add_force_FixAI(p - pos);
    }
}

void SwapColorOnHit::hurt(int d, const std::string& kind) {
    changeColorOnHit();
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
    nlohmann::json e = {{"fighter", ""}, {"side", side_}, {"part", gameObject()->path()}, {"amount", amount}};
    // What carried the blow, as the floating text names it ("KICK", "STICK", "BULLET", ...).
    if (!blowKind_.empty()) e["kind"] = std::exchange(blowKind_, std::string());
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
    int amount = (!isPlayer && BadLogic::boosterStengh) ? value * 2 : value;
    const BlowSound sound = blowSoundOf(blowKind_);  // the damage event takes the kind
    if (healthScript) healthScript->changeHealth(amount);
    emitDamage(amount);
    signal(BlowLanded{gameObject(), isPlayer, amount});
    if (auto* s = port<FightSoundsPort>()) s->playClipDame(sound);
    if (isPlayer && isVibration) Vibration::vibrate();
}

void SwapColorOnHit::changeHealthNotSlow(int value) {
    if (healthScript) healthScript->changeHealth(value);
    emitDamage(value);
    signal(BlowLanded{gameObject(), isPlayer, value});
}

void SwapColorOnHit::delayShield() {
    shield = true;
    startSequence(shieldSeq());
}

Seq SwapColorOnHit::shieldSeq() {
    co_await EndOfFrame{};
    shield = false;
}

void SwapColorOnHit::BlockDame_() {
    if (blockdame) return;
    blockdame = true;
    startSequence(blockDameSeq());
}

Seq SwapColorOnHit::blockDameSeq() {
    co_await WaitRealtime{0.25f};
    if (!blockdame_death) blockdame = false;
}

void SwapColorOnHit::BlockDame_Death() {
    blockdame_death = true;
    blockdame = true;
}

void SwapColorOnHit::revivePlayer() {
    blockdame = false;
    death = false;
    blockdame_death = false;
    shield = false;
}

void SwapColorOnHit::waitEndFrame(Vec2 pos, std::string nameHit, std::string useSkill) {
    startSequence(textSeq(pos, nameHit + " " + useSkill));
}

Seq SwapColorOnHit::textSeq(Vec2 pos, std::string text) {
    co_await EndOfFrame{};
    if (Events::enabled()) Events::emit("text", {{"text", text}, {"position", {pos.x, pos.y}}});
    if (auto* fx = port<HitEffectsPort>()) fx->skillText(pos, text);
}

// ---------------------------------------------------------------- pushes

void SwapColorOnHit::add_force(Vec2 direction, float ratio) {
    if (delayAddForce) return;
    Vec2 d = direction.normalized();
    if (rg2d) rg2d->addForce(d * BadLogic::ranger * power * ratio);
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
    Vec2 f = direction * (BadLogic::ranger * ratio) * power * 0.3f;
    if (trans_pointAT)
        rg2d->addForceAtPosition(f, trans_pointAT->position());
    else
        rg2d->addForce(f);
}

void SwapColorOnHit::add_froce_fixStay(Vec2 direction, float ratio) {
    if (rg2d) rg2d->addForce(direction.normalized() * BadLogic::ranger * power * ratio);
}

void SwapColorOnHit::add_froceOnDeath() {
    death = true;
    if (pickUp && pickUp->picked) pickUp->_freeWeapon();
    if (goTrigger) goTrigger->setActive(false);
    GameObject* parent = gameObject()->parent();
    if (!parent || !rg2d) return;
    Vec2 d = gameObject()->position() - parent->position();
    if (isBody) {
        Vec2 n = d.normalized();
        d = {-n.x, n.y};
    }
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
    if (delayAddForce) return;
    if (ratioAttack != 100.0f && !(Random::range(1.0f, 100.0f) < ratioAttack)) return;
    if (rg2d) {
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
    lungeTrigger(other);
    if (!other || bolbox) return;
    GameObject* t = other->gameObject();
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
    if (bolbox ? !(target->isHit && !target->blockdame) : target->blockdame) return;
    attacked = true;
    addForce_Attack(t->position() - gameObject()->position());
}

BRUNTHE_REGISTER_COMPONENT(SwapColorOnHit);

}  // namespace brunthe
