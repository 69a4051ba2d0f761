#include "TypeAttack.h"

#include <algorithm>
#include <cmath>

#include "FighterPorts.h"
#include "Registry.h"

namespace brunthe {

std::string typeAttackName(TYPE_ATTACK t) {
    auto i = static_cast<size_t>(t);
    return i < kTypeAttackNames.size() ? kTypeAttackNames[i] : std::string();
}

BlowSound blowSoundOf(const std::string& kind) {
    using T = TYPE_ATTACK;
    auto at = std::find(kTypeAttackNames.begin(), kTypeAttackNames.end(), kind);
    if (at == kTypeAttackNames.end()) return BlowSound::Fist;  // "BOUNCE", none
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
    const float speed = std::isfinite(impactSpeed) ? impactSpeed : 0;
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
