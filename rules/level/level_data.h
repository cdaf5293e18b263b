#pragma once
// LevelData: the state of one battle level. Design note.
//
// - The level owns its cell map, spawners, trigger zones, quest manager and every unit it creates.
//   A unit stays alive until the level itself goes, also after it has left the level's lists (a
//   dead, removed unit): cells, events still being delivered or queued, listeners and other units
//   may point at it, and none of those pointers can dangle while the level lives.
// - `units`, `unitsByTeam`, `landMines` and the zones' lists only look at those units.
// - The level's event bus delivers every game event to its listeners in subscription order; the
//   quest manager's slot is always first (it is subscribed at creation, filled later through
//   SetQuestEventManager), the battle driver second. The bus does not own its listeners.
// - The authoritative copy has a battle driver (ILevelServerLogic, isServerSide); the client's
//   replica has none and changes only by replaying the driver's reports (OnSpawnUnit, StartMission,
//   NewTurn, RemoveUnit).
// - The teams' humanity map belongs to the battle driver and is shared, not copied, until a saved
//   game brings a map of its own.
// - Saved games (level_save.cpp): the level block holds the counters, every unit's record, the
//   grenades, aggro sets and humanity by unit id and team number, then the quest manager's state.
//   Load reads and checks the whole block, the quest state included, before it changes anything.
// Spawning, trigger zones, aggro, mines and grenades are in level_spawning.cpp and
// level_triggers.cpp.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "foundation/gamedata/battle/account_types.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/ordered_map.h"
#include "rules/cells/cell_map_data.h"
#include "rules/gameevents/game_event_bus.h"
#include "rules/level/level_file.h"
#include "rules/level/level_hooks.h"
#include "rules/level/spawner_data.h"
#include "rules/level/trigger_zone_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

class AccountData;
struct LevelSaveBlock;
struct UnitSaveRecord;

namespace GameData {
class CardData;
class MissionData;
class UnitData;
}  // namespace GameData

class LevelData {
  public:
    // Values the battle driver and the quest manager ask of a level.
    enum class SpecialParameters : std::int32_t {
        Random = 0,
        Difficulty = 1,
        EnemiesCount = 2,
        SkullsMultiplier = 3
    };
    enum class Difficulty : std::int32_t { Normal = 0, Easy = 1, Hard = 2 };

    // The battle driver's part of an overwatch shot, once the shooter has spent its ammo: report
    // the shot to the players and play it as a card use at the target cell.
    using OverwatchShotHandler = std::function<void(ServerUnit& shooter, int equipSlotIndex,
                                                    const GameData::CardData& card, CellData& targetCell)>;
    // A team number to the account of its user (null: the user has none).
    using TeamAccounts = std::map<std::int32_t, const AccountData*>;

    static constexpr std::int32_t VERSION = LevelFile::VERSION;
    static constexpr std::int32_t UNIT_UNITQ_ID_START = 1;
    static constexpr std::int32_t FIRST_TURN = 1;
    static constexpr std::int32_t NO_TEAM_FOR_TURN = 2147483647;
    // The saved game's version, the one whose level block Save writes.
    static constexpr std::uint8_t SAVE_VERSION = 5;

    // missionData and serverLogic may be null (the replica has no server logic). The creeps level
    // is the account's, raised to the mission's minimum, then lowered to its maximum.
    LevelData(const AccountData& account, const GameData::MissionData* missionData,
              ILevelServerLogic* serverLogic);
    // A level without account, mission or driver (tools and tests): creeps level 0.
    explicit LevelData(bool serverSide = false);
    ~LevelData();
    LevelData(const LevelData&) = delete;
    LevelData& operator=(const LevelData&) = delete;

    // Reads a level file from the reader's position (see LevelFile). With isSavedGame the unit
    // records are read but create nothing: the saved game brings the units. A damaged file, a
    // spawner naming a unit the units table lacks (LevelFileException) or a unit the tables cannot
    // build throws before the level has taken anything from it.
    void Init(BinaryReader& reader, bool isSavedGame);
    void Init(const LevelFile& file, bool isSavedGame);

