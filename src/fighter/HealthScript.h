#pragma once
// A fighter's health: damage counted upwards against `health`, shown on the
// health bar and as a darkening overlay; death (limp fighter; an enemy falls
// apart and is removed; the player's death leads to the lose screen) and the
// player's revival at the arena centre.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class MovementScript;
class SwapColorOnHit;
class SetupScript;
class AutoCheckOut;
class FixedJoint2D;
class HingeJoint2D;
class SpriteRenderer;

// A colour of four bytes; the overlay's alpha is counted in whole steps of 1/255.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    static Color32 from(Color c);
    Color toColor() const;
};

class HealthScript : public Component {
    BRUNTHE_COMPONENT(HealthScript)
public:
    Ref<GameObject> bloodStrip;             // the health bar (a Slider), found by tag at start
    int health = 10;                        // maximum, from the template
    int dame = 0;                           // damage taken
    bool isPlayer = false;
    Ref<MovementScript> movement;
    bool deathed = false;
    Ref<GameObject> centerTrans;            // "FollowPoint" (player side) or "CenterPoint"
    std::vector<Ref<SpriteRenderer>> SPR_S_C;  // the two overlay sprites
    Color32 colorDame{255, 255, 255, 0};
    bool endlessMode = false;
    Ref<AutoCheckOut> autoCheckOut;
    Ref<GameObject> headTrans;              // "HeadPlayer"
    std::vector<Ref<FixedJoint2D>> fixedJoint2D;
    std::vector<Ref<HingeJoint2D>> hingeJoint2D;
    std::vector<Ref<SwapColorOnHit>> swapColorOnHits;
    bool inRevive = false;
    Vec2 posHead{0, 0};
    std::vector<float> valueInertia;

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;
    void update() override;

    void changeHealth(int value);
    void checkHealth();
    int perHealthLeft() const;
    void changeColorWithPerDame();
    void resetDame();
    void death();
    void RevivePlayer();

    // The side named in events: "player" or "enemy".
    const char* side() const { return isPlayer ? "player" : "enemy"; }
    // The slider value the bar shows: (health - dame) / health.
    float barValue() const;

private:
    Seq loseSequence();
    Seq replacementSequence();
    Seq fallApartSequence();
    Seq reviveSequence();
    void setOverlayAlpha(std::uint8_t a);
    int layerPlayer1() const;
};

}  // namespace brunthe
