#pragma once
// Ports and signals: the one way a lower folder reaches a later one. A later
// folder calls an earlier one's components itself (their Instance), not here.
//
// A port is a small interface declared by the folder that calls it (the
// fighters declare slow motion, fight camera, effects, ...) and provided by a
// later folder's component while it lives. Providers register in
// Component::providePorts(), which the engine calls for every component of a
// loaded scene or adopted tree before any of them wakes, so a consumer may read
// a port already in awake(). A provider's entry is gone the moment the
// component is destroyed (its life token expires); the newest living provider
// of a port wins, as a class-wide Instance set in awake() would.
//
// A signal carries a fact with several unrelated listeners (a fighter died, a
// blow landed). Listeners are tied to a life token as well. The runner's event
// log is separate: its kinds are an outside contract.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace brunthe {

namespace ports_detail {
// One address per type: ports and signals are asked for many times a frame,
// and comparing addresses costs less than comparing type names.
template <class T> inline constexpr char kKey = 0;
template <class T> const void* keyOf() { return &kKey<std::remove_cv_t<T>>; }
}  // namespace ports_detail

class Ports {
public:
    using Life = std::weak_ptr<const void>;

    template <class P> void provide(P* impl, Life life) {
        if (!impl) return;
        std::erase_if(entries_, [](const Entry& e) { return e.life.expired(); });  // providers of unloaded scenes
        entries_.push_back({ports_detail::keyOf<P>(), impl, std::move(life)});
    }
    template <class P> void withdraw(const P* impl) {
        std::erase_if(entries_, [&](const Entry& e) { return e.impl == impl && e.type == ports_detail::keyOf<P>(); });
    }
    // The newest living provider, or none.
    template <class P> P* get() {
        const void* key = ports_detail::keyOf<P>();
        for (size_t i = entries_.size(); i-- > 0;) {
            Entry& e = entries_[i];
            if (e.type != key) continue;
            if (e.life.expired()) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            return static_cast<P*>(e.impl);
        }
        return nullptr;
    }

    template <class Ev> void connect(Life life, std::function<void(const Ev&)> fn) {
        listeners_.push_back({ports_detail::keyOf<Ev>(), std::move(life),
                              [fn = std::move(fn)](const void* ev) { fn(*static_cast<const Ev*>(ev)); }});
    }
    // Listeners run in the order they connected; one connected during the
    // emission hears the next one.
    template <class Ev> void emit(const Ev& ev) {
        const size_t n = listeners_.size();
        const void* key = ports_detail::keyOf<Ev>();
        bool expired = false;
        for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
            if (listeners_[i].type != key) continue;
            if (listeners_[i].life.expired()) {
                expired = true;
                continue;
            }
            auto fn = listeners_[i].fn;  // the listener may connect others
            fn(&ev);
        }
        if (expired) std::erase_if(listeners_, [](const Listener& l) { return l.life.expired(); });
    }

    void clear() {
        entries_.clear();
        listeners_.clear();
    }

private:
    struct Entry {
        const void* type;
        void* impl;
        Life life;
    };
    struct Listener {
        const void* type;
        Life life;
        std::function<void(const void*)> fn;
    };
    std::vector<Entry> entries_;
    std::vector<Listener> listeners_;
};

} // namespace brunthe
