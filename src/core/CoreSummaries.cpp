/*
 * Turns the class-wide match, session, coin and mode records into JSON sections registered by name
 * with Events. Each section is a lambda that captures nothing and reads the static fields when it
 * is called, so it shows the values of that moment and not those at registration. Float fields
 * pass through Store::decimal before they are put in.
 */
#include "CoreSummaries.h"

#include "BadLogic.h"
#include "CoinManager.h"
#include "Events.h"
#include "RAMMode.h"
#include "Sta.h"
#include "Store.h"

namespace brunthe {

namespace {
// The nested braces become a JSON object because each element is a pair that starts with a text;
// an element of another shape would turn the whole result into an array.
nlohmann::json modeInfoJson(const MODEINFO& m) {
    return {{"keyMode", m.keyMode}, {"nameUI", m.nameUI},       {"maxLevel", m.maxLevel}, {"price", m.price},
            {"imageMode", m.imageMode}, {"indexMode", m.indexMode}, {"keyNext", m.keyNext}};
}
}  // namespace

void registerCoreSummaries() {
    Events::addSummary("BadLogic", [] {
        return nlohmann::json{{"win", BadLogic::win},
                              {"lose", BadLogic::lose},
                              {"pause", BadLogic::pause},
                              {"ranger", Store::decimal(BadLogic::ranger)},
                              {"rangerMoveScript", Store::decimal(BadLogic::rangerMoveScript)},
                              {"boosterStengh", BadLogic::boosterStengh},
                              {"useHealth", BadLogic::useHealth},
                              {"powerOfStick", Store::decimal(BadLogic::powerOfStick)},
                              {"isVibration", BadLogic::isVibration},
                              {"speedVelocity", Store::decimal(BadLogic::speedVelocity)}};
    });
    Events::addSummary("Sta", [] {
        return nlohmann::json{{"isReady", Sta::isReady},   {"backNum", Sta::backNum},
                              {"isReady2", Sta::isReady2}, {"isNewDay", Sta::isNewDay},
                              {"isPlayAD", Sta::isPlayAD}, {"isJS", Sta::isJS},
                              {"isReadyDouble", Sta::isReadyDouble}, {"isResur", Sta::isResur}};
    });
    Events::addSummary("CoinManager", [] {
        return nlohmann::json{{"coin", CoinManager::coin}, {"totalStar", CoinManager::totalStar}};
    });
    Events::addSummary("RAMMode", [] {
        // Stays null while no catalogue is registered, which keeps that state apart from a
        // registered but empty one, shown as [].
        nlohmann::json infos = nullptr;
        if (RAMMode::MODEINFOS) {
            infos = nlohmann::json::array();
            for (const auto& m : *RAMMode::MODEINFOS) infos.push_back(modeInfoJson(m));
        }
        // CURMODEINFO is a copy made at lookup, so its keyNext can differ from the matching
        // MODEINFOS entry if the list was changed afterwards. The explicit json(nullptr) gives
        // both branches of the conditional the same type.
        return nlohmann::json{{"nameMode", RAMMode::nameMode},
                              {"nameLevel", RAMMode::nameLevel},
                              {"nameUI", RAMMode::nameUI},
                              {"keyModeNext", RAMMode::keyModeNext},
                              {"maxlevel", RAMMode::maxlevel},
                              {"replayLevel", RAMMode::replayLevel},
                              {"MODEINFOS", infos},
                              {"CURMODEINFO", RAMMode::CURMODEINFO ? modeInfoJson(*RAMMode::CURMODEINFO)
                                                                   : nlohmann::json(nullptr)}};
    });
}

}  // namespace brunthe
