#include "TypeAttack.h"

#include "Registry.h"

namespace brunthe {

std::string typeAttackName(TYPE_ATTACK t) {
    auto i = static_cast<size_t>(t);
    return i < kTypeAttackNames.size() ? kTypeAttackNames[i] : std::string();
}

void TypeAttack::fields(FieldVisitor& f) { f("typeAttack", typeAttack, kTypeAttackNames); }

BRUNTHE_REGISTER_COMPONENT(TypeAttack);

}  // namespace brunthe
