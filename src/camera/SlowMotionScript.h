#pragma once
// Slow motion and zoom: owns the global time scale during a match and the
// camera's size. The match opens frozen while the camera zooms in from a wide
// shot; every damaging blow slows the world for a fifth of a second of real
// time, every death for 0.8 s; the camera closes in while every fighter sits
// well inside the view and backs out when one nears the edge. All its timers
// run on real time, so the slow motion they control does not stretch them.
#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class Camera;

class SlowMotionScript : public Component {
    BRUNTHE_COMPONENT(SlowMotionScript)
public:
    static inline Ref<SlowMotionScript> Instance;  // the newest

    Ref<Camera> cam;
    float ortgSizeMin = 7;
    float ortgSizeMax = 11;  // the scene's value; 2 is added at start
    float ortgSizeNormal = 9;
    float timeScale = 1;
    bool zoomIn = false;
    bool zoomOUT = false;
    float smooth = 0.01f;  // seconds between the opening zoom's steps
    bool camstart = true;
    bool slowing = true;
    float speedZoomOut = 2;  // size units per second of game time
    bool lookedPlayer = false;
    float timeSacleOnHit = 0.05f;
    float realtimeCDOnHit = 0.2f;
    bool outslow = false;
    bool stopcam = false;
    bool delaySwitchZoomIn = false;
    bool delaySwitchZoomOut = false;
    bool slowOnHit = false;
    int countSlowOnHit = 0;
    int countSlowOnHitLate = 0;
    bool slowDeath = false;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& p) override;
    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    void _SlowOnHit();
    void _slowOnDeath();
    float size() const;
    void setSize(float s);

    // The opening zoom; the ready countdown starts with it, at once.
    void startCamZoom();
    void setCamstart(bool on) { camstart = on; }  // false once the countdown is over
    void SetCamNormal() { setSize(14); }          // at once (pause, win, loss)
    float normalTimeScale() const { return timeScale; }  // the time scale of a running match
    void setLookedPlayer(bool inView) { lookedPlayer = inView; }  // the fight camera's in-view judgement

private:
    // The fighters' side: blows, deaths and the slowing flag.
    struct FighterSide : SlowMotionPort {
        SlowMotionScript* s;
        explicit FighterSide(SlowMotionScript* owner) : s(owner) {}
        void slowOnHit() override { s->_SlowOnHit(); }
        void slowOnDeath() override { s->_slowOnDeath(); }
        void setSlowing(bool on) override { s->slowing = on; }
    } fighterSide_{this};
    void switchZoomIn();
    void switchZoomOut();
    Seq openingZoom();
    Seq switchSeq(bool in);
    Seq windowCheck(float wait);
    Seq deathSeq();
    void emitSlowmo(bool on, bool death);
    long zoomShown_ = -1;  // the size last reported, in hundredths
};

}  // namespace brunthe
