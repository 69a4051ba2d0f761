/*
 * Takes a gun's shot from a timer to a bullet in flight. While the weapon script is marked used,
 * the gun counts game time and starts a sequence that pushes the weapon, shows the flash and asks
 * the shared pool for a bullet. The pool creates its bullets inactive at start and hands out the
 * first inactive one it finds. Deactivating a bullet is all it takes to return it, so the active
 * state is the pool's only bookkeeping.
 */
#include "Firearms.h"

#include <cmath>

#include "Audio.h"
#include "Engine.h"
#include "Events.h"
#include "Physics.h"
#include "Registry.h"
#include "Sprites.h"
#include "StickWeaponScript.h"
#include "Store.h"
#include "StoredKeys.h"
#include "Tags.h"
#include "Time.h"
#include "WeaponAssets.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(PistolWeaponScript);
BRUNTHE_REGISTER_COMPONENT(BulletPistol);
BRUNTHE_REGISTER_COMPONENT(BulletPoolingManager);

Ref<BulletPoolingManager> BulletPoolingManager::Instance;

namespace {
// Sound is on only when the stored flag is exactly 1; a missing key reads 0.
bool soundOn() { return Store::getInt(keys::SOUND) == 1; }
}  // namespace

// ---------------------------------------------------------------- gun

void PistolWeaponScript::fields(FieldVisitor& f) {
    f("MAC10", MAC10);
    f("Stick", Stick);
    f("sprMuzz", sprMuzz);
    f("posStart", posStart);
    f("posEnd", posEnd);
    f("posDirectionAdForce", posDirectionAdForce);
}

void PistolWeaponScript::start() {
    showMuzzle(false);
    timeShoot = Random::range(1.2f, 1.6f);
}

void PistolWeaponScript::update() {
    // The timer pauses while the gun is not held and is not cleared: one dropped at 1.0 of 1.4
    // seconds fires about 0.4 seconds after it is taken up again.
    if (!Stick || !Stick->used) return;
    timer += Time::deltaTime();
    if (timer > timeShoot) {
        _Shoot();
        timer = 0;
    }
}

void PistolWeaponScript::_Shoot() { startSequence(shotSeq()); }

// Waits in game time: slow motion slows the firing too. The whole sequence is
// shorter than the shortest interval, so one gun's shots never overlap.
Seq PistolWeaponScript::shotSeq() {
    // Read once before the first wait, so the kick back and the swing forward use the same line
    // even if the gun turns in between.
    Vec2 d = posDirectionAdForce ? posDirectionAdForce->position() - gameObject()->position() : Vec2{};
    if (Stick) Stick->addFoce_Pistol_01(-d);
    co_await WaitGameTime{0.8f};
    // Checked again because the weapon may be gone after the wait.
    if (Stick) Stick->addFoce_Pistol(d);
    showMuzzle(true);
    co_await EndOfFrame{};
    if (auto* pool = BulletPoolingManager::Instance.get()) pool->playSound();
    co_await WaitGameTime{0.1f};
    // Each call reads the muzzle points afresh, so the bullets of a burst follow a gun that is
    // still moving.
    fire();
    if (MAC10) {
        co_await WaitGameTime{0.1f};
        fire();
        co_await WaitGameTime{0.1f};
        fire();
        co_await WaitGameTime{0.1f};
    }
    showMuzzle(false);
}

void PistolWeaponScript::fire() {
    bool released = false;
    if (posStart && posEnd)
        if (auto* pool = BulletPoolingManager::Instance.get())
            released = pool->_ChooseBullet(posStart->position(), posEnd->position() - posStart->position());
    // Sent even when no bullet left; the bullet value tells the two cases apart.
    Events::emit("shot", {{"weapon", gameObject()->name}, {"bullet", released}});
}

void PistolWeaponScript::showMuzzle(bool on) {
    if (sprMuzz) sprMuzz->setEnabled(on);
}

// ---------------------------------------------------------------- bullet

void BulletPistol::fields(FieldVisitor& f) { f("moveSpeed", moveSpeed); }

void BulletPistol::awake() {
    WeaponAssets::registerAll();
    body_ = getComponent<Rigidbody2D>();
    if (body_) body_->setContinuousCollision(true);
}

void BulletPistol::SetOnStart(Vec2 pos, Vec2 direction) {
    GameObject* o = gameObject();
    o->setPosition(pos);
    // Only the angle of the direction counts: (0, 2) and (0, 5) both give 90 degrees, and the
    // speed comes from moveSpeed alone.
    o->setRotation(std::atan2(direction.y, direction.x) * kRad2Deg);
    shooted = true;
    fly();
}

// The flight goes through the body's velocity rather than a teleport every
// frame, so the continuous pass keeps a fast bullet from skipping past a thin part.
void BulletPistol::fly() {
    if (!body_) {
        float a = gameObject()->rotation() * kDeg2Rad;
        gameObject()->setPosition(gameObject()->position() +
                                  Vec2{std::cos(a), std::sin(a)} * (moveSpeed * Time::deltaTime()));
        return;
    }
    float a = gameObject()->rotation() * kDeg2Rad;
    // Set again each frame, so whatever slowed or bent the flight is overridden by the object's
    // current heading; the spin is zeroed to keep that heading steady.
    body_->setVelocity(Vec2{std::cos(a), std::sin(a)} * moveSpeed);
    body_->setAngularVelocity(0);
}

void BulletPistol::update() {
    if (shooted) fly();
}

void BulletPistol::onTriggerEnter(Collider2D* other) {
    if (other && other->gameObject()->tag == tags::kPlatform) gameObject()->setActive(false);
}

// Clearing the flag here covers each way a bullet can be switched off, so a reactivated one does
// not fly before SetOnStart.
void BulletPistol::onDisable() { shooted = false; }

// ---------------------------------------------------------------- pool

void BulletPoolingManager::fields(FieldVisitor& f) {
    f("prefBullet", prefBullet);
    f("numberBullet", numberBullet);
    f("ad", ad);
}

void BulletPoolingManager::start() {
    WeaponAssets::registerAll();
    // The stored flag is read only here, so a later change has no effect on this pool until start
    // runs again.
    if (ad) ad->mute = !soundOn();
    Instance = this;
    go.clear();
    bulletPistol.clear();
    Engine* e = Engine::get();
    if (!e || prefBullet.empty()) return;
    for (int i = 0; i < numberBullet; ++i) {
        GameObject* b = e->instantiate(prefBullet, gameObject()->position(), 0, gameObject());
        // A failed copy ends the filling; the pool then works with the bullets it has.
        if (!b) break;
        b->setActive(false);
        // Both lists grow together, so one index means the same bullet in each.
        go.emplace_back(b);
        bulletPistol.emplace_back(b->getComponent<BulletPistol>());
    }
}

void BulletPoolingManager::playSound() {
    if (ad) ad->playOneShot(ad->clip, 1.0f);
}

bool BulletPoolingManager::_ChooseBullet(Vec2 pos, Vec2 direction) {
    for (size_t i = 0; i < go.size(); ++i) {
        GameObject* b = go[i].get();
        if (!b || b->activeSelf()) continue;
        // Activating marks the bullet as taken, so another shot in the same frame gets the next
        // one.
        b->setActive(true);
        if (BulletPistol* bp = i < bulletPistol.size() ? bulletPistol[i].get() : nullptr) bp->SetOnStart(pos, direction);
        return true;
    }
    return false;
}

}  // namespace brunthe
