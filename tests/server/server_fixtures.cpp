/*
 * Renders battle events as text and builds the battles, level bytes and game tables that the
 * server tests run on. TestBattle registers one RecordingUser per team with the driver; the events
 * the driver sends gather in those users, and Describe turns them into lines that a test compares
 * with plain strings. Construction ends the registration, so the level is read afterwards through
 * Init, and requests such as EndTurn follow that. Levels pass from readable JSON to bytes and then
 * through a reader, so a test battle starts from the binary form.
 */
#include "tests/server/server_fixtures.h"

#include <nlohmann/json.hpp>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "tests/support/packaged_table.h"
#include "tools/level/level_json.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;

namespace {

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// Tries the known event classes one after another and formats the first match, without the event's
// triggered events, which Describe adds. Tests compare these strings literally, so a change of
// wording here breaks their expectations.
std::string Line(const AbstractEvent& e) {
    if (const auto* ready = dynamic_cast<const GameReadyEvent*>(&e)) {
        std::string humans;
        for (const auto& [team, isHuman] : ready->teamsHumanity) {
            // The separator goes in front of each entry but the first, so teams 0 (human) and 1
            // (computer) give "0 human 1 computer".
            humans += (humans.empty() ? "" : " ") + std::to_string(team) + (isHuman ? " human" : " computer");
        }
        // Keeps an absent reward map apart from an empty one: the first prints "none", the second
        // "0".
        const auto count = [](const std::optional<RewardsByKey>& rewards) {
            return rewards ? std::to_string(rewards->size()) : "none";
        };
        return "GameReady mission " + std::to_string(ready->missionId) + ", team " +
               std::to_string(ready->team) + ", teams [" + humans + "], random " +
               std::to_string(ready->randomNumber) + ", opponent " +
               (ready->opponentData ? ready->opponentData->name : "none") + ", challenge rewards " +
               count(ready->precalculatedChallengeRewards) + ", card-action rewards " +
               count(ready->calculatedCardActionRewards);
    }
    if (const auto* turn = dynamic_cast<const UnitTurnEvent*>(&e)) {
        return "UnitTurn unit " + std::to_string(turn->unitId) + ", team " + std::to_string(turn->team) +
               ", nextPhase " + Bool(turn->nextPhase);
    }
    if (const auto* spawn = dynamic_cast<const SpawnEvent*>(&e)) {
        return "Spawn unit " + std::to_string(spawn->unitId) + ", spawner " +
               std::to_string(spawn->spawnerId) + ", cell " + std::to_string(spawn->cellIndex) + " (" +
               std::to_string(spawn->cellI) + ", " + std::to_string(spawn->cellJ) + "), unit index " +
               std::to_string(spawn->unitIndex) + ", level " + std::to_string(spawn->unitLevel) + ", deck " +
               std::to_string(spawn->deckId);
    }
    if (const auto* spawned = dynamic_cast<const SpawnedUnitEvent*>(&e)) {
        return "SpawnedUnit unit " + std::to_string(spawned->unitId) + ", data " +
               std::to_string(spawned->unitDataId) + ", team " + std::to_string(spawned->team);
    }
    if (const auto* kill = dynamic_cast<const KillUnitsEvent*>(&e)) {
        std::string ids;
        for (const std::int32_t id : kill->unitIds) {
            ids += (ids.empty() ? "" : " ") + std::to_string(id);
        }
        return "KillUnits [" + ids + "], forGameEvent " + Bool(kill->forGameEvent);
    }
    if (const auto* removed = dynamic_cast<const RemoveStatusEvent*>(&e)) {
        return "RemoveStatus unit " + std::to_string(removed->unitId) + ", status " +
               std::to_string(removed->statusId);
    }
    if (const auto* used = dynamic_cast<const CardUsedEvent*>(&e)) {
        return "CardUsed unit " + std::to_string(used->unitId) + ", card " + std::to_string(used->cardId) +
               " at (" + std::to_string(used->targetI) + ", " + std::to_string(used->targetJ) + "), action " +
               std::to_string(used->action) + ", index " + std::to_string(used->cardIndex);
    }
    // An event class without a branch above still gets a line, but only the name of its id and
    // none of its fields.
    return std::string(EnumName(e.id));
}

}  // namespace

