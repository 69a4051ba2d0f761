#pragma once
// The roster of a campaign level: counts the enemies standing, pays the kill
// coins and declares the victory when the last one falls.
#include <vector>

#include "CameraPorts.h"
#include "FighterPorts.h"
#include "Math.h"
#include "Object.h"
#include "Ref.h"
#include "Seq.h"

namespace brunthe {

class HealthScript;

class EnemiesManager : public Component, public RosterPort, public FightRosterView {
    BRUNTHE_COMPONENT(EnemiesManager)
public:
    static inline Ref<EnemiesManager> Instance;
    std::vector<Ref<GameObject>> enemies;
    int numTotalEnemy = 0;
    bool endlessMode = false;
    bool modeSolo = false;
    bool SpawnSmooth = false;
    int coinTemp = 0;
    bool delaytakecoin = false;
    Ref<HealthScript> hp;
    std::vector<Ref<GameObject>> emiesFindNew;

    void fields(FieldVisitor& f) override;
    void providePorts(Ports& ports) override;
    void awake() override;
    void onEnable() override;
    void start() override;

    void removeEnemy_(Vec2 pos);
    bool killAllEnemy() const;
    void findeEnemies();
    void deleteAllEnemy();
    void delayOnWin();

    // RosterPort
    void removeEnemy(Vec2 at) override { removeEnemy_(at); }
    // An endless enemy fell a second ago: the endless spawner sends the next.
    void endlessGetEnemy() override;

    // FightRosterView: the level's enemies as the roster took them.
    std::vector<GameObject*> framedEnemies() override;

private:
    Seq victory();
    Seq coinGate();
};

}  // namespace brunthe
