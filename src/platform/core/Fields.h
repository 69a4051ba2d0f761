#pragma once
// One list of fields per component drives loading from content files, dumping
// and cloning. A component writes
//     void fields(FieldVisitor& f) override { f("moveSpeed", moveSpeed); f("rigi2d", rigi2d); }
// and the loader, the dumper and the cloner all walk that list.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "Math.h"
#include "Ref.h"

namespace brunthe {

class GameObject;
class Component;

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, int& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, Vec2& v) = 0;
    virtual void field(const char* name, Color& v) = 0;
    virtual void field(const char* name, std::vector<int>& v) = 0;
    virtual void field(const char* name, std::vector<float>& v) = 0;
    virtual void field(const char* name, std::vector<std::string>& v) = 0;

    // A set of the 32 collision layers (bit b: layer b), written in content as
    // a list of layer names (a layer without a name as its number).
    virtual void layerMask(const char* name, std::uint32_t& mask);

    // A reference to an object, written in content as a path inside the file.
    virtual void field(const char* name, Ref<GameObject>& v) = 0;
    virtual void field(const char* name, std::vector<Ref<GameObject>>& v) = 0;

    // A reference to a component: the path of its object; the first component of
    // the field's type on that object is taken.
    template <class T>
        requires std::is_base_of_v<Component, T>
    void field(const char* name, Ref<T>& v) {
        componentRef(
            name, [&v](Component* c) { return assignIf<T>(v, c); },
            [&v]() -> Component* { return v.get(); });
    }
    template <class T>
        requires std::is_base_of_v<Component, T>
    void field(const char* name, std::vector<Ref<T>>& v) {
        componentRefList(
            name, [&v](size_t n) { v.assign(n, Ref<T>{}); },
            [&v](size_t i, Component* c) { return assignIf<T>(v[i], c); },
            [&v]() {
                std::vector<Component*> out;
                for (auto& r : v) out.push_back(r.get());
                return out;
            });
    }

    // f("name", value) reads as the field list it is.
    template <class T>
    void operator()(const char* name, T& v) {
        field(name, v);
    }
    template <class E>
        requires std::is_enum_v<E>
    void operator()(const char* name, E& v, std::span<const char* const> names) {
        field(name, v, names);
    }

    // An enumeration stored as the text of its value (names[i] is value i).
    template <class E>
        requires std::is_enum_v<E>
    void field(const char* name, E& v, std::span<const char* const> names) {
        int i = static_cast<int>(v);
        enumField(name, i, names);
        v = static_cast<E>(i);
    }

    // A list of plain records, each with its own fields(FieldVisitor&).
    template <class S>
    void list(const char* name, std::vector<S>& v) {
        structList(
            name, [&v]() { return v.size(); }, [&v](size_t n) { v.resize(n); },
            [&v](size_t i, FieldVisitor& f) { v[i].fields(f); });
    }

    // Nested record, written as a JSON object.
    template <class S>
    void record(const char* name, S& s) {
        structRecord(name, [&s](FieldVisitor& f) { s.fields(f); });
    }

    // Plumbing for the templates above.
    using Assign = std::function<bool(Component*)>;
    using Read = std::function<Component*()>;
    virtual void componentRef(const char* name, Assign assign, Read read) = 0;
    virtual void componentRefList(const char* name, std::function<void(size_t)> resize,
                                  std::function<bool(size_t, Component*)> assign,
                                  std::function<std::vector<Component*>()> read) = 0;
    virtual void enumField(const char* name, int& v, std::span<const char* const> names) = 0;
    virtual void structList(const char* name, std::function<size_t()> size,
                            std::function<void(size_t)> resize,
                            std::function<void(size_t, FieldVisitor&)> visit) = 0;
    virtual void structRecord(const char* name, std::function<void(FieldVisitor&)> visit) = 0;

private:
    template <class T>
    static bool assignIf(Ref<T>& r, Component* c) {
        if (!c) {
            r.reset();
            return true;
        }
        if (auto* t = dynamic_cast<T*>(c)) {
            r = Ref<T>(t);
            return true;
        }
        return false;
    }
};

} // namespace brunthe
