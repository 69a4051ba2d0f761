#include "Background.h"

#include <atomic>
#include <chrono>
#include <list>
#include <thread>


namespace brunthe::background {

namespace {
std::atomic<bool> settledMode{false};
std::atomic<bool> stopRequested{false};
std::mutex idleMutex;
std::condition_variable idleCv;
int inFlight = 0;

// Every worker is joined, never detached: one still running while the
// process exits would use libraries (curl, OpenSSL) whose statics are gone.
struct Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
};
std::mutex workersMutex;
std::list<Worker> workers;

void reapFinished() {
    std::lock_guard<std::mutex> lock(workersMutex);
    for (auto it = workers.begin(); it != workers.end();) {
        if (it->finished) {
            it->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

// The last word at exit, should an entry point have forgotten stopAll().
struct JoinAtExit {
    ~JoinAtExit() { stopAll(); }
} joinAtExit;
}  // namespace

void setSettled(bool on) { settledMode = on; }
bool settled() { return settledMode; }

int running() {
    std::lock_guard<std::mutex> lock(idleMutex);
    return inFlight;
}

void begin() {
    std::lock_guard<std::mutex> lock(idleMutex);
    ++inFlight;
}

void end() {
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        --inFlight;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    idleCv.notify_all();
}

bool waitIdle(double seconds) {
    std::unique_lock<std::mutex> lock(idleMutex);
    return idleCv.wait_for(lock, std::chrono::duration<double>(seconds), [] { return inFlight == 0; });
}

void spawn(std::function<void()> body) {
    reapFinished();
    std::lock_guard<std::mutex> lock(workersMutex);
    Worker& w = workers.emplace_back();
    w.thread = std::thread([&w, body = std::move(body)]() mutable {
        body();
        body = nullptr;  // what the work held goes before the thread is counted done
        w.finished = true;
    });
}

bool stopping() { return stopRequested; }

void stopAll() {
    stopRequested = true;
    std::list<Worker> all;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        all.splice(all.end(), workers);
    }
    for (auto& w : all)
        if (w.thread.joinable()) w.thread.join();
    stopRequested = false;
}

}  // namespace brunthe::background
