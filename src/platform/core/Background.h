#pragma once
// Work that may block for a while (a web request) runs on a thread of its own;
// the game loop polls for the result from a timed sequence:
//
//     Pending<HttpReply> fetch([request] { return HttpClient().send(request); });
//     while (!fetch.ready()) co_await NextFrame{};
//     HttpReply reply = fetch.take();
//
// The work must not touch the engine or game state: it gets copies and returns
// a value. Dropping a Pending early leaves the work to finish on its own; its
// result is thrown away.
//
// Settled mode (the headless runner) makes ready() wait for the work, so a run
// gives the same frames whatever the machine's speed.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brunthe {

namespace background {
void setSettled(bool on);
bool settled();
// Blocks until no work runs or `seconds` passed; true when none runs (the end of a run).
bool waitIdle(double seconds);
int running();
// Used by Pending.
void begin();
void end();
void spawn(std::function<void()> body);
}  // namespace background

template <class T>
class Pending {
public:
    Pending() = default;
    explicit Pending(std::function<T()> work) : s_(std::make_shared<State>()) {
        background::begin();
        background::spawn([s = s_, work = std::move(work)]() mutable {
            {
                // Everything the work holds goes before the end is counted.
                auto state = std::move(s);
                auto w = std::move(work);
                T value = w();
                std::lock_guard<std::mutex> lock(state->m);
                state->value = std::move(value);
                state->done = true;
                state->cv.notify_all();
            }
            background::end();
        });
    }

    // A result known at once (a service that answers without waiting).
    static Pending now(T value) {
        Pending p;
        p.s_ = std::make_shared<State>();
        p.s_->value = std::move(value);
        p.s_->done = true;
        return p;
    }

    bool valid() const { return s_ != nullptr; }
    bool ready() const {
        if (!s_) return false;
        std::unique_lock<std::mutex> lock(s_->m);
        if (background::settled()) s_->cv.wait(lock, [&] { return s_->done; });
        return s_->done;
    }
    // The result, once ready (a default value otherwise); the Pending is empty afterwards.
    T take() {
        if (!ready()) return T{};
        T out = std::move(*s_->value);
        s_.reset();
        return out;
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::optional<T> value;
    };
    std::shared_ptr<State> s_;
};

}  // namespace brunthe
