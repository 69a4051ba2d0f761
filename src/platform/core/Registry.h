#pragma once
// Components created from content by type name. A component's source file
// registers it once at file scope:
//     BRUNTHE_REGISTER_COMPONENT(MovementScript);
// (the game libraries are linked whole, so every registration is kept).
// An unknown name in a file is a content error, never a silent skip.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Object.h"

namespace brunthe {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static ComponentRegistry& global();

    template <class T> bool add() {
        factories_[T::kTypeName] = [] { return std::make_unique<T>(); };
        return true;
    }
    void add(const std::string& name, Factory f) { factories_[name] = std::move(f); }
    bool has(const std::string& name) const { return factories_.count(name) != 0; }
    std::unique_ptr<Component> create(const std::string& name) const {
        auto it = factories_.find(name);
        return it == factories_.end() ? nullptr : it->second();
    }

private:
    std::map<std::string, Factory> factories_;
};

#define BRUNTHE_REGISTER_COMPONENT(Type) \
    [[maybe_unused]] static const bool brunthe_registered_##Type = ::brunthe::ComponentRegistry::global().add<Type>()

}  // namespace brunthe
