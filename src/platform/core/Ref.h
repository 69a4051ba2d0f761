#pragma once
// Weak handles between objects and components. Every object and component owns
// a life token; a Ref reads as none once its target is destroyed (also when the
// target died with an unloaded scene), so a stale class-wide Instance is safe.
#include <memory>

namespace brunthe {

using LifeToken = std::shared_ptr<const void>;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = p->lifeToken();
    }
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.raw()), life_(o.token()) {}

    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; life_.reset(); }

    // For conversions between Ref types only.
    T* raw() const { return ptr_; }
    const std::weak_ptr<const void>& token() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

} // namespace brunthe
