#pragma once
// The kind of attack an attacking part, weapon, hazard or bullet carries. The
// name of each value is the text shown in the floating hit texts, so the
// identifiers are the display texts themselves (Chinese ones included).
#include <array>
#include <string>

#include "Object.h"

namespace brunthe {

enum class TYPE_ATTACK {
    KICK,
    PUNCH,
    STICK,
    SWORD,
    DAGGER,
    BATON,
    GLOVES,
    NUNCHAKU,
    SPIKES,
    PISTOL,
    BULLET,
    MAC10,
    AXE,
    BUTT,
    飞踢,
    猛锤,
    敲击,
    刀砍,
    闪避,
    警棍,
    拳击,
    双截棍,
    尖刺,
    射击,
    枪击,
    冲锋枪,
    斧头猛砍,
    撞击,
    反击,
};

inline constexpr std::array<const char*, 29> kTypeAttackNames = {
    "KICK", "PUNCH", "STICK", "SWORD", "DAGGER", "BATON", "GLOVES", "NUNCHAKU", "SPIKES", "PISTOL",
    "BULLET", "MAC10", "AXE", "BUTT", "飞踢", "猛锤", "敲击", "刀砍", "闪避", "警棍",
    "拳击", "双截棍", "尖刺", "射击", "枪击", "冲锋枪", "斧头猛砍", "撞击", "反击",
};

// The name of a kind (as content and the event log write it); empty for a value outside the list.
std::string typeAttackName(TYPE_ATTACK t);
// A hit's floating label in the shown language: the body part's tag ("头部")
// and the blow's kind ("KICK", "刀砍", "BOUNCE"); an unknown part or kind shows as given.
std::string hitLabel(const std::string& partTag, const std::string& kind);

class TypeAttack : public Component {
    BRUNTHE_COMPONENT(TypeAttack)
public:
    TYPE_ATTACK typeAttack = TYPE_ATTACK::KICK;

    void fields(FieldVisitor& f) override;
    std::string name() const { return typeAttackName(typeAttack); }
};

}  // namespace brunthe
