#pragma once
// The fight camera: every frame, after all updates, it goes to the average of
// the player's follow point and the framed enemies' centre points; when the set
// of framed fighters changes it glides there (5 % of the way per frame) with a
// short old-TV overlay, and snaps again once a 0.5 s check finds it within
// 0.05 of its target. It also tells slow motion whether the fighter farthest
// from it sits inside the lower-left 70 % x 70 % of the view.
//
// What is drawn may differ from that view, never the view itself: a landed
// blow shakes the drawing (ScreenShake), and the drawing keeps inside the
// arena (its "Backdrop" picture under the scene's "Arena": the space between
// walls, floor and ceiling), or centred on it where the view is the larger,
// so the empty space beyond the walls stays out of the picture. Framing, slow
// motion and every rule read the camera unshifted.
#include <algorithm>
#include <optional>
#include <vector>

#include "FighterPorts.h"
#include "Object.h"
#include "Ref.h"
#include "ScreenShake.h"
#include "Seq.h"

namespace brunthe {

class OldTVScript;

class CameraScript : public Component {
    BRUNTHE_COMPONENT(CameraScript)
public:
    static inline Ref<CameraScript> Instance;  // the newest

    Ref<GameObject> player;  // the player's "FollowPoint"
    Vec2 target;             // where the camera goes this frame (its depth stays -10)
    std::vector<Ref<GameObject>> enemiesTrans;
    bool styleA = false;
    bool blockStyleA = false;
    Ref<OldTVScript> OldTV;
    bool offOldTV = false;
    float tempDistanceMax = 0;
    Vec2 point_Cam_check;
    float xMax = 0, yMax = 0;
    int countIndex = 0;
    bool contact = true;
    Vec2 pos;  // viewport position of point_Cam_check, as last measured

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& p) override;
    void awake() override { Instance = this; }
    void start() override;
    void lateUpdate() override;

    void _RemoveTarger(GameObject* id);
    bool check(Vec2 temp);
    // New enemies enter: a glide at once, the framed list replaced by the first
    // `value` points of `transTemp` at the end of the frame.
    void addNewEnemies(int value, std::vector<GameObject*> transTemp);
    void slowCam();  // a glide
    GameObject* followPoint() const { return player.get(); }  // the player's "FollowPoint"
    void shakeOnBlow(float force);
    // The shift that keeps a view centred at `centre`, `half` its half size,
    // inside `arena`: along an axis where the view is the larger, it is
    // centred on the arena instead. The top `topShare` of the view's height
    // is left out (the match's top bar covers it).
    static Vec2 keepInside(Vec2 centre, Vec2 half, const Bounds& arena, float topShare = 0);
    static constexpr float kTopBarShare = 96.0f / 720;  // the match's top bar at the reference height
    // The share of a window's height the top bar covers: kTopBarShare from 16:9 on, less on a
    // narrower window, where the match's canvas keeps its width and the bar its 96 units.
    static float topBarShare(Vec2 window) {
        if (!(window.x > 0) || !(window.y > 0)) return kTopBarShare;
        return kTopBarShare * std::min(1.0f, (window.x / window.y) / (1280.0f / 720));
    }
    std::optional<Bounds> arena;  // found at start; none without an arena backdrop

    const ScreenShake& shake() const { return shake_; }

private:
    struct FighterSide : FightCameraPort {
        CameraScript* s;
        explicit FighterSide(CameraScript* owner) : s(owner) {}
        void removeTarget(GameObject* t) override { s->_RemoveTarger(t); }
        void reviveStyle() override { s->slowCam(); }
    } fighterSide_{this};
    struct BlowSide : BlowFeelPort {
        CameraScript* s;
        explicit BlowSide(CameraScript* owner) : s(owner) {}
        void blowFelt(float force) override { s->shakeOnBlow(force); }
    } blowSide_{this};
    ScreenShake shake_;
    void follow();     // the camera's own place, this frame
    void drawShake();  // then the drawing's shift from it
    Seq glideEndCheck();
    Seq replaceAtEndOfFrame(std::vector<Ref<GameObject>> list);
};

}  // namespace brunthe
