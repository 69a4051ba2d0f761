#pragma once
// The endless match: every enemy death, 1 s of real time later, brings the
// next fighter of the pool to the spawn point farthest from the player; the
// number brought so far is the HUD's kill counter and the count the end screen
// sets against the best. There is no victory: the player's defeat ends it.
// The match escalates: each fighter sent comes with more health the more kills
// there are, and the HUD shows the record to beat.
#include "EnemySpawnPool.h"

namespace brunthe {

class EnemiesManager;
class Text;

class EndlessModeManager : public EnemySpawnPool {
    BRUNTHE_COMPONENT(EndlessModeManager)
public:
    static inline Ref<EndlessModeManager> Instance_;
    Ref<EnemiesManager> enemiesMan;  // content; the spawner does not use it
    Ref<Text> txtBest;               // content: the HUD's line with the record to beat
    int bestKill = 0;                // the stored record when the match began

    // The health of a fighter sent after `kills` kills, as a multiple of its
    // template's: a tenth more per kill, at most three times.
    static float healthFactor(int kills);

    void fields(FieldVisitor& f) override;
    void awake() override;
    void start() override;

    // Sends the next pool enemy; `pos` is the player's position.
    void _GetEnemy(Vec2 pos);
    // An endless enemy died a second ago: the next one, placed against the
    // point the camera follows.
    void replaceFallen();

private:
    void escalate(GameObject* fighter, int kills);
    void showBest();
};

}  // namespace brunthe
