/*
 * Places the fight camera and then shifts only its drawing. In lateUpdate(), follow() averages the
 * framed points into target and snaps or glides there, and drawShake() then works from the
 * position just set. Two flags drive a glide: styleA selects it, and blockStyleA marks that its
 * overlay and end check have been started. slowCam() opens a glide, and glideEndCheck() closes it
 * by reading contact, which follow() renews on every unpaused frame.
 */
#include "CameraScript.h"

#include <algorithm>

#include "BadLogic.h"
#include "Camera.h"
#include "CameraPorts.h"
#include "Engine.h"
#include "Events.h"
#include "Input.h"
#include "OldTVScript.h"
#include "Sprites.h"
#include "Registry.h"
#include "SlowMotionScript.h"
#include "Tags.h"
#include "Time.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(CameraScript);

void CameraScript::fields(FieldVisitor& f) {
    f("player", player);
    f("target", target);
    f("enemiesTrans", enemiesTrans);
    f("OldTV", OldTV);
    f("offOldTV", offOldTV);
}

void CameraScript::providePorts(Ports& p) {
    p.provide<FightCameraPort>(&fighterSide_, lifeToken());
    p.provide<BlowFeelPort>(&blowSide_, lifeToken());
}

void CameraScript::start() {
    Engine& engine = Engine::current();
    if (GameObject* p = engine.findWithTag(tags::kPlayer)) player = p->childNamed("FollowPoint");
    enemiesTrans.clear();
    // Without a roster the list stays empty and the camera follows the player alone.
    if (auto* roster = port<FightRosterView>()) {
        const char* point = modeBoxerNow() ? "1Quad_Nect (1)_2_bot" : "CenterPoint";
        for (GameObject* e : roster->framedEnemies()) enemiesTrans.emplace_back(e ? e->find(point) : nullptr);
    }
    // The arena's inside is its backdrop picture, between the walls, floor and ceiling.
    arena.reset();
    if (GameObject* a = engine.find("Arena"))
        if (GameObject* back = a->childNamed("Backdrop"))
            if (auto* sr = back->getComponent<SpriteRenderer>()) arena = sr->bounds();
    // Every match opens with a glide.
    styleA = true;
    blockStyleA = false;
    offOldTV = false;
}

void CameraScript::slowCam() {
    // A glide already under way is left alone: clearing blockStyleA again would start a second end
    // check and replay the overlay.
    if (styleA) return;
    styleA = true;
    blockStyleA = false;
}

void CameraScript::_RemoveTarger(GameObject* id) {
    if (!id) return;
    // The entry is emptied, not erased, because follow() starts the glide when it meets an empty
    // entry.
    for (auto& e : enemiesTrans)
        if (e.get() == id) e.reset();
}

void CameraScript::addNewEnemies(int value, std::vector<GameObject*> transTemp) {
    slowCam();
    std::vector<Ref<GameObject>> list;
    for (int i = 0; i < value && i < static_cast<int>(transTemp.size()); ++i) list.emplace_back(transTemp[i]);
    startSequence(replaceAtEndOfFrame(std::move(list)));
}

Seq CameraScript::replaceAtEndOfFrame(std::vector<Ref<GameObject>> list) {
    co_await EndOfFrame{};
    enemiesTrans = std::move(list);
}

void CameraScript::shakeOnBlow(float force) {
    // kick() stands first so that the blow shakes the view even when events are off.
    if (shake_.kick(force) && Events::enabled())
        Events::emit("shake", {{"force", force}, {"amplitude", shake_.amplitude()}});
}

// Only the drawing shifts: the position set below, its size and the view
// check read the camera unshaken.
void CameraScript::drawShake() {
    Camera* cam = getComponent<Camera>();
    if (!cam) return;
    // Unscaled time keeps slow motion from stretching the shake.
    shake_.advance(Time::unscaledDeltaTime());
    Vec2 shift = shake_.offset(2 * cam->orthographicSize);
    if (arena) shift = shift + keepInside(gameObject()->position(), cam->viewSize() * 0.5f, *arena, topBarShare(Input::screenSize()));
    cam->drawShift = shift;
}

