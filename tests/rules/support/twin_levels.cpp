/*
 * Runs two levels made from one drawing side by side: an authoritative one, whose reports go to a
 * recording driver, and a replica without a driver. Units are added to both in the same order, and
 * spawns recorded by the driver are replayed on the replica on request. LevelState writes a level
 * out as text, so a test can compare the two with a plain string comparison and see from the
 * difference what drifted apart.
 */
#include "tests/rules/support/twin_levels.h"

#include <algorithm>

#include "rules/cells/cell_data.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/test_account.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;

void RecordingDriver::AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) {
    // The suffix shows the flag: "kill 3 game" when it is set, "kill 3" when it is not.
    lines.push_back("kill " + std::to_string(unitId) + (forGameEvent ? " game" : ""));
}

void RecordingDriver::AddSpawnedUnitEvent(const SpawnedUnitReport& report) {
    lines.push_back("spawned " + std::to_string(report.unitId));
    spawns.push_back(report);
}

void RecordingDriver::AddRemoveStatusEvent(std::int32_t unitId, std::int32_t statusId) {
    lines.push_back("remove status " + std::to_string(unitId) + " " + std::to_string(statusId));
}

void RecordingDriver::AddCardUsedEvent(CardUsedReport report) {
    lines.push_back("card used " + std::to_string(report.unitId) + " " + std::to_string(report.cardId) +
                    " (" + std::to_string(report.targetI) + " , " + std::to_string(report.targetJ) + ")");
    // The line is put together first, because the move empties the report. Cases that need more
    // than the ids and the cell read the stored copy.
    cardUses.push_back(std::move(report));
}

const AccountData* RecordingDriver::GetAccountByTeam(std::int32_t team) const {
    const auto it = accounts.find(team);
    // The pointer leads into the accounts container and holds only while that entry stays there. A
    // team without an entry gets null.
    return it != accounts.end() ? &it->second : nullptr;
}

std::vector<GameData::RewardItemData> RecordingQuestManager::CalculateRewardForUser(
    const AccountData* account, std::int32_t rewardId, CalculatedRewardsType) {
    std::vector<GameData::RewardItemData> given;
    if (account != nullptr) {
        // Each item is taken by value so that stamping the reward id leaves the template list
        // untouched for the next call. Without an account the result is empty.
        for (GameData::RewardItemData item : items) {
            item.rewardId = rewardId;
            given.push_back(std::move(item));
        }
    }
    return given;
}

void RecordingQuestManager::OnRewardCollected(std::int32_t accountId, std::int32_t rewardId,
                                              const std::vector<GameData::RewardItemData>& rewardItems,
                                              CalculatedRewardsType) {
    // The line reads like "account 3 reward 5:" followed by a type name and a value for each item;
    // with no items it ends at the colon.
    std::string line = "account " + std::to_string(accountId) + " reward " + std::to_string(rewardId) + ":";
    for (const GameData::RewardItemData& item : rewardItems) {
        line += " " + std::string(GameData::EnumName(item.type)) + " " + std::to_string(item.value);
    }
    collected.push_back(std::move(line));
}

TwinLevels::TwinLevels(std::string_view drawing) : _account(MakeTestAccount()) {
    // The server level keeps the address of the driver member, so the driver has to stay in place
    // and outlive the level.
    server = std::make_unique<LevelData>(_account, nullptr, &driver);
    replica = std::make_unique<LevelData>(false);
    DrawMap(server->map, drawing);
    DrawMap(replica->map, drawing);
    auto serverQuestManager = std::make_unique<RecordingQuestManager>();
    auto replicaQuestManager = std::make_unique<RecordingQuestManager>();
    // The raw pointers are taken before ownership moves to the levels, and they stay usable for as
    // long as those levels keep their managers.
    serverQuests = serverQuestManager.get();
    replicaQuests = replicaQuestManager.get();
    server->SetQuestEventManager(std::move(serverQuestManager));
    replica->SetQuestEventManager(std::move(replicaQuestManager));
}

