/*
 * Gives the level's two hook interfaces bodies that do nothing: notifications are dropped and
 * queries answer with null, zero or an empty list. Neither class holds any state, so one instance
 * can stand behind several levels.
 */
#pragma once
// Drivers and quest managers that hear nothing: a test derives from one and overrides only the
// hooks it watches.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rules/cards/use_card_processor.h"
#include "rules/level/level_hooks.h"

namespace BrasskeepTest {

class StubServerLogic : public BrasskeepServer::ILevelServerLogic {
  public:
    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>&) override {}
    void AddKillUnitsEvent(std::int32_t, bool) override {}
    void AddSpawnedUnitEvent(const BrasskeepServer::SpawnedUnitReport&) override {}
    void AddRemoveStatusEvent(std::int32_t, std::int32_t) override {}
    void AddCardUsedEvent(BrasskeepServer::CardUsedReport) override {}
    // Null stands for no mission, and below for no account of a team; a test whose code reads
    // either one overrides the getter.
    const BrasskeepServer::GameData::MissionData* GetMission() const override { return nullptr; }
    const BrasskeepServer::AccountData* GetAccountByTeam(std::int32_t) const override { return nullptr; }
};

class StubQuestManager : public BrasskeepServer::ILevelQuestManager {
  public:
    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>&) override {}
    std::int32_t GetCreepsLevelDelta() const override { return 0; }
    std::vector<BrasskeepServer::GameData::RewardItemData> CalculateRewardForUser(
        const BrasskeepServer::AccountData*, std::int32_t, BrasskeepServer::CalculatedRewardsType) override {
        // The empty list means no reward, whoever the account is.
        return {};
    }
    void OnRewardCollected(std::int32_t, std::int32_t,
                           const std::vector<BrasskeepServer::GameData::RewardItemData>&,
                           BrasskeepServer::CalculatedRewardsType) override {}
    // No state: a saved game's quest part is empty.
    void SaveState(BrasskeepServer::BinaryWriter&) const override {}
    // Reads nothing, matching SaveState, which writes nothing; a write added to one needs its read
    // in the other. The returned function is empty but callable, whereas a default std::function
    // would throw when invoked.
    std::function<void()> ReadState(BrasskeepServer::BinaryReader&) override {
        return [] {};
    }
};

}  // namespace BrasskeepTest