    // The saved game's level block at the writer's position, the quest state last (none without a
    // quest manager). A unit the block cannot place throws std::runtime_error and writes nothing.
    void Save(BinaryWriter& writer) const;
    // The block Save writes, before the quest state (rules/level/level_save_block.h); throws as Save.
    LevelSaveBlock SaveBlock() const;
    // Reads the block that Save wrote, in the saved game's version, into a level that has read its
    // level file as a saved game and holds no units yet: the counters, the units (registered after
    // the humanity map, their owners resolved after all of them), the grenades and aggro sets, then
    // the quest state. A damaged block throws SavedGameException (or the reader's
    // EndOfStreamException) and leaves the level as it was.
    void Load(BinaryReader& reader, std::uint8_t version);
    // Load in two steps, for a reader that checks what follows the block before anything is
    // taken: the block read and checked whole, the saved units' teams by id, and the step that
    // takes it in (once, while the level lives). The step is given the id of the unit whose death
    // the saved battle still holds (its hero awaiting a revive; 0 for none): that unit comes back
    // dead when it was saved dead, where any other unit saved dead comes back with 1 health.
    struct SavedBlock {
        std::map<std::int32_t, std::int32_t> unitTeams;
        std::function<void(std::int32_t deadUnitId)> take;
    };
    SavedBlock ReadSaved(BinaryReader& reader, std::uint8_t version);

    // Turns.
    void StartMission();
    void NewTurn();
    std::int32_t GetCurrentTurn() const { return currentTurn_; }
    std::int32_t GetTeamForTurnCounter() const { return _teamForTurnCounter; }

    // Units.
    // A unit of the template at the given level and team, with the next unit id (from 1, never
    // reused), its deck from the template's level bands; owned by the level but not yet part of it
    // (UnitCreated). Null, after the units table has logged, when the table lacks the template. A
    // creation that throws spends no id.
    ServerUnit* CreateUnit(std::int32_t questObjectId, std::int32_t unitDataId, std::int32_t team,
                           std::int32_t unitLevel);
    // The same from a template at hand and an explicit deck id.
    ServerUnit* CreateUnit(std::int32_t questObjectId, const GameData::UnitData& data, std::int32_t team,
                           std::int32_t unitLevel, std::int32_t deckId);
    // The unit of a saved record with its saved id and state (level_save.cpp), owned by the level
    // but not yet part of it and without its owner, which needs the other saved units. A record
    // the tables cannot build (UnitSaveRecord::Check) throws before anything is created.
    // `staysDead`: see ServerUnit::RestoreSaved.
    ServerUnit* LoadUnit(const UnitSaveRecord& record, bool staysDead = false);
    // Registers a created unit: lists, mines, zones and aggro, then UnitCreated on the bus.
    void UnitCreated(ServerUnit* unit);
    // Takes the unit out of every list of the level; an unknown id does nothing.
    void RemoveUnit(std::int32_t unitId);
    ServerUnit* FindUnit(std::int32_t unitId) const;
    ServerUnit* FindUnitByQuestObjectId(std::int32_t questObjectId) const;
    ServerUnit* GetUnitByCell(const CellData* cell) const {
        return cell != nullptr ? cell->GetOccupant() : nullptr;
    }
    const std::vector<ServerUnit*>& GetUnits() const { return units; }
    // The battle's turn order: the units of teams 0 to teamCount - 1, then those of every higher
    // team, then the neutral ones (a negative team, which never has the turn), each in list order.
    // A neutral unit stays in the list: it still dies, frees its cell and is saved.
    void OrderUnitsByTeam(std::int32_t teamCount);
    // Null for a team without units.
    const std::vector<ServerUnit*>* GetUnitsOfTeam(std::int32_t team) const { return unitsByTeam.find(team); }
    const OrderedMap<std::int32_t, std::vector<ServerUnit*>>& GetUnitsByTeam() const { return unitsByTeam; }
    const std::vector<ServerUnit*>& GetLandMines() const { return landMines; }
    const std::vector<ServerUnit*>& GetGrenades() const { return _grenades; }
    std::int32_t GetCreepsLevel() const { return _creepsLevel; }

