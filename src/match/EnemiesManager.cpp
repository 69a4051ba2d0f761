/*
 * Keeps a level's count of standing enemies and turns each reported death into progress and coins.
 * The roster is taken in awake() and counted in start(); removeEnemy_() lowers that count, and at
 * zero it either asks the wave spawner for another enemy or sets the shared win flag and starts
 * the victory sequence, which ends in GUIManager::OnCompleted(). In endless mode a death neither
 * counts nor pays here, and replacements come through endlessGetEnemy().
 */
#include "EnemiesManager.h"

#include "BadLogic.h"
#include "CoinManager.h"
#include "EndlessModeManager.h"
#include "Engine.h"
#include "GUIManager.h"
#include "GUIScreenSpace.h"
#include "HealthScript.h"
#include "HitEffects.h"
#include "MatchEvents.h"
#include "PlayerMovement.h"
#include "RAMMode.h"
#include "Registry.h"
#include "Tags.h"
#include "VikingSpawnEnemy.h"
#include "Texts.h"

namespace brunthe {

BRUNTHE_REGISTER_COMPONENT(EnemiesManager);

void EnemiesManager::fields(FieldVisitor& f) { f("SpawnSmooth", SpawnSmooth); }

void EnemiesManager::providePorts(Ports& ports) {
    ports.provide<RosterPort>(this, lifeToken());
    ports.provide<FightRosterView>(this, lifeToken());
}

std::vector<GameObject*> EnemiesManager::framedEnemies() {
    std::vector<GameObject*> out;
    // A Ref may have gone empty since awake() filled the list, so those entries are passed over.
    // The list is not refreshed by findeEnemies(), which fills emiesFindNew.
    for (auto& e : enemies)
        if (e) out.push_back(e.get());
    return out;
}

void EnemiesManager::onEnable() { Instance = this; }

void EnemiesManager::awake() {
    enemies.clear();
    for (GameObject* e : Engine::current().findAllWithTag(tags::kEnemy)) enemies.emplace_back(e);
    coinTemp = 0;
    delaytakecoin = false;
    if (GUIManager* gm = Engine::current().findObjectOfType<GUIManager>(true)) {
        endlessMode = gm->EndlessMode;
        modeSolo = gm->TwoPlayerSolo;
    }
}

void EnemiesManager::start() {
    findeEnemies();
    numTotalEnemy = static_cast<int>(enemies.size());
}

void EnemiesManager::findeEnemies() {
    emiesFindNew.clear();
    for (GameObject* e : Engine::current().findAllWithTag(tags::kEnemy)) emiesFindNew.emplace_back(e);
}

void EnemiesManager::endlessGetEnemy() {
    if (EndlessModeManager* s = EndlessModeManager::Instance_.get()) s->replaceFallen();
}

// Reads the shared flag, not numTotalEnemy: with SpawnSmooth the count can reach zero without
// making this true.
bool EnemiesManager::killAllEnemy() const { return BadLogic::win; }

void EnemiesManager::removeEnemy_(Vec2 pos) {
    if (endlessMode) return;
    numTotalEnemy -= 1;
    // With SpawnSmooth the count keeps falling: of three enemies, the third death gives 0 and asks
    // for one more, and that one's death gives -1 and asks again. Hence the test for zero or less.
    if (numTotalEnemy <= 0) {
        if (SpawnSmooth) {
            if (VikingSpawnEnemy* s = VikingSpawnEnemy::Instance_.get()) {
                Vec2 at = PlayerMovement::Instance ? PlayerMovement::Instance->gameObject()->position() : Vec2{};
                s->_GetEnemy(at);
            }
        } else if (!BadLogic::lose) {
            BadLogic::win = true;
            delayOnWin();
        }
    }
    if (!delaytakecoin) {
        // The reward grows by 10 up to 30: from 0, deaths pay 10, 20, 30 and then 30 each time,
        // because 20 still passes the test and 30 does not.
        if (coinTemp <= 20) coinTemp += 10;
        startSequence(coinGate());
    }
    CoinManager::coin += coinTemp;
    if (TextCoinManager* t = TextCoinManager::Instance.get()) t->playEffect(pos, std::to_string(coinTemp));
    if (GUIScreenSpace* hud = GUIScreenSpace::Instance.get()) hud->setCoin(CoinManager::coin);
    CoinManager::UpCoin();
    emitCoins(coinTemp);
}

Seq EnemiesManager::coinGate() {
    co_await WaitGameTime{3.0f};
    delaytakecoin = false;
}

void EnemiesManager::delayOnWin() { startSequence(victory()); }

Seq EnemiesManager::victory() {
    GUIScreenSpace* hud = GUIScreenSpace::Instance.get();
    if (hud && hud->btnPause) hud->btnPause->setActive(false);
    GUIManager* gm = GUIManager::Instance.get();
    if (hud) {
        if (modeSolo)
            hud->setTextSoloMode("2");
        else if (gm && gm->endMode)
            hud->setTextOnWin_Lose(Texts::format("hud.mode_completed", {RAMMode::nameUI}));
        else
            hud->setTextOnWin();
    }
    co_await WaitRealtime{1.0f};
    // Looked up again, since the pointer fetched before the wait may no longer be valid a second
    // later.
    if (GUIManager* g = GUIManager::Instance.get()) g->OnCompleted();
}

void EnemiesManager::deleteAllEnemy() {
    findeEnemies();
    for (auto& e : emiesFindNew) {
        GameObject* o = e.get();
        // The scan is fresh, so enemies that arrived after awake() are included; those already
        // dead are skipped and do not die twice.
        if (!o || o->destroyed()) continue;
        hp = o->getComponent<HealthScript>();
        if (hp && !hp->deathed) hp->death();
    }
}

}  // namespace brunthe