// Recurses into the triggered events and puts two spaces before each line that comes back, so an
// event nested two levels deep ends up indented by four. The first line is the event's own, which
// lets callers take front() to ignore what it triggered. The triggered pointers are dereferenced
// unchecked and must not be null.
std::vector<std::string> Describe(const AbstractEvent& e) {
    std::vector<std::string> lines{Line(e)};
    if (const auto* game = dynamic_cast<const AbstractGameEvent*>(&e);
        game != nullptr && game->triggeredEvents) {
        for (const std::shared_ptr<AbstractGameEvent>& triggered : *game->triggeredEvents) {
            for (const std::string& line : Describe(*triggered)) {
                lines.push_back("  " + line);
            }
        }
    }
    return lines;
}

std::vector<std::string> RecordingUser::Lines() const {
    std::vector<std::string> lines;
    for (const std::shared_ptr<AbstractEvent>& e : events) {
        const std::vector<std::string> more = Describe(*e);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

std::vector<std::uint8_t> Snapshot(const LevelData& level) {
    BinaryWriter writer;
    level.Save(writer);
    return writer.Take();
}

std::shared_ptr<const GameData::MissionData> MakeMission(std::int32_t id) {
    auto mission = std::make_shared<GameData::MissionData>();
    mission->id = id;
    return mission;
}

// Users are registered in the order of `humanity`, so users[i] belongs to entry i. They share the
// one account, which is held by pointer and must outlive the battle.
TestBattle::TestBattle(AccountData& account, const std::vector<bool>& humanity, bool isPvp,
                       std::int32_t missionId)
    : driver(MakeMission(missionId), isPvp) {
    for (const bool isHuman : humanity) {
        auto user = std::make_unique<RecordingUser>(&account);
        // The raw pointer is taken before the move below, which leaves `user` empty; it stays
        // usable only as long as the driver keeps the user.
        users.push_back(user.get());
        driver.RegisterUser(std::move(user), isHuman);
    }
    driver.EndRegistration();
}

void TestBattle::Init(std::string_view levelJson) {
    // Kept in a named local so that the bytes live until Init has finished reading them.
    const std::vector<std::uint8_t> bytes = LevelBytes(levelJson);
    BinaryReader reader(bytes);
    driver.Init(reader, nullptr, nullptr);
}

void TestBattle::EndTurn(std::int32_t unitId, bool changeTeam, std::int32_t unitTurnIndex,
                         std::optional<std::int32_t> senderTeam) {
    EndTurnRequest request;
    request.senderTeam = senderTeam;
    request.unitId = unitId;
    request.changeTeam = changeTeam;
    request.unitTurnIndex = unitTurnIndex;
    request.Execute(driver);
}

// Malformed JSON makes the parse throw, so a typing error in a test's level ends that test instead
// of yielding a partial level.
std::vector<std::uint8_t> LevelBytes(std::string_view json) {
    BinaryWriter writer;
    BrasskeepTools::LevelFromJson(nlohmann::json::parse(json), "test level").Write(writer);
    return writer.Take();
}

// The database objects are locals that are gone when this method returns, so the tests depend on
// the loaded rows being kept outside them. The base set-up runs first, and the packaged rows are
// loaded on top of what it prepares.
void PackagedBattleTables::SetUp() {
    RulesTables::SetUp();
    GameData::CardsDB cards;
    GameData::DecksDB decks;
    GameData::UnitsDB units;
    GameData::MissionsDB missions;
    GameData::GameParameters parameters;
    LoadPackagedTable(cards);
    LoadPackagedTable(decks);
    LoadPackagedTable(units);
    LoadPackagedTable(missions);
    LoadPackagedTable(parameters);
}

void PackagedBattleTables::TearDown() {
    // Clearing through a temporary works because the rows do not belong to one object; it happens
    // before the base class tears down its own part.
    GameData::MissionsDB().Clear();
    RulesTables::TearDown();
}

}  // namespace BrasskeepTest