Vec2 CameraScript::keepInside(Vec2 centre, Vec2 half, const Bounds& a, float topShare) {
    auto axis = [](float c, float h, float lo, float hi) {
        if (!(hi > lo) || !(h > 0)) return 0.0f;
        // Tested before the clamp, which needs its low bound not above its high one. In an arena
        // from 0 to 20, a half size of 5 at centre 3 gives a shift of 2; a half size of 12 gives
        // 7, to the middle.
        if (2 * h >= hi - lo) return (lo + hi) / 2 - c;
        return std::clamp(c, lo + h, hi - h) - c;
    };
    // Vertically only the part of the view below the top bar counts.
    const float k = std::clamp(topShare, 0.0f, 0.5f);
    // With k = 0.2, a view at height 0 with half height 5 counts as centre -1, half 4: from -5 up
    // to 3.
    return {axis(centre.x, half.x, a.min.x, a.max.x), axis(centre.y - half.y * k, half.y * (1 - k), a.min.y, a.max.y)};
}

void CameraScript::lateUpdate() {
    if (!BadLogic::pause) follow();
    drawShake();
}

void CameraScript::follow() {
    GameObject* camObj = gameObject();
    const Vec2 here = camObj->position();
    tempDistanceMax = 0;
    xMax = yMax = 0;
    countIndex = 0;
    // An emptied entry (its fighter died or went) starts one glide and leaves
    // the list, so the camera settles on the new average and snaps again.
    for (size_t i = 0; i < enemiesTrans.size();) {
        GameObject* e = enemiesTrans[i].get();
        if (!e || e->destroyed()) {
            slowCam();
            enemiesTrans.erase(enemiesTrans.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Vec2 p = e->position();
        float d = (p - here).length();
        if (d > tempDistanceMax) {
            tempDistanceMax = d;
            point_Cam_check = p;
        }
        xMax += p.x;
        yMax += p.y;
        countIndex += 1;
        ++i;
    }
    GameObject* follow = player.get();
    if (follow) {
        Vec2 pp = follow->position();
        countIndex += 1;
        // Every point weighs the same: enemies at x 2 and 6 with the player at 10 give 18 / 3 = 6.
        target = {(xMax + pp.x) / countIndex, (yMax + pp.y) / countIndex};
        // Strictly farther only: a tie keeps the enemy.
        if ((pp - here).length() > (point_Cam_check - here).length()) point_Cam_check = pp;
    } else if (countIndex > 0) {
        target = {xMax / countIndex, yMax / countIndex};
    } else {
        target = here;
    }

    if (styleA) {
        // A share of what remains never quite arrives, hence the tolerance in contact: from 10
        // units off, a still target is within 0.05 after 104 frames.
        camObj->setPosition(here + (target - here) * 0.05f);
        if (!blockStyleA) {
            blockStyleA = true;
            startSequence(glideEndCheck());
            if (!offOldTV && OldTV) OldTV->PlayOldTV();
        }
    } else {
        camObj->setPosition(target);
    }
    // Measured after the move, so a snap always counts as contact.
    contact = (camObj->position() - target).length() <= 0.05f;
    if (SlowMotionScript* s = SlowMotionScript::Instance.get()) s->setLookedPlayer(check(point_Cam_check));
}

bool CameraScript::check(Vec2 temp) {
    Camera* cam = getComponent<Camera>();
    if (!cam) cam = Camera::main();
    if (!cam) return false;
    pos = cam->worldToViewportPoint(temp);
    // The lower-left 70 % x 70 % of the view, bounds excluded.
    return pos.x > 0 && pos.x < 0.7f && pos.y > 0 && pos.y < 0.7f;
}

Seq CameraScript::glideEndCheck() {
    for (;;) {
        // Waiting comes before the test, since contact may still be true from the snapping before
        // this glide.
        co_await WaitRealtime{0.5f};
        if (contact) {
            styleA = false;  // blockStyleA stays set until the next glide start
            co_return;
        }
    }
}

}  // namespace brunthe
