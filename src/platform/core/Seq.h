#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//     Seq MovementScript::pushCooldown() {
//         co_await WaitRealtime{0.2f};
//         co_await EndOfFrame{};
//         delayAddForce = false;
//     }
//     ... startSequence(pushCooldown());
//
// Waits: WaitRealtime (unscaled clock; ends on the first frame at which the span
// has passed, also at time scale 0), WaitGameTime (scaled clock), NextFrame,
// EndOfFrame. Sequences whose waits end in the same frame resume in the order
// they were started. Write sequences as member functions or take arguments by
// value: a lambda's captures die before the sequence does.
#include <coroutine>
#include <cstdint>
#include <exception>

namespace brunthe {

using SeqId = std::uint64_t;

enum class WaitKind { None, RealTime, GameTime, NextFrame, EndOfFrame };

struct WaitRealtime { float seconds; };
struct WaitGameTime { float seconds; };
struct NextFrame {};
struct EndOfFrame {};

class Seq {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;         // clock value at which a timed wait ends
        std::int64_t frame = 0;   // frame at which the wait was entered
        bool failed = false;

        Seq get_return_object() { return Seq{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failed = true; }

        std::suspend_always await_transform(WaitRealtime w);
        std::suspend_always await_transform(WaitGameTime w);
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(EndOfFrame);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Seq() = default;
    explicit Seq(Handle h) : h_(h) {}
    Seq(Seq&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Seq& operator=(Seq&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Seq(const Seq&) = delete;
    Seq& operator=(const Seq&) = delete;
    ~Seq() {
        if (h_) h_.destroy();
    }

    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_;
};

} // namespace brunthe