    // Cells.
    CellData* GetCell(int i, int j) const { return map.GetCellData(i, j); }
    bool IsShootable(int i, int j) const { return map.IsShootable(i, j); }

    // Teams and the driver.
    void SetTeamsHumanity(std::shared_ptr<const TeamsHumanity> teamsHumanity) {
        _teamsHumanity = std::move(teamsHumanity);
    }
    const std::shared_ptr<const TeamsHumanity>& GetTeamsHumanity() const { return _teamsHumanity; }
    bool IsHuman(std::int32_t team) const;
    bool IsPlayerUnit(const ServerUnit* unit) const { return unit != nullptr && IsHuman(unit->team); }
    // The request facade's player-versus-player flag; false until the facade installs its source.
    bool IsPvp() const;
    static std::function<bool()> SetPvpSource(std::function<bool()> source);
    bool IsInfiniteReviveLevel() const { return false; }
    ILevelServerLogic* GetServerLogic() const { return _serverLogic; }

    // Quest scripting: the level owns its quest manager, which hears every event first.
    void SetQuestEventManager(std::unique_ptr<ILevelQuestManager> questManager) {
        questEventManager_ = std::move(questManager);
    }
    ILevelQuestManager* GetQuestEventManager() const { return questEventManager_.get(); }

    // Spawners and zones, in file order; a spawner's index is its id.
    const std::vector<SpawnerData>& GetSpawners() const { return spawners; }
    const std::vector<TriggerZoneData>& GetTriggerZones() const { return triggerZones; }
    std::vector<TriggerZoneData>& GetTriggerZones() { return triggerZones; }

    // Authoritative spawning. The start of the battle: computer spawners that spawn on start, in
    // spawner order, then one player spawner per team (human teams spawn their squads).
    std::vector<SpawnReport> SpawnUnits(const TeamAccounts& accounts,
                                        const GameData::MissionData* missionData);
    // A quest spawn; throws when no spawner has that quest-object id.
    std::vector<SpawnReport> SpawnUnits(std::int32_t spawnerQuestObjectId);
    // A card action's spawn (authoritative side): the driver hears it through AddSpawnedUnitEvent.
    ServerUnit* SpawnUnit(ServerUnit* user, std::int32_t unitDataId, std::int32_t team, CellData* cell,
                          UnitDirection direction, std::int32_t unitLevel);
    void UnitSpawnedSomeone(ServerUnit* user, ServerUnit* unit);

    // Replayed spawns on the replica, with the ids the authoritative side reported.
    ServerUnit* OnSpawnUnit(std::int32_t unitId, std::int32_t spawnerId, std::int32_t cellIndex,
                            std::int32_t unitIndex, std::int32_t deckId, std::int32_t unitLevel,
                            ServerUnit::IUnitEventsListener* listener, AccountTypes::ArmorType heroArmor,
                            const std::vector<std::int32_t>& upgrades, std::int32_t cellI,
                            std::int32_t cellJ);
    ServerUnit* OnSpawnUnit(ServerUnit* user, std::int32_t unitId, std::int32_t unitDataId,
                            std::int32_t cellI, std::int32_t cellJ, std::int32_t deckId,
                            std::int32_t unitLevel, std::int32_t team, UnitDirection direction,
                            ServerUnit::IUnitEventsListener* listener);

    // Moves, zones and aggro.
    // A move's steps along its path (the unit's own cell first, the target last), as the authority
    // takes them and the client's copy replays them. A walk visits every cell of the path, its
    // first included; a jump only its target. A step reaction stops the unit on that cell, facing
    // the step from the cell visited before (from the target for the first cell, from the start
    // for a jump); otherwise the unit ends on the target. Then the zones and the aggro see every
    // cell of the path up to the stop. True when the unit arrived on the target.
    bool TakeSteps(ServerUnit& unit, const std::vector<CellData*>& path, CellData& target, bool isJump);
    void VisitTriggers(ServerUnit* movedUnit, CellData* cell, bool isLastStep);
    // True when a unit reacted to the step, which ends the move there.
    bool VisitCell(ServerUnit* movedUnit, CellData* cell, bool isLastStep, bool isSpawn);
    void CheckMines();
    void CheckGrenades(ServerUnit* unit);
    bool IsUnitAggred(const ServerUnit* unit) const;
    void AddAggredGroup(std::int32_t groupId) { _aggredGroups.insert(groupId); }
    const std::set<std::int32_t>& GetAggredUnits() const { return _aggredUnits; }
    const std::set<std::int32_t>& GetAggredGroups() const { return _aggredGroups; }

