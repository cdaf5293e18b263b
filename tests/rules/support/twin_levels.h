#pragma once
// Two copies of one small battle, as a card use sees them: the authoritative level (with a driver
// that writes down what it is told and hands out an account per team) and the client's replica
// (no driver). Units are added to both in the same order, so their ids agree. Both levels have a
// quest manager that records the rewards it is told about.
//
// LevelState(level) is the text a test compares between the two: every unit of the level's list
// (health, defence, action points, cell, facing, kill credit, deck, slots, statuses) and every
// cell's occupant.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "rules/cards/use_card_processor.h"
#include "rules/level/level_data.h"
#include "tests/rules/support/level_stubs.h"

namespace BrasskeepTest {

// The authoritative side's driver: reports become lines.
class RecordingDriver final : public StubServerLogic {
  public:
    void AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) override;
    void AddSpawnedUnitEvent(const BrasskeepServer::SpawnedUnitReport& report) override;
    void AddRemoveStatusEvent(std::int32_t unitId, std::int32_t statusId) override;
    void AddCardUsedEvent(BrasskeepServer::CardUsedReport report) override;
    const BrasskeepServer::AccountData* GetAccountByTeam(std::int32_t team) const override;

    std::map<std::int32_t, BrasskeepServer::AccountData> accounts;  // by team
    std::vector<BrasskeepServer::SpawnedUnitReport> spawns;
    std::vector<BrasskeepServer::CardUsedReport> cardUses;
    std::vector<std::string> lines;
};

// A quest manager that gives every reward card action the same items and writes down what was
// collected.
class RecordingQuestManager final : public StubQuestManager {
  public:
    std::vector<BrasskeepServer::GameData::RewardItemData> CalculateRewardForUser(
        const BrasskeepServer::AccountData* account, std::int32_t rewardId,
        BrasskeepServer::CalculatedRewardsType rewardType) override;
    void OnRewardCollected(std::int32_t accountId, std::int32_t rewardId,
                           const std::vector<BrasskeepServer::GameData::RewardItemData>& rewardItems,
                           BrasskeepServer::CalculatedRewardsType rewardType) override;

    std::vector<BrasskeepServer::GameData::RewardItemData> items;  // what an account gets
    std::vector<std::string> collected;
};

class TwinLevels {
  public:
    explicit TwinLevels(std::string_view drawing);
    TwinLevels(const TwinLevels&) = delete;
    TwinLevels& operator=(const TwinLevels&) = delete;

    // The unit on both levels at (i, j), facing Up; answers the authoritative one.
    BrasskeepServer::ServerUnit* AddUnit(const BrasskeepServer::GameData::UnitData& data, std::int32_t team,
                                         int i, int j);
    // The replica's unit of the same id.
    BrasskeepServer::ServerUnit* Replica(const BrasskeepServer::ServerUnit* unit) const;
    BrasskeepServer::CellData* Cell(int i, int j) const { return server->GetCell(i, j); }
    // Replays the driver's spawn reports not yet replayed on the replica, as the client does.
    void ReplaySpawns();

    RecordingDriver driver;
    std::unique_ptr<BrasskeepServer::LevelData> server;
    std::unique_ptr<BrasskeepServer::LevelData> replica;
    RecordingQuestManager* serverQuests = nullptr;   // owned by its level
    RecordingQuestManager* replicaQuests = nullptr;  // owned by its level

  private:
    BrasskeepServer::AccountData _account;
    std::size_t _spawnsReplayed = 0;
};

std::string LevelState(const BrasskeepServer::LevelData& level);

}  // namespace BrasskeepTest
