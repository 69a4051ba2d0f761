#pragma once
// A small world for the felt blow: a camera object, stand-in fighters (a
// tagged root with its framing point), the effect pools and the sound player,
// each made on demand; an in-memory store with music and sound on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio.h"
#include "AudioPlayers.h"
#include "BadLogic.h"
#include "Camera.h"
#include "CameraScript.h"
#include "GfxSystem.h"
#include "HitEffects.h"
#include "Input.h"
#include "Records.h"
#include "SlowMotionScript.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TestWorld.h"
#include "Time.h"

namespace brunthe::test {

class FeltWorld {
public:
    FeltWorld() {
        Records::resetAll();
        Store::open("");
        Store::setInt(keys::MUSIC, 1);
        Store::setInt(keys::SOUND, 1);
        Input::setScreenSize({1280, 720});
        w.engine->addSystem(&audio);
    }
    ~FeltWorld() {
        w.engine->removeSystem(&audio);
        Store::close();
        Records::resetAll();
    }

    Engine& engine() { return *w.engine; }
    void frames(int n) { w.frames(n); }
    void seconds(double s) { w.seconds(s); }
    double now() const { return Time::unscaledTime(); }

    // A fighter stand-in: a root tagged "Player" or "Enemy" and its framing point.
    GameObject* fighter(const std::string& tag, Vec2 at) {
        GameObject* root = engine().createObject(tag == "Player" ? "Player" : "Enemy");
        root->tag = tag;
        root->setPosition(at);
        engine().createObject(tag == "Player" ? "FollowPoint" : "CenterPoint", root);
        return root;
    }
    static GameObject* point(GameObject* fighter) {
        GameObject* p = fighter->childNamed("FollowPoint");
        return p ? p : fighter->childNamed("CenterPoint");
    }

    // The main camera at the origin, size 5.
    GameObject* camera() {
        if (!cam) {
            cam = engine().createObject("Main Camera");
            cam->tag = "MainCamera";
            cam->addComponent<Camera>()->orthographicSize = 5;
        }
        return cam;
    }
    // Slow motion as a running match has it (countdown over, normal time).
    SlowMotionScript* runningSlowMotion() {
        auto* s = camera()->addComponent<SlowMotionScript>();
        frames(1);
        s->setCamstart(false);
        Time::setTimeScale(s->timeScale);
        return s;
    }

    // The sound player with its two sources.
    SoundManager* soundPlayer() {
        GameObject* o = engine().createObject("SoundManager");
        auto* dame = engine().createObject("Dame", o)->addComponent<AudioSource>();
        auto* hit = engine().createObject("Hit", o)->addComponent<AudioSource>();
        auto* s = o->addComponent<SoundManager>();
        s->Audio_Dame = dame;
        s->Audio_Hit = hit;
        return s;
    }

    // A particle pool of `size` copies of a template.
    CreateObjectPooling* pool(const std::string& name, const std::string& templ, int size) {
        GameObject* o = new GameObject(name);
        auto* p = o->addComponent<CreateObjectPooling>();
        p->pref = templ;
        p->maxnumOb = size;
        engine().adopt(o);
        return p;
    }
    static int activeMembers(const std::vector<Ref<GameObject>>& members) {
        int n = 0;
        for (auto& m : members) n += m && m->activeSelf();
        return n;
    }

    TestWorld w;
    AudioSystem audio{true};
    GameObject* cam = nullptr;
};

}  // namespace brunthe::test