    // Event bus.
    void AddGameEventsListener(GameEvents::IGameEventsListener* listener) {
        bus_.AddGameEventsListener(listener);
    }
    void RemoveGameEventsListener(GameEvents::IGameEventsListener* listener) {
        bus_.RemoveGameEventsListener(listener);
    }
    void SendGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) { bus_.SendGameEvent(e); }
    std::vector<GameEvents::IGameEventsListener*> GetGameEventsListeners() const {
        return bus_.GetListeners();
    }

    void SetOverwatchShotHandler(OverwatchShotHandler handler) { overwatchShot_ = std::move(handler); }
    void OnOverwatchShot(ServerUnit& shooter, int equipSlotIndex, const GameData::CardData& card,
                         CellData& targetCell);

    CellMapData map;
    bool isServerSide = false;
    std::int32_t mainPlayerSpawnerQuestId = 0;

  private:
    void InitValidated(const LevelFile& file, bool isSavedGame);
    // Forwards to the quest manager once there is one; holds the first place on the bus.
    class QuestSlot final : public GameEvents::IGameEventsListener {
      public:
        explicit QuestSlot(const LevelData& level) : _level(level) {}
        void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override;

      private:
        const LevelData& _level;
    };

    LevelData(std::int32_t creepsLevel, ILevelServerLogic* serverLogic, bool serverSide);
    void CheckUnitTables(const LevelFile& file) const;
    static void CheckSpawnerTables(const LevelFile& file);
    ServerUnit* MakeUnit(std::int32_t questObjectId, std::int32_t unitId, const GameData::UnitData& data,
                         std::int32_t unitLevel, std::int32_t team, std::int32_t deckId);
    std::vector<SpawnReport> SpawnUnits(const SpawnerData* spawner);
    std::vector<SpawnReport> SpawnPlayer(const AccountData* account, const SpawnerData& spawner,
                                         const GameData::MissionData* missionData);
    SpawnReport SpawnUnit(const SpawnerData& s, std::int32_t cellIndex, std::int32_t unitIndex,
                          std::int32_t unitLevel, const AccountData* account, std::int32_t cellI,
                          std::int32_t cellJ);
    CellData* FindEmptyCell(const CellData* startCell, const CellData* cell, int depth, int maxDepth,
                            const std::vector<CellData*>& occupiedCells) const;
    bool InteractWithReactOnStepUnits(ServerUnit* movedUnit, CellData* cell, bool reactOnLastStep);
    void Aggro(const ServerUnit& unit);

    std::vector<ServerUnit*> units;
    OrderedMap<std::int32_t, std::vector<ServerUnit*>> unitsByTeam;
    std::vector<ServerUnit*> landMines;
    std::vector<SpawnerData> spawners;          // filled once by Init
    std::vector<TriggerZoneData> triggerZones;  // filled once by Init
    std::unique_ptr<ILevelQuestManager> questEventManager_;
    std::int32_t currentTurn_ = FIRST_TURN;
    std::int32_t _createUnitIndex = UNIT_UNITQ_ID_START;
    ILevelServerLogic* _serverLogic = nullptr;
    QuestSlot questSlot_{*this};
    GameEvents::GameEventBus bus_;
    std::int32_t _creepsLevel = 0;
    std::shared_ptr<const TeamsHumanity> _teamsHumanity;
    std::vector<ServerUnit*> _grenades;
    std::int32_t _teamForTurnCounter = NO_TEAM_FOR_TURN;
    std::set<std::int32_t> _aggredUnits;
    std::set<std::int32_t> _aggredGroups;
    OverwatchShotHandler overwatchShot_;
    // Every unit ever created, in creation order; freed only with the level.
    std::vector<std::unique_ptr<ServerUnit>> createdUnits_;
};

}  // namespace BrasskeepServer
