/*
 * Writes the run's health to a file as JSON lines, at intervals of unscaled time: memory, object
 * and body counts, non-finite physics values and fight lengths. endFrame() updates the tallies and
 * calls write() when a line is due; finish() adds a closing line. Without an open file both do
 * nothing.
 */
#include "Samples.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "KnockOutReplay.h"
#include "Physics.h"
#include "Process.h"
#include "Sta.h"
#include "Time.h"

namespace brunthe {

namespace {
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

Samples::~Samples() {
    if (file_) std::fclose(file_);
}

bool Samples::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Samples::endFrame() {
    // A replayed match's frames are not the run's.
    if (!file_ || KnockOutReplay::running()) return;
    // Counts body-frames, not bodies: one body that stays non-finite for 60 sampled frames adds
    // 60.
    if (PhysicsSystem* physics = PhysicsSystem::current())
        for (Rigidbody2D* b : physics->bodies())
            if (!finite(b->position()) || !finite(b->velocity()) || !std::isfinite(b->rotation()) ||
                !std::isfinite(b->angularVelocity()))
                ++nonFinite_;
    const double now = Time::unscaledTime();
    if (Sta::isJS && !inFight_) {
        inFight_ = true;
        fightBegan_ = now;
    } else if (!Sta::isJS && inFight_) {
        inFight_ = false;
        ++fights_;
        longest_ = std::max(longest_, now - fightBegan_);
    }
    // The slack absorbs rounding in the summed frame times. After a long frame the loop skips the
    // missed marks, so one line is written, not a burst.
    if (now + 1e-9 >= next_) {
        write();
        while (next_ <= now + 1e-9) next_ += kEvery;
    }
}

void Samples::finish() {
    if (!file_) return;
    write();
    std::fclose(file_);
    // Makes a second finish() and the destructor do nothing, so the file is closed once.
    file_ = nullptr;
}

void Samples::write() {
    Engine* engine = Engine::get();
    PhysicsSystem* physics = PhysicsSystem::current();
    const double now = Time::unscaledTime();
    // A running fight counts towards longestFight but not yet towards fights: with longest_ 12 and
    // 20 seconds under way, longestFight is 20.
    const double current = inFight_ ? now - fightBegan_ : 0;
    nlohmann::json line = {{"t", now},
                           {"frame", Time::frameCount()},
                           {"scene", engine ? engine->sceneName() : std::string()},
                           {"rssKb", Process::residentKilobytes()},
                           {"objects", engine ? engine->objectCount() : 0},
                           {"bodies", physics ? physics->bodies().size() : 0},
                           {"nonFinite", nonFinite_},
                           {"fights", fights_},
                           {"fightSeconds", current},
                           {"longestFight", std::max(longest_, current)}};
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), file_);
    // Flushed per line, so earlier samples survive a crash of the process.
    std::fflush(file_);
}

}  // namespace brunthe
