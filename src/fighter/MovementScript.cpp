#include "MovementScript.h"

#include <cmath>
#include <string>

#include "BadLogic.h"
#include "Engine.h"
#include "EnemyMovement.h"
#include "FighterPorts.h"
#include "FighterSummary.h"
#include "Log.h"
#include "Physics.h"
#include "Registry.h"
#include "SceneNames.h"
#include "Sprites.h"
#include "Sta.h"
#include "Tags.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(MovementScript);

namespace {

std::uint64_t physicsSteps() {
    auto* ps = PhysicsSystem::current();
    return ps ? ps->stepCount() : 0;
}

// A downward chevron with a rounded outline; `dots` small dots inside tell the
// two players of a versus match apart.
Color markerPixel(float x, float y, float w, float hgt, Color fill, int dots) {
    const Color clear{0, 0, 0, 0};
    const Color rim{0.08f, 0.08f, 0.1f, 1};
    float cx = w * 0.5f;
    // Triangle: top edge at y = 4, apex at y = hgt - 4.
    float top = 4, apex = hgt - 4, half = w * 0.5f - 4;
    auto inside = [&](float px, float py, float shrink) {
        if (py < top + shrink || py > apex - shrink) return false;
        float t = (py - top) / (apex - top);
        float hw = half * (1 - t) - shrink * 1.6f;
        return std::fabs(px - cx) <= hw;
    };
    if (!inside(x, y, 0)) return clear;
    if (!inside(x, y, 3.5f)) return rim;
    for (int i = 0; i < dots; ++i) {
        float dx = dots == 1 ? cx : cx + (i == 0 ? -7.0f : 7.0f);
        float dy = top + 10;
        if ((x - dx) * (x - dx) + (y - dy) * (y - dy) <= 16) return Color{1, 1, 1, 1};
    }
    return fill;
}

}  // namespace

void MovementScript::registerMarkerSprites() {
    struct M {
        const char* name;
        Color fill;
        int dots;
    };
    static const M kMarkers[] = {
        {"jtzs_wo", {0.20f, 0.85f, 0.35f, 1}, 0},   // the player: green
        {"jtzs_di", {0.92f, 0.22f, 0.20f, 1}, 0},   // an enemy: red
        {"jtzs_wj1", {0.98f, 0.60f, 0.12f, 1}, 1},  // versus, one side: orange, one dot
        {"jtzs_wj2", {0.25f, 0.55f, 0.98f, 1}, 2},  // versus, the other: blue, two dots
    };
    // The drawing system's own stand-ins are made on first use of the registry
    // and again after it is cleared; ours replace them each time that happened.
    static int painted = -1;
    Sprites::names();
    const SpriteInfo* cur = Sprites::get("jtzs_wo");
    if (cur && cur->version == painted) return;
    const int w = 48, hgt = 40;
    for (const auto& m : kMarkers) {
        Color fill = m.fill;
        int dots = m.dots;
        Sprites::paint(m.name, w, hgt, 100, [fill, dots](float x, float y) {
            return markerPixel(x, y, w, hgt, fill, dots);
        });
    }
    cur = Sprites::get("jtzs_wo");
    painted = cur ? cur->version : -1;
}

const char* MovementScript::markerSprite(const std::string& tag, const std::string& sceneName) {
    bool two = scenes::isTwoPlayer(sceneName);
    if (tag == tags::kPlayer) return two ? "jtzs_wj2" : "jtzs_wo";
    if (tag == tags::kEnemy) return two ? "jtzs_wj1" : "jtzs_di";
    return "";
}

void MovementScript::fields(FieldVisitor& f) {
    f("rigi2d", rigi2d);
    f("moveSpeed", moveSpeed);
    f("gravity", gravity);
    f("power", power);
    f("blocked", blocked);
    f("timeLockControl", timeLockControl);
    f("maxLockControl", maxLockControl);
}

void MovementScript::start() {
    registerFighterSummary();
    GameObject* go = gameObject();
    if (!rigi2d) rigi2d = go->getComponent<Rigidbody2D>();
    createMarker();
    rigi2dAll.clear();
    for (auto* rb : go->getComponentsInChildren<Rigidbody2D>()) rigi2dAll.emplace_back(rb);
    enemyMovemet = go->getComponent<EnemyMovement>();
    delayAddForce = false;
    checkGravity();
    inranger = false;
    speedRo = 1.0f;
    if (modeBoxerNow()) power += 200.0f;
    speedVelocity = BadLogic::speedVelocity == 0.0f ? 0.1f : BadLogic::speedVelocity;
}

void MovementScript::createMarker() {
    GameObject* go = gameObject();
    Engine& engine = Engine::current();
    const std::string& scene = engine.sceneName();
    std::string sprite = markerSprite(go->tag, scene);
    if (sprite.empty()) {
        Log::info("现在激活场景的名字：" + scene);
        return;
    }
    if (scenes::isTwoPlayer(scene)) Log::info("双人模式");
    registerMarkerSprites();
    GameObject* marker = engine.createObject("arrow");
    auto* sr = marker->addComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->sortingOrder = 20;
    marker->setParent(go, true);
    marker->setLocalPosition({0, 2.6f});
    marker->setLocalScale(marker->localScale() * 3.0f);
    arrow = marker;
}

