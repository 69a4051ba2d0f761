/*
 * Keeps a fighter's damage count, shows it on a bar and as a darkening overlay, and carries the
 * fighter through death and revival. A blow enters through changeHealth, which recolours the
 * overlay and then lets checkHealth decide on death. Death shuts off the locomotion and splits by
 * side: a player goes to the lose screen, while an enemy falls apart and is removed or replaced.
 * The flag deathed lets death run once, and the revival clears it only near its end.
 */
#include "HealthScript.h"

#include <algorithm>

#include "AccessOptions.h"
#include "AutoCheckOut.h"
#include "BadLogic.h"
#include "Content.h"
#include "Engine.h"
#include "Events.h"
#include "FighterPorts.h"
#include "Log.h"
#include "MovementScript.h"
#include "Physics.h"
#include "Registry.h"
#include "SetupScript.h"
#include "Sprites.h"
#include "SwapColorOnHit.h"
#include "Tags.h"
#include "Ui.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(HealthScript);

namespace {

// Clamps first, so values outside 0 to 1 cannot wrap, then rounds to nearest: 0.45 gives 114.75 +
// 0.5, stored as 115.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }


}  // namespace

Color32 Color32::from(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }
Color Color32::toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

void HealthScript::fields(FieldVisitor& f) {
    f("bloodStrip", bloodStrip);
    f("health", health);
    f("dame", dame);
    f("SPR_S_C", SPR_S_C);
    f("endlessMode", endlessMode);
}

// Gathers the joints and parts once, while they still hang under the fighter. The sequences walk
// these lists, so they are unaffected when fallApartSequence takes parts out of the hierarchy.
void HealthScript::awake() {
    deathed = false;
    GameObject* go = gameObject();
    fixedJoint2D.clear();
    hingeJoint2D.clear();
    swapColorOnHits.clear();
    for (auto* j : go->getComponentsInChildren<FixedJoint2D>(true)) fixedJoint2D.emplace_back(j);
    for (auto* j : go->getComponentsInChildren<HingeJoint2D>(true)) hingeJoint2D.emplace_back(j);
    for (auto* s : go->getComponentsInChildren<SwapColorOnHit>(true)) swapColorOnHits.emplace_back(s);
    movement = go->getComponent<MovementScript>();
    if (auto* setup = go->getComponentInChildren<SetupScript>(true)) colorDame = Color32::from(setup->colorHit);
}

void HealthScript::start() {
    GameObject* go = gameObject();
    Engine& engine = Engine::current();
    // A bar the content gave this fighter is kept: with two enemies a search by
    // tag alone would hand both the same bar.
    if (!bloodStrip) {
        if (go->tag == tags::kPlayer)
            bloodStrip = engine.findWithTag(tags::kPlayerBlood);
        else if (go->tag == tags::kEnemy)
            bloodStrip = engine.findWithTag(tags::kEnemyBlood);
    }

    auto* setup = go->getComponentInChildren<SetupScript>(true);
    // The side is read from the body layer name in the set-up, not from the object's tag, which
    // only chose the bar above. Without a SetupScript the fighter counts as an enemy.
    isPlayer = setup && setup->nameLayer_body == "Player";

    centerTrans = go->find(isPlayer ? "FollowPoint" : "CenterPoint");
    autoCheckOut = centerTrans ? centerTrans->getComponent<AutoCheckOut>() : nullptr;

    if (setup) colorDame = Color32::from(setup->colorHit);
    if (setup && AccessOptions::colorSafe()) {
        // With the colour-blind palette a hurt head darkens within its side's colour.
        Color c = AccessOptions::sideColor(isPlayer, setup->colorNormal);
        colorDame = Color32::from(Color{c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1});
    }
    // The overlay starts transparent; damage raises only this alpha, and the colour stays as
    // chosen above.
    colorDame.a = 0;
    for (auto& s : SPR_S_C) {
        if (!s) continue;
        s->color = colorDame.toColor();
        s->sortingOrder = 3;
    }
    headTrans = go->find("HeadPlayer");
}

void HealthScript::update() {
    // Holds the fighter at the revival point every frame, as physics could otherwise carry it off
    // before the sequence ends.
    if (inRevive) {
        gameObject()->setPosition(posHead);
        if (headTrans) headTrans->setLocalPosition({0, 0});
    }
    if (bloodStrip) {
        if (auto* slider = bar()) slider->setValue(barValue());
    }
}

