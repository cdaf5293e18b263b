/*
 * Joins the level's quest scripting to the battle driver: its questions about parameters and
 * accounts are forwarded to the driver, and the factory builds a manager for the battle it is
 * handed.
 */
#include "server/battle_quest_manager.h"

#include <memory>

namespace BrasskeepServer {

namespace Detail {

std::int32_t DriverForQuests::GetLevelSpecialParameter(LevelData::SpecialParameters parameter) const {
    return driver_.GetLevelSpecialParameter(parameter);
}

std::vector<const AccountData*> DriverForQuests::GetUserAccounts() const {
    std::vector<const AccountData*> accounts;
    for (const auto& [team, user] : driver_.GetUsers()) {
        // A user without an account leaves a null entry here.
        accounts.push_back(user->GetAccountData());
    }
    return accounts;
}

const AccountData* DriverForQuests::GetAccountByTeam(std::int32_t team) const {
    return driver_.GetAccountByTeam(team);
}

}  // namespace Detail

// The driver is kept by reference, so it must outlive the manager.
BattleQuestManager::BattleQuestManager(const AccountData& account, LevelData& level,
                                       const ServerGameLogic& driver)
    : DriverForQuests(driver), QuestEventManager(&account, &level, this) {
    // Has to come before Load, which reads the script to be checked.
    CheckScriptsWhenRead();
}

ServerGameLogic::QuestScriptFactory BattleQuestManager::Factory() {
    return [](const AccountData& account, LevelData& level, ServerGameLogic& driver) {
        return std::make_unique<BattleQuestManager>(account, level, driver);
    };
}

}  // namespace BrasskeepServer