void MovementScript::update() {
    if (Sta::isJS && arrow) arrow->setActive(false);
    if (isAdded) return;
    Rigidbody2D* rb = rigi2d.get();
    if (!rb) return;

    angleTemp = std::atan2(v, h) * kRad2Deg;
    turn(angleTemp * Time::deltaTime() * speedRo);

    if (speedTemp < moveSpeed) speedTemp += speedVelocity;

    if (!delayBlock && !inranger && !delayAddForce) {
        Vec2 vel = rb->velocity();
        if (std::fabs(vel.x) < moveSpeed) rb->setVelocity({vel.x + h * speedTemp, vel.y});
        vel = rb->velocity();
        if (std::fabs(vel.y) < moveSpeed) rb->setVelocity({vel.x, vel.y + v * speedTemp});
    }

    if (!delayBlock) {
        float y = rb->position().y;
        if (y > 0 && !isUp) {
            isUp = true;
            SetGravity(-gravity);
        }
        if (y < 0 && isUp) {
            isUp = false;
            SetGravity(gravity);
        }
    }

    if (blocked) {
        speedTemp = 0;
        blocked = false;
        if (!delayBlock) {
            startSequence(floatSequence());
            delayBlock = true;
        }
    }
}

void MovementScript::turn(float degrees) {
    Rigidbody2D* rb = rigi2d.get();
    std::uint64_t steps = physicsSteps();
    // Until a step has taken the last move, it is still the current rotation.
    float base = (hasPendingRotation_ && steps == pendingStep_) ? pendingRotation_ : rb->rotation();
    pendingRotation_ = base + degrees;
    pendingStep_ = steps;
    hasPendingRotation_ = true;
    rb->moveRotation(pendingRotation_);
    // The rotation move keeps the body's angular velocity; left alone, the
    // joints' reaction to each turn would spin the main body against it and the
    // stick's angle would no longer be its turning rate (90° a second pointing
    // up). While steering is free the turn alone decides the main body's rotation.
    rb->setAngularVelocity(0);
}

void MovementScript::setHV(float hTemp, float vTemp) {
    h = hTemp;
    v = vTemp;
}

void MovementScript::add_force(Vec2 direction) {
    Rigidbody2D* rb = rigi2d.get();
    if (!delayAddForce) {
        ++countAdd;
        delayAddForce = true;
        Vec2 d = direction.normalized();
        if (rb) {
            Vec2 vel = rb->velocity();
            rb->setVelocity({vel.x * d.x, vel.y * d.y});
        }
        speedTemp = 0;
        if (rb) rb->addForce(d * power * BadLogic::rangerMoveScript);
        startSequence(pushCooldown());
    }
    if (!isAdded) {
        isAdded = true;
        countAddLate = countAdd;
        startSequence(quietWindow());
    }
}

void MovementScript::add_force_FixAI(Vec2 direction) {
    if (!addForceFixAI) {
        try {
            Vec2 d = direction.normalized();
            Rigidbody2D* rb = rigi2d.get();
            if (rb) {
                Vec2 vel = rb->velocity();
                rb->setVelocity({vel.x * d.x, vel.y * d.y});
            }
            speedTemp = 0;
            if (rb) rb->addForce(d * (power / 2.0f) * BadLogic::rangerMoveScript);
            startSequence(fixAICooldown());
            addForceFixAI = true;
        } catch (...) {
            // A failed push must not keep the AI from turning away.
        }
    }
    if (enemyMovemet) enemyMovemet->switchDirection();
}

void MovementScript::SetGravity(float value) {
    for (auto& r : rigi2dAll)
        if (r) r->setGravityScale(value);
    if (auto* rb = rigi2d.get()) rb->setGravityScale(rb->gravityScale() * 2.0f);
}

void MovementScript::checkGravity() {
    Rigidbody2D* rb = rigi2d.get();
    float y = rb ? rb->position().y : gameObject()->position().y;
    if (y > 0) {
        isUp = true;
        SetGravity(-gravity);
    } else {
        isUp = false;
        SetGravity(gravity);
    }
}

void MovementScript::revivePlayer() {
    delayAddForce = false;
    checkGravity();
    speedTemp = 0;
    addForceFixAI = false;
    isAdded = false;
    delayBlock = false;
    speedRo = 1.0f;
    countAdd = 0;
    countAddLate = 0;
}

Seq MovementScript::pushCooldown() {
    co_await WaitRealtime{0.2f};
    co_await EndOfFrame{};
    delayAddForce = false;
}

Seq MovementScript::quietWindow() {
    float held = 0;
    for (;;) {
        co_await WaitGameTime{timeLockControl};
        held += timeLockControl;
        // Pushes every few tenths of a second (two fighters' feet caught in each
        // other, clashing) would otherwise hold the lock for minutes.
        bool tooLong = maxLockControl > 0 && held >= maxLockControl;
        if (countAddLate == countAdd || tooLong) {
            checkGravity();
            isAdded = false;
            countAdd = 0;
            countAddLate = 0;
            co_return;
        }
        countAddLate = countAdd;
    }
}

Seq MovementScript::fixAICooldown() {
    co_await WaitRealtime{0.5f};
    addForceFixAI = false;
}

Seq MovementScript::floatSequence() {
    SetGravity(0);
    co_await WaitRealtime{0.5f};
    checkGravity();
    delayBlock = false;
}

}  // namespace brunthe