// The bar is set every frame; its slider is looked up again only when some
// object's components changed or the bar is another object.
Slider* HealthScript::bar() {
    GameObject* o = bloodStrip.get();
    if (o != barObject_ || barVersion_ != GameObject::componentsVersion()) {
        barObject_ = o;
        barSlider_ = o ? o->getComponent<Slider>() : nullptr;
        barVersion_ = GameObject::componentsVersion();
    }
    return barSlider_;
}

float HealthScript::barValue() const {
    // A template without health would divide by zero; such a bar reads empty.
    if (health <= 0) return 0.0f;
    // Falls below zero when the last blow overshoots: 120 damage on 100 health gives -0.2.
    return static_cast<float>(health - dame) / static_cast<float>(health);
}

void HealthScript::changeHealth(int value) {
    Log::info("改变生命值");
    dame += value;
    // Whole percent first, then the alpha, both truncated; past full damage the
    // overlay stays fully dark instead of wrapping round.
    int percent = health > 0 ? dame * 100 / health : 100;
    // With health 150 and damage 50, percent is 33 and the alpha 33 * 255 / 100 = 84.
    setOverlayAlpha(static_cast<std::uint8_t>(std::clamp(percent * 255 / 100, 0, 255)));
    changeColorWithPerDame();
    checkHealth();
}

void HealthScript::checkHealth() {
    Log::info("dame:" + std::to_string(dame) + "  health:" + std::to_string(health));
    // Damage equal to health is already fatal. Later blows on a dead fighter get here too, and
    // death turns them away.
    if (dame >= health) {
        death();
        Log::info("death____________");
    }
}

// Truncates like the overlay's percentage, so the two need not add up to 100: health 150 with
// damage 50 leaves 66 here against 33 there.
int HealthScript::perHealthLeft() const {
    if (health <= 0) return 0;
    return (health - dame) * 100 / health;
}

void HealthScript::setOverlayAlpha(std::uint8_t a) { colorDame.a = a; }

void HealthScript::changeColorWithPerDame() {
    for (auto& s : SPR_S_C)
        if (s) s->color = colorDame.toColor();
}

// Clears the damage only. A fighter already dead stays dead, since deathed is left as it is.
void HealthScript::resetDame() {
    dame = 0;
    setOverlayAlpha(0);
    changeColorWithPerDame();
    checkHealth();
}

void HealthScript::death() {
    if (deathed) return;
    Log::info("死了");
    if (auto* s = port<FightSoundsPort>()) s->playClipDead();
    if (auto* s = port<SlowMotionPort>()) {
        s->slowOnHit();
        s->slowOnDeath();
    }
    if (movement) movement->setEnabled(false);

    GameObject* go = gameObject();
    Engine& engine = Engine::current();
    if (isPlayer) {
        Log::info("isPlayer");
        // A win already recorded stands: a player who dies after it brings up no lose screen.
        if (!BadLogic::win) {
            BadLogic::lose = true;
            startSequence(loseSequence());
        }
    } else {
        Log::info("不是isPlayer");
        if (endlessMode) {
            // The replacement is requested after one second, ahead of this object's removal with a
            // delay of 2, because the sequence belongs to this component.
            startSequence(replacementSequence());
            engine.destroy(go, 2.0f);
        } else {
            if (auto* r = port<RosterPort>()) r->removeEnemy(go->position());
            engine.destroy(go, 4.0f);
        }
        startSequence(fallApartSequence());
    }
    // Set before the camera, the signal and the event, so that whoever reacts to them already
    // finds the fighter dead.
    deathed = true;
    if (auto* c = port<FightCameraPort>(); c && centerTrans) c->removeTarget(centerTrans.get());
    signal(FighterDied{go, isPlayer});
    Events::emit("death", {{"fighter", go->path()}, {"side", side()}, {"tag", go->tag}});
}

Seq HealthScript::loseSequence() {
    auto* match = port<MatchControllerPort>();
    if (auto* hud = port<MatchHudPort>()) {
        if (match && match->twoPlayerSolo())
            hud->setTextSoloMode("1");
        else
            hud->setTextOnLose();
        hud->showPauseButton(false);
    }
    co_await WaitRealtime{1.0f};
    // The port is fetched afresh, as the controller found before the wait may be gone by now.
    if (auto* m = port<MatchControllerPort>()) m->onLose();
}

Seq HealthScript::replacementSequence() {
    co_await WaitRealtime{1.0f};
    if (auto* r = port<RosterPort>()) r->endlessGetEnemy();
}

