#pragma once
// Guns: hand weapons (a StickWeaponScript on the same object) that fire on
// their own while held, at an interval drawn once per gun. A shot kicks the
// gun back, swings it forward, flashes, sounds and releases one bullet (three
// for the machine pistol) from the scene's bullet pool. Bullets fly straight
// until they meet the ground or a fighter, then go back to the pool.
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class AudioSource;
class Rigidbody2D;
class SpriteRenderer;
class StickWeaponScript;

class PistolWeaponScript : public Component {
    BRUNTHE_COMPONENT(PistolWeaponScript)
public:
    bool MAC10 = false;  // fires a burst of three
    Ref<StickWeaponScript> Stick;
    Ref<SpriteRenderer> sprMuzz;
    float timer = 0;        // seconds of game time held since the last shot began
    float timeShoot = 1.0f;  // drawn at start from [1.2, 1.6]
    Ref<GameObject> posStart;             // muzzle: bullets appear here
    Ref<GameObject> posEnd;               // ahead of the muzzle: bullets fly towards it
    Ref<GameObject> posDirectionAdForce;  // the gun swings towards it before firing

    void fields(FieldVisitor& f) override;
    void start() override;
    void update() override;

    void _Shoot();

private:
    Seq shotSeq();
    void fire();
    void showMuzzle(bool on);
};

class BulletPistol : public Component {
    BRUNTHE_COMPONENT(BulletPistol)
public:
    float moveSpeed = 20.0f;  // world units per second of game time
    bool shooted = false;     // in flight

    void fields(FieldVisitor& f) override;
    void awake() override;
    void update() override;
    void onDisable() override;
    void onTriggerEnter(Collider2D* other) override;

    void SetOnStart(Vec2 pos, Vec2 direction);

private:
    void fly();
    Ref<Rigidbody2D> body_;
};

class BulletPoolingManager : public Component {
    BRUNTHE_COMPONENT(BulletPoolingManager)
public:
    static Ref<BulletPoolingManager> Instance;
    std::string prefBullet;  // the bullet template
    std::vector<Ref<GameObject>> go;
    std::vector<Ref<BulletPistol>> bulletPistol;
    int numberBullet = 0;
    Ref<AudioSource> ad;

    void fields(FieldVisitor& f) override;
    void start() override;

    void playSound();
    // Fires the first idle bullet; false when every bullet is in flight.
    bool _ChooseBullet(Vec2 pos, Vec2 direction);
};

}  // namespace brunthe
