#pragma once
// A small world for the audio players: an in-memory store with music and
// sound on, the audio system, and the sound player with its two sources.
#include <gtest/gtest.h>

#include "Audio.h"
#include "AudioPlayers.h"
#include "GfxSystem.h"
#include "Store.h"
#include "StoredKeys.h"
#include "TestWorld.h"

namespace brunthe::test {

class AudioWorld {
public:
    AudioWorld() {
        Store::open("");
        Store::setInt(keys::MUSIC, 1);
        Store::setInt(keys::SOUND, 1);
        w.engine->addSystem(&audio);
    }
    ~AudioWorld() {
        w.engine->removeSystem(&audio);
        Store::close();
    }

    Engine& engine() { return *w.engine; }
    void frames(int n) { w.frames(n); }
    void seconds(double s) { w.seconds(s); }

    SoundManager* soundPlayer() {
        GameObject* o = engine().createObject("SoundManager");
        auto* dame = engine().createObject("Dame", o)->addComponent<AudioSource>();
        auto* hit = engine().createObject("Hit", o)->addComponent<AudioSource>();
        auto* s = o->addComponent<SoundManager>();
        s->Audio_Dame = dame;
        s->Audio_Hit = hit;
        return s;
    }

    TestWorld w;
    AudioSystem audio{true};
};

}  // namespace brunthe::test