// Takes the fighter apart over several frames: the head's parent is sorted out first, then come
// the effect, the fixed joints, the hinges and finally the parts. Each reference is tested at use
// because objects can vanish between frames.
Seq HealthScript::fallApartSequence() {
    if (autoCheckOut) autoCheckOut->_findParentHead();
    co_await EndOfFrame{};
    if (auto* fx = port<HitEffectsPort>(); fx && centerTrans) fx->deathEffect(centerTrans->position());
    co_await EndOfFrame{};
    co_await EndOfFrame{};
    for (auto& j : fixedJoint2D)
        if (j) j->setEnabled(false);
    co_await EndOfFrame{};
    for (auto& j : hingeJoint2D)
        if (j) j->setEnabled(false);
    co_await EndOfFrame{};
    // In endless mode the parts get 3 while the fighter's root is destroyed after 2, so they must
    // leave its hierarchy below or they would go with it.
    float t = endlessMode ? 3.0f : 4.0f;
    int parts = 0;
    for (auto& ref : swapColorOnHits) {
        SwapColorOnHit* part = ref.get();
        if (!part) continue;
        part->add_froceOnDeath();
        if (!isPlayer) part->gameObject()->setParent(nullptr, true);
        part->setEnabled(false);
        part->BlockDame_Death();
        if (!isPlayer) part->Destroythisgo(t);
        ++parts;
    }
    if (auto* s = port<SlowMotionPort>()) s->setSlowing(false);
    Events::emit("fallapart", {{"fighter", gameObject()->path()}, {"side", side()}, {"parts", parts}, {"removeAfter", t}});
    co_await EndOfFrame{};
}

int HealthScript::layerPlayer1() const { return Content::layerByName("Player1"); }

void HealthScript::RevivePlayer() { startSequence(reviveSequence()); }

// Runs for about 6.75 s of real time: 0.5 s before the reset, then 0.25 s and 6 s of protection.
// Throughout, deathed stays true, so damage taken meanwhile cannot start a second death.
Seq HealthScript::reviveSequence() {
    co_await WaitRealtime{0.5f};
    if (auto* c = port<FightCameraPort>()) c->reviveStyle();
    if (auto* s = port<SlowMotionPort>()) s->setSlowing(true);
    inRevive = true;
    posHead = {0, 0};
    gameObject()->setPosition(posHead);
    if (headTrans) headTrans->setLocalPosition({0, 0});
    if (autoCheckOut) autoCheckOut->findParentPlayer();
    int layer = layerPlayer1();
    // Switches off contacts within the "Player1" layer until the protection ends. A negative index
    // means there is no such layer, and both calls are skipped.
    if (layer >= 0) Physics2D::ignoreLayerCollision(layer, layer, true);
    dame = 0;
    setOverlayAlpha(0);
    changeColorWithPerDame();
    checkHealth();
    for (auto& j : hingeJoint2D)
        if (j) j->setEnabled(true);
    for (auto& j : fixedJoint2D)
        if (j) j->setEnabled(true);
    // Runs parallel to swapColorOnHits, so that list must keep its order and size until the
    // inertias are restored. Parts without a body keep a 0 that is not read.
    valueInertia.assign(swapColorOnHits.size(), 0.0f);
    for (size_t i = 0; i < swapColorOnHits.size(); ++i) {
        SwapColorOnHit* part = swapColorOnHits[i].get();
        if (!part) continue;
        if (auto* body = part->gameObject()->getComponent<Rigidbody2D>()) {
            body->setVelocity({0, 0});
            valueInertia[i] = body->inertia();
            // A temporary inertia for the protected time; the body's own value was saved just
            // before and must go back afterwards.
            body->setInertia(1.0f);
        }
    }
    co_await WaitRealtime{0.25f};
    if (auto* s = port<SlowMotionPort>()) s->setSlowing(true);
    co_await WaitRealtime{6.0f};
    if (layer >= 0) Physics2D::ignoreLayerCollision(layer, layer, false);
    deathed = false;
    for (size_t i = 0; i < swapColorOnHits.size(); ++i) {
        SwapColorOnHit* part = swapColorOnHits[i].get();
        if (!part) continue;
        part->setEnabled(true);
        part->revivePlayer();
        if (auto* body = part->gameObject()->getComponent<Rigidbody2D>()) body->setInertia(valueInertia[i]);
    }
    // Released only once the parts have their own inertia back; from here update no longer pins
    // the position.
    inRevive = false;
    if (auto* hud = port<MatchHudPort>()) hud->showGuiPlay(true);
    if (movement) {
        movement->revivePlayer();
        // Undoes the switch-off made in death, after the locomotion has reset itself.
        movement->setEnabled(true);
    }
    Events::emit("revive", {{"fighter", gameObject()->path()}});
}

}  // namespace brunthe
