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
// result is thrown away; stopAll() at the end of the process joins it.
//
// Settled mode (the headless runner) makes ready() wait for the work, so a run
// gives the same frames whatever the machine's speed. Elsewhere (a window) the
// frame a result is first seen ready is outside input: results are numbered in
// the order the game asks for them, a recording tape notes that frame, and a
// tape played shows each result ready at its frame and no earlier (waiting for
// the work there, which is done again).
#include <condition_variable>
#include <cstdint>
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
// Asks every running work to give up (web requests abort), joins every
// worker thread and returns once none is left. Every entry point calls it
// before it returns from main; a result asked for meanwhile is an error.
void stopAll();
// True while stopAll() runs: long work checks it and gives up.
bool stopping();
// The number the next result gets; set back to go back to a moment of the run.
std::uint64_t serial();
void setSerial(std::uint64_t next);
std::uint64_t takeSerial();
// The tape's part. A tape that plays says whether result `serial` is first
// seen ready at this frame (1) or not (0); -1 when none plays. seenReady()
// notes it on a recording tape.
int playedReady(std::uint64_t serial);
void seenReady(std::uint64_t serial);
}  // namespace background

template <class T>
class Pending {
public:
    Pending() = default;
    explicit Pending(std::function<T()> work) : s_(std::make_shared<State>()) {
        s_->serial = background::takeSerial();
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
        p.s_->serial = background::takeSerial();
        p.s_->value = std::move(value);
        p.s_->done = true;
        return p;
    }

    bool valid() const { return s_ != nullptr; }
    bool ready() const {
        if (!s_) return false;
        if (s_->seen) return true;
        const int played = background::playedReady(s_->serial);
        if (played == 0) return false;
        {
            std::unique_lock<std::mutex> lock(s_->m);
            // Settled, or a played run saw it ready at this frame: the result is waited for.
            if (played == 1 || background::settled()) s_->cv.wait(lock, [&] { return s_->done; });
            if (!s_->done) return false;
            s_->seen = true;
        }
        background::seenReady(s_->serial);
        return true;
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
        bool seen = false;  // ready() has said true
        std::uint64_t serial = 0;
        std::optional<T> value;
    };
    std::shared_ptr<State> s_;
};

}  // namespace brunthe