// The same calls run on both levels in the same order, which is what makes the two copies get the
// same id; Replica depends on that. A unit added to one level alone would shift the ids after it.
ServerUnit* TwinLevels::AddUnit(const GameData::UnitData& data, std::int32_t team, int i, int j) {
    ServerUnit* first = nullptr;
    for (LevelData* level : {server.get(), replica.get()}) {
        ServerUnit* unit = level->CreateUnit(0, data, team, 1, ServerUnit::PLAYER_DECK_ID);
        unit->SetCell(level->GetCell(i, j));
        unit->SetDirection(UnitDirection::Up);
        level->UnitCreated(unit);
        // The server comes first in the list, so the caller gets the authoritative unit.
        if (first == nullptr) {
            first = unit;
        }
    }
    return first;
}

ServerUnit* TwinLevels::Replica(const ServerUnit* unit) const {
    // Null comes back for a null unit, and the search goes by id, so a unit spawned on the server
    // is found only after ReplaySpawns.
    return unit != nullptr ? replica->FindUnit(unit->id) : nullptr;
}

void TwinLevels::ReplaySpawns() {
    // The position is kept between calls, so a spawn is never replayed twice: after two replayed
    // spawns and one new one, the next call handles index 2 alone.
    for (; _spawnsReplayed < driver.spawns.size(); ++_spawnsReplayed) {
        const SpawnedUnitReport& r = driver.spawns[_spawnsReplayed];
        replica->OnSpawnUnit(nullptr, r.unitId, r.unitDataId, r.cellI, r.cellJ, r.deckId, r.unitLevel, r.team,
                             r.direction, nullptr);
    }
}

namespace {

std::string CardId(const ServerUnit::CardRecord& card) {
    // An empty card slot shows as "-", which keeps it visible in the text.
    return card != nullptr ? std::to_string(card->id) : "-";
}

}  // namespace

std::string LevelState(const LevelData& level) {
    // This is a copy, so sorting it leaves the level's own order alone. Sorting by id makes the
    // text independent of the order in which a level lists its units.
    std::vector<ServerUnit*> units = level.GetUnits();
    std::ranges::sort(units, {}, [](const ServerUnit* u) { return u->id; });
    std::string text;
    for (const ServerUnit* u : units) {
        text += "unit " + std::to_string(u->id) + " team " + std::to_string(u->team) + " hp " +
                std::to_string(u->health) + "/" + std::to_string(u->maxHealth) + " def " +
                std::to_string(u->defencePoints) + " ap " + std::to_string(u->GetActionPoints()) + " cell " +
                (u->GetCell() != nullptr ? u->GetCell()->ToString() : "none") + " dir " +
                std::string(EnumName(u->direction)) + " killedBy " + std::to_string(u->killedByTeam) +
                " deck [";
        for (const ServerUnit::CardRecord& card : u->GetDeck()) {
            text += CardId(card) + " ";
        }
        text += "] slots [";
        for (const ServerUnit::EquipmentSlot& slot : u->GetEquipment()) {
            text += CardId(slot.card) + ":" + std::to_string(slot.ammoCapacity) + " ";
        }
        text += "] statuses [";
        // Deck, slots and statuses are written in the order the unit holds them, so a mere
        // difference in order also makes two states unequal.
        for (const std::unique_ptr<Status>& s : u->GetStatuses()) {
            text += std::to_string(s->id) + ":" + std::to_string(static_cast<int>(s->type)) + ":" +
                    std::to_string(s->power) + ":" + std::to_string(s->duration) + ":" + CardId(s->card) +
                    ":" + std::to_string(s->userId) + ":" + std::to_string(s->userTeam) + " ";
        }
        text += "]\n";
    }
    for (int i = 0; i < level.map.cellNumI; ++i) {
        for (int j = 0; j < level.map.cellNumJ; ++j) {
            const CellData* cell = level.GetCell(i, j);
            // Cells that are missing or have nobody on them are left out. A large unit can show up
            // under several cells, and the ids behind "<-" keep the cell's own order.
            if (cell == nullptr || cell->GetOccupants().empty()) {
                continue;
            }
            text += cell->ToString() + " <-";
            for (const ServerUnit* occupant : cell->GetOccupants()) {
                text += " " + std::to_string(occupant->id);
            }
            text += "\n";
        }
    }
    return text;
}

}  // namespace BrasskeepTest
