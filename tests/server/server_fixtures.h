#pragma once
// Fixtures of the battle driver's tests: users that keep what they receive, server events written
// as readable lines, and level files made from the readable level form of data/levels.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/campaign/mission_data.h"
#include "protocol/core/abstract_event.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/users/abstract_user.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepTest {

// A battle user that keeps every event it receives.
class RecordingUser final : public BrasskeepServer::AbstractUser {
  public:
    explicit RecordingUser(BrasskeepServer::AccountData* account, bool isAi = false)
        : account_(account), isAi_(isAi) {}

    BrasskeepServer::AccountData* GetAccountData() override { return account_; }
    void SendServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e) override {
        events.push_back(e);
    }
    bool IsAi() const override { return isAi_; }

    // Describe() of every event received, in order.
    std::vector<std::string> Lines() const;

    std::vector<std::shared_ptr<BrasskeepServer::AbstractEvent>> events;

  private:
    BrasskeepServer::AccountData* account_;
    bool isAi_;
};

// One line per event, its triggered events indented below it:
//   "UnitTurn unit 5, team 0, nextPhase false"
//   "  Spawn unit 5, spawner 0, cell 0 (5, 1), unit index 0, level 1, deck -2"
std::vector<std::string> Describe(const BrasskeepServer::AbstractEvent& e);

// The level file of a level in the readable form of data/levels (tools/level/level_json.h).
std::vector<std::uint8_t> LevelBytes(std::string_view json);

// The level's save block: equal bytes show that nothing of the level changed.
std::vector<std::uint8_t> Snapshot(const BrasskeepServer::LevelData& level);

// A mission record with that id.
std::shared_ptr<const BrasskeepServer::GameData::MissionData> MakeMission(std::int32_t id);

// A battle of the mission (7 unless given) with one RecordingUser per entry of `humanity` (true: a
// human team), each playing with `account`; registration has ended.
class TestBattle {
  public:
    TestBattle(BrasskeepServer::AccountData& account, const std::vector<bool>& humanity, bool isPvp = false,
               std::int32_t missionId = 7);

    // Reads the level (no quest events, no saved game); Init draws the battle's random number.
    void Init(std::string_view levelJson);
    BrasskeepServer::LevelData& Level() { return *driver.GetLevel(); }
    BrasskeepServer::ServerUnit& Unit(std::int32_t id) { return *Level().FindUnit(id); }
    // An end-turn request as the client sends it, executed against the battle; a rated match's
    // server stamps the sender's team.
    void EndTurn(std::int32_t unitId = 0, bool changeTeam = false, std::int32_t unitTurnIndex = 0,
                 std::optional<std::int32_t> senderTeam = std::nullopt);

    BrasskeepServer::ServerGameLogic driver;
    std::vector<RecordingUser*> users;  // owned by the driver
};

// The packaged cards, decks, units, missions and game parameters, for battles on packaged levels.
class PackagedBattleTables : public RulesTables {
  protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace BrasskeepTest
