/*
 * Turns an attack kind into what a blow needs: its name, a translated label, a sound group and a
 * strength. Kinds travel between these functions as text, and the enum is only the index into
 * kTypeAttackNames, so the two lists must keep the same order. The translation keys are a separate
 * table matched by name, so their order is free.
 */
#include "TypeAttack.h"

#include <algorithm>
#include <cmath>

#include "FighterPorts.h"
#include "Registry.h"
#include "Tags.h"
#include "Texts.h"

namespace brunthe {

namespace {

// Each kind's key in the language tables ("hit.kind.<key>").
const std::pair<const char*, const char*> kKindKeys[] = {
    {"KICK", "kick"},
    {"PUNCH", "punch"},
    {"STICK", "stick"},
    {"SWORD", "sword"},
    {"DAGGER", "dagger"},
    {"BATON", "baton"},
    {"GLOVES", "gloves"},
    {"NUNCHAKU", "nunchaku"},
    {"SPIKES", "spikes"},
    {"PISTOL", "pistol"},
    {"BULLET", "bullet"},
    {"MAC10", "mac10"},
    {"AXE", "axe"},
    {"BUTT", "butt"},
    {"飞踢", "flying_kick"},
    {"猛锤", "hammer"},
    {"敲击", "knock"},
    {"刀砍", "slash"},
    {"闪避", "dodge"},
    {"警棍", "club"},
    {"拳击", "boxing"},
    {"双截棍", "flail"},
    {"尖刺", "spike"},
    {"射击", "shoot"},
    {"枪击", "gunshot"},
    {"冲锋枪", "smg"},
    {"斧头猛砍", "axe_chop"},
    {"撞击", "ram"},
    {"反击", "counter"},
    {"BOUNCE", "bounce"},
};

}  // namespace

std::string hitLabel(const std::string& partTag, const std::string& kind) {
    std::string part = partTag;
    if (partTag == tags::kHead || partTag == tags::kJudgingHead) part = tr("hit.part.head");
    else if (partTag == tags::kHand) part = tr("hit.part.hand");
    else if (partTag == tags::kLeg) part = tr("hit.part.leg");
    else if (partTag == tags::kArm) part = tr("hit.part.arm");
    else if (partTag == tags::kBody) part = tr("hit.part.body");
    std::string shown = kind;
    // Compares against kind, not shown, so a translated text can never match a later entry.
    for (const auto& [name, key] : kKindKeys)
        if (kind == name) shown = tr(std::string("hit.kind.") + key);
    // With an empty part the label is the kind alone, without a leading space; with both empty it
    // is empty.
    if (part.empty()) return shown;
    return shown.empty() ? part : part + " " + shown;
}

std::string typeAttackName(TYPE_ATTACK t) {
    // A negative value wraps to a huge index here, so the one upper-bound check rejects it too.
    auto i = static_cast<size_t>(t);
    return i < kTypeAttackNames.size() ? kTypeAttackNames[i] : std::string();
}

BlowSound blowSoundOf(const std::string& kind) {
    using T = TYPE_ATTACK;
    auto at = std::find(kTypeAttackNames.begin(), kTypeAttackNames.end(), kind);
    if (at == kTypeAttackNames.end()) return BlowSound::Fist;  // "BOUNCE", none
    // The position found in the name list is cast back to the enum, so a name out of step would
    // pick another kind's sound.
    switch (static_cast<T>(at - kTypeAttackNames.begin())) {
        case T::KICK:
        case T::飞踢:
            return BlowSound::Leg;
        case T::STICK: case T::SWORD: case T::DAGGER: case T::BATON: case T::NUNCHAKU: case T::SPIKES:
        case T::PISTOL: case T::BULLET: case T::MAC10: case T::AXE: case T::猛锤: case T::敲击: case T::刀砍:
        case T::警棍: case T::双截棍: case T::尖刺: case T::射击: case T::枪击: case T::冲锋枪: case T::斧头猛砍:
            return BlowSound::Weapon;
        default:
            return BlowSound::Fist;  // PUNCH, GLOVES, BUTT, 闪避, 拳击, 撞击, 反击
    }
}

float blowForce(int amount, float impactSpeed) {
    // NaN would pass through the clamp below, so a non-finite speed counts as 0 and gets the
    // lowest factor.
    const float speed = std::isfinite(impactSpeed) ? impactSpeed : 0;
    // Amount 10 at speed 6 gives 10 * 2 = 20; at speed 0 it gives 5, and from speed 9 up it stays
    // at 30. A negative amount gives 0.
    return static_cast<float>(std::max(amount, 0)) * std::clamp(speed / 3.0f, 0.5f, 3.0f);
}

const char* blowSoundName(BlowSound s) {
    switch (s) {
        case BlowSound::Leg: return "leg";
        case BlowSound::Weapon: return "weapon";
        default: return "fist";
    }
}

void TypeAttack::fields(FieldVisitor& f) { f("typeAttack", typeAttack, kTypeAttackNames); }

BRUNTHE_REGISTER_COMPONENT(TypeAttack);

}  // namespace brunthe
