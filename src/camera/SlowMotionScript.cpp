#include "SlowMotionScript.h"

#include <cmath>

#include "BadLogic.h"
#include "Camera.h"
#include "CameraPorts.h"
#include "Events.h"
#include "Registry.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(SlowMotionScript);

void SlowMotionScript::fields(FieldVisitor& f) {
    f("cam", cam);
    f("ortgSizeMin", ortgSizeMin);
    f("ortgSizeMax", ortgSizeMax);
    f("ortgSizeNormal", ortgSizeNormal);
    f("timeScale", timeScale);
    f("smooth", smooth);
    f("speedZoomOut", speedZoomOut);
    f("stopcam", stopcam);
    f("timeSacleOnHit", timeSacleOnHit);
    f("realtimeCDOnHit", realtimeCDOnHit);
}

void SlowMotionScript::providePorts(Ports& p) {
    p.provide<SlowMotionPort>(&fighterSide_, lifeToken());
}

void SlowMotionScript::awake() {
    Instance = this;
    if (!cam) cam = getComponent<Camera>();
    if (!cam) cam = Camera::main();
    setSize(16);  // the wide opening shot
}

void SlowMotionScript::start() {
    zoomIn = zoomOUT = false;
    ortgSizeMax += 2;
    slowing = false;
    camstart = true;
    // Nothing physical moves until the ready countdown is over.
    Time::setTimeScale(0);
    delaySwitchZoomIn = delaySwitchZoomOut = false;
}

float SlowMotionScript::size() const { return cam ? cam->orthographicSize : 0; }
void SlowMotionScript::setSize(float s) {
    if (cam) cam->orthographicSize = s;
}

void SlowMotionScript::startCamZoom() {
    startSequence(openingZoom());
    // The countdown runs beside the zoom, not after it.
    if (auto* hud = port<ReadyCountdownPort>()) hud->startCountReady();
}

Seq SlowMotionScript::openingZoom() {
    for (;;) {
        co_await WaitRealtime{smooth};
        if (size() <= ortgSizeNormal) co_return;
        setSize(size() - 0.02f);
    }
}

void SlowMotionScript::update() {
    if (BadLogic::pause || stopcam || camstart) return;
    if (slowOnHit) {
        Time::setTimeScale(timeSacleOnHit);
        if (lookedPlayer) {
            outslow = false;
            if (size() > ortgSizeMin) setSize(size() - 0.1f);
            switchZoomIn();
        } else {
            outslow = true;
            switchZoomOut();
        }
    } else {
        Time::setTimeScale(timeScale);
        if (lookedPlayer)
            switchZoomIn();
        else
            switchZoomOut();
    }
    // setTimeScale keeps the physics step at scale x 0.02 s. Ordinary zooming
    // waits for normal time.
    const bool normalTime = Time::timeScale == timeScale;
    if (zoomOUT && size() < ortgSizeMax && normalTime) setSize(size() + speedZoomOut * Time::deltaTime());
    if (zoomIn && (slowOnHit ? outslow : size() > ortgSizeNormal) && normalTime) setSize(size() - 0.1f);
}

void SlowMotionScript::lateUpdate() {
    long shown = std::lround(size() * 100.0f);
    if (shown == zoomShown_) return;
    zoomShown_ = shown;
    if (Events::enabled()) Events::emit("zoom", {{"size", static_cast<double>(shown) / 100.0}});
}

void SlowMotionScript::switchZoomIn() {
    if (delaySwitchZoomIn) return;
    zoomIn = zoomOUT = false;
    delaySwitchZoomIn = true;
    delaySwitchZoomOut = false;
    startSequence(switchSeq(true));
}

void SlowMotionScript::switchZoomOut() {
    if (delaySwitchZoomOut) return;
    zoomIn = zoomOUT = false;
    delaySwitchZoomOut = true;
    delaySwitchZoomIn = false;
    startSequence(switchSeq(false));
}

Seq SlowMotionScript::switchSeq(bool in) {
    co_await WaitRealtime{0.25f};
    zoomIn = in;
    zoomOUT = !in;
}

void SlowMotionScript::_SlowOnHit() {
    countSlowOnHit += 1;
    if (slowOnHit) return;  // the running window sees the new count
    countSlowOnHitLate = countSlowOnHit;
    slowOnHit = true;
    emitSlowmo(true, false);
    startSequence(windowCheck(realtimeCDOnHit));
}

// A window ends when no request came during it; each later request buys one
// more window. A fresh sequence per window keeps the resume order of
// same-frame waits the order in which they were started.
Seq SlowMotionScript::windowCheck(float wait) {
    co_await WaitRealtime{wait};
    if (countSlowOnHitLate == countSlowOnHit) {
        if (slowDeath) {
            slowDeath = false;  // an earlier hit window must not end a death's slow motion
        } else if (slowOnHit) {
            slowOnHit = false;
            emitSlowmo(false, false);
        }
        countSlowOnHit = countSlowOnHitLate = 0;
        co_return;
    }
    countSlowOnHitLate = countSlowOnHit;
    startSequence(windowCheck(realtimeCDOnHit));
}

void SlowMotionScript::_slowOnDeath() {
    slowOnHit = true;
    slowDeath = true;
    // A controller told to manage nothing leaves the time scale alone here too:
    // nothing of it would ever restore it.
    if (!stopcam) Time::setTimeScale(0.01f);
    emitSlowmo(true, true);
    // Started before the window check, so it clears slowDeath first when both end together.
    startSequence(deathSeq());
    startSequence(windowCheck(0.8f));
}

Seq SlowMotionScript::deathSeq() {
    co_await WaitRealtime{0.8f};
    slowDeath = false;
}

void SlowMotionScript::emitSlowmo(bool on, bool death) {
    if (Events::enabled()) Events::emit("slowmo", {{"on", on}, {"death", death}});
}

}  // namespace brunthe
