#pragma once
// Watches one Sandbox fight in process: blows on each side, enemy deaths, the
// fall-apart of each dead enemy (parts detached, then removed) and the end of
// the fight. Shared by the fight scenario test and the Sandbox benchmark.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Engine.h"
#include "Events.h"
#include "HealthScript.h"
#include "Physics.h"
#include "SwapColorOnHit.h"
#include "Time.h"

namespace brunthe::test {

struct FightReport {
    int playerDame = 0;        // blows taken by the player (damage points)
    int enemyDame = 0;         // damage points taken by all enemies together
    int enemyDeaths = 0;
    bool playerDied = false;
    double firstEnemyDeath = -1;  // real seconds since the fight began; -1: none
    std::string result;           // "win", "lose" or empty (still fighting)
    double endedAt = -1;          // real seconds of the fight's end
    double restartedAt = -1;      // real seconds at which the next fight's scene started
    int fallApartChecked = 0;     // dead enemies whose parts were all detached and removed
    int fallApartBad = 0;         // dead enemies whose parts were not detached, or removed off time
    int fallApartCut = 0;         // dead enemies whose parts were still due when the Sandbox restarted
    std::vector<double> removalDelays;  // game seconds from detaching to removal, per part
    bool nonFinite = false;       // a body pose or velocity was NaN or infinite
    float deepestOutside = 0;     // farthest a body went past the arena's inner faces
    std::vector<std::string> notes;  // what went wrong, for the reader
};

class FightObserver {
public:
    // Call after the Sandbox is loaded and before its first frame.
    explicit FightObserver(Engine& engine) : engine_(engine) {
        sceneId_ = engine.sceneId();
        start_ = Time::unscaledTime();
        Events::setListener([this](const nlohmann::json& e) { onEvent(e); });
    }
    ~FightObserver() { Events::setListener({}); }
    FightObserver(const FightObserver&) = delete;
    FightObserver& operator=(const FightObserver&) = delete;

    // Call after every frame.
    void afterFrame() {
        // Every frame of the run, also after the first fight's scene is gone.
        for (auto* rb : engine_.findObjectsOfType<Rigidbody2D>()) {
            Vec2 p = rb->position(), v = rb->velocity();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y))
                report.nonFinite = true;
            else if (rb->bodyType() == BodyType::Dynamic) {
                // The centre of mass: a main body's origin is only the head's rest place.
                Vec2 c = rb->worldCenterOfMass();
                report.deepestOutside = std::max({report.deepestOutside, std::fabs(c.x) - kArenaX, std::fabs(c.y) - kArenaY});
            }
        }
        if (engine_.sceneId() != sceneId_) {
            if (report.restartedAt < 0) report.restartedAt = now();
            settlePending(true);
            return;
        }
        for (auto* h : engine_.findObjectsOfType<HealthScript>(true)) {
            int& seen = dame_[h];
            if (h->dame > seen) {
                if (h->gameObject()->tag == "Player")
                    report.playerDame += h->dame - seen;
                else
                    report.enemyDame += h->dame - seen;
                seen = h->dame;
            }
        }
        for (auto& d : dying_) watch(d);
        settlePending(false);
    }

    // Whether the first fight is over and its dead enemies are all settled.
    bool settled() const { return !report.result.empty() && dying_.empty(); }

    FightReport report;

private:
    struct Part {
        Ref<GameObject> obj;
        double detachedAt = -1;  // game time
        bool detached = false;
        bool gone = false;
    };
    struct Dying {
        std::vector<Part> parts;
        double diedAt = 0;
        bool bad = false;
        bool done = false;
    };

    // The Sandbox's inner faces of its walls, floor and ceiling.
    static constexpr float kArenaX = 13.0f, kArenaY = 8.0f;

    double now() const { return Time::unscaledTime() - start_; }

    void onEvent(const nlohmann::json& e) {
        if (engine_.sceneId() != sceneId_) return;
        const std::string kind = e.value("ev", "");
        if (kind == "death") {
            if (e.value("tag", "") == "Player") {
                report.playerDied = true;
                return;
            }
            ++report.enemyDeaths;
            if (report.firstEnemyDeath < 0) report.firstEnemyDeath = now();
            if (GameObject* g = engine_.find(e.value("fighter", ""))) follow(g);
        } else if (kind == "fightend" && report.result.empty()) {
            report.result = e.value("result", "");
            report.endedAt = now();
        }
    }

    void follow(GameObject* fighter) {
        auto* h = fighter->getComponent<HealthScript>();
        if (!h) return;
        Dying d;
        d.diedAt = Time::time();
        for (auto& s : h->swapColorOnHits)
            if (s) d.parts.push_back({Ref<GameObject>(s->gameObject())});
        dying_.push_back(std::move(d));
    }

    void watch(Dying& d) {
        bool all = true;
        for (auto& p : d.parts) {
            if (p.gone) continue;
            GameObject* o = p.obj.get();
            if (!o) {
                p.gone = true;
                if (!p.detached) {
                    d.bad = true;
                    report.notes.push_back("a part went before it was detached, " +
                                           std::to_string(Time::time() - d.diedAt) + " s after the death");
                } else {
                    double delay = Time::time() - p.detachedAt;
                    report.removalDelays.push_back(delay);
                    if (std::fabs(delay - 4.0) > 0.1) {
                        d.bad = true;
                        report.notes.push_back("a part went " + std::to_string(delay) + " s after it was detached");
                    }
                }
                continue;
            }
            all = false;
            if (!p.detached && o->parent() == nullptr) {
                p.detached = true;
                p.detachedAt = Time::time();
            }
        }
        if (all) d.done = true;
    }

    // Scene gone: parts that were detached and not yet due were cut short by the
    // restart; parts never detached are a fault.
    void settlePending(bool sceneGone) {
        for (auto& d : dying_) {
            if (d.done) {
                ++(d.bad ? report.fallApartBad : report.fallApartChecked);
            } else if (sceneGone) {
                // The fall-apart takes a few frames: a death just before the restart is cut short too.
                bool detached = Time::time() - d.diedAt < 0.2 ||
                                std::all_of(d.parts.begin(), d.parts.end(),
                                            [](const Part& p) { return p.gone || p.detached; });
                if (!detached) report.notes.push_back("parts still joined when the scene ended");
                ++(d.bad || !detached ? report.fallApartBad : report.fallApartCut);
                d.done = true;
            }
        }
        dying_.erase(std::remove_if(dying_.begin(), dying_.end(), [](const Dying& d) { return d.done; }),
                     dying_.end());
    }

    Engine& engine_;
    int sceneId_ = 0;
    double start_ = 0;
    std::map<const HealthScript*, int> dame_;
    std::vector<Dying> dying_;
};

}  // namespace brunthe::test
