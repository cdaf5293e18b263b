#pragma once
// What a level hands to the parts that are built around it: the battle driver (server logic) and
// the quest manager fill these interfaces, and the reports (spawns, a status's card use) are what
// the driver turns into its server events. The rules include no header of those parts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class AccountData;
class UseCardProcessor;

namespace GameData {
class MissionData;
}  // namespace GameData
namespace QuestEvents {
class QuestEventManager;
}  // namespace QuestEvents

// A spawner spawn (the spawn server event's values).
struct SpawnReport {
    std::int32_t unitId = 0;
    std::int32_t deckId = 0;
    std::int32_t unitLevel = 0;
    std::int32_t spawnerId = 0;
    std::int32_t cellIndex = 0;
    std::int32_t unitIndex = 0;
    std::int32_t cellI = -1;
    std::int32_t cellJ = -1;
};

// A unit spawned by a card action (the spawned-unit server event's values).
struct SpawnedUnitReport {
    std::int32_t unitId = 0;
    std::int32_t deckId = 0;
    std::int32_t unitLevel = 0;
    std::int32_t unitDataId = 0;
    std::int32_t cellI = -1;
    std::int32_t cellJ = -1;
    std::int32_t team = 0;
    UnitDirection direction = UnitDirection::Up;
};

// A card use the rules played on their own (a status playing its card): the card-used server
// event's values. The processor goes with it.
struct CardUsedReport {
    std::int32_t unitId = 0;
    std::int32_t cardId = 0;
    std::int32_t targetI = -1;
    std::int32_t targetJ = -1;
    std::unique_ptr<UseCardProcessor> processor;
    std::uint8_t action = 4;  // use
    std::int32_t cardIndex = -1;
    std::int32_t actionPoints = 0;
    std::int32_t equipSlotIndex = 0;
};

// The two kinds of rewards the quest manager calculates and keeps per account.
enum class CalculatedRewardsType : std::int32_t { Challenges = 0, CardAction = 1, Count = 2 };

// Which teams are human, by team number; owned by the battle driver and shared with its level.
using TeamsHumanity = std::map<std::int32_t, bool>;

// The authoritative battle driver as its level sees it; it hears the level's events after the
// quest manager.
class ILevelServerLogic : public GameEvents::IGameEventsListener {
  public:
    // A mine or grenade went off: a kill-units server event for it (forGameEvent false) joins the
    // triggered events of the current request.
    virtual void AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) = 0;
    // A card action spawned a unit: its server event joins the triggered events.
    virtual void AddSpawnedUnitEvent(const SpawnedUnitReport& report) = 0;
    // A status of a unit ended (expired or cleared): its remove-status server event.
    virtual void AddRemoveStatusEvent(std::int32_t unitId, std::int32_t statusId) = 0;
    // A status played its card: the card-used server event with the processor.
    virtual void AddCardUsedEvent(CardUsedReport report) = 0;
    // The battle's mission; null when there is none.
    virtual const GameData::MissionData* GetMission() const = 0;
    // The account of that team's user; null when the team has no user.
    virtual const AccountData* GetAccountByTeam(std::int32_t team) const = 0;
};

// The level's quest scripting as the level sees it; it hears every level event first.
class ILevelQuestManager : public GameEvents::IGameEventsListener {
  public:
    // Added to the level's creeps level for computer spawns.
    virtual std::int32_t GetCreepsLevelDelta() const = 0;
    // The items a reward card action gives the account (none without an account); may draw.
    virtual std::vector<GameData::RewardItemData> CalculateRewardForUser(
        const AccountData* account, std::int32_t rewardId, CalculatedRewardsType rewardType) = 0;
    // A reward card action was used: its items join the account's collected rewards.
    virtual void OnRewardCollected(std::int32_t accountId, std::int32_t rewardId,
                                   const std::vector<GameData::RewardItemData>& rewardItems,
                                   CalculatedRewardsType rewardType) = 0;

    // A saved game carries the quest state inside the level's block, right after the level's own
    // fields (LevelData::Save, LevelData::Load).
    // Writes the state at the writer's position.
    virtual void SaveState(BinaryWriter& writer) const = 0;
    // Reads the state from the reader's position, leaving the reader right after it, and checks it
    // whole without taking any of it: a damaged state throws and the manager is as it was. The
    // returned step takes the state in; the level calls it once its saved units are registered, so
    // their registration events meet the manager as it was before.
    virtual std::function<void()> ReadState(BinaryReader& reader) = 0;

    // This manager as the quest script's own manager class; null when it is another kind. Spares
    // the cross-cast through the virtual base on each completed quest event.
    virtual QuestEvents::QuestEventManager* AsQuestEventManager() { return nullptr; }
};

}  // namespace BrasskeepServer
