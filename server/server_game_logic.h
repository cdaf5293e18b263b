#pragma once
// ServerGameLogic: the authoritative driver of one battle, the local server's and the game
// server's. Design note.
//
// - State. The users, one per team in registration order (team 0, 1, ...; that order is the
//   turn order of the teams) and the teams' humanity. The level, created when registration ends,
//   and through it the units, cells and the quest script. The turn: current team (-1 before the
//   first turn), unit and user. The battle's flags: started, ended. The delayed state: the
//   server events collected since the last clearing, handed out as the triggered events of the
//   next broadcast event or of the running request's response. One delayed entry that fails (a
//   card use, a spawn, a quest command) is logged and dropped; the rest of the pass still runs.
// - Ownership. The driver owns its users and its level; the level owns its units and the quest
//   script. The humanity map is the driver's, shared read-only with the level (the level answers
//   every humanity question). The mission record is shared with the missions table. Every
//   ServerUnit* and AbstractUser* here only looks: units live as long as the level, users as
//   long as the driver's map, and AbortGame drops the pointers with them.
// - Saved (the saved game, read by LoadSavedGame): after the level's own block, the current
//   unit's id, the end and revive state, whether the battle started, the collected rewards.
//   Never saved: the current team (a resumed battle takes the current unit's), the delayed
//   state, randomNumber (drawn anew by Init), the users (registered again, in the same order).
// - Derived: the current user (the current team's), the opponent team, the ready events.
// - Doors. The level reaches the driver only as ILevelServerLogic (its event-bus listener, after
//   the quest script), an in-battle request only as IGameServerLogic. The quest script comes from
//   the factory the quest manager installs.
// - One thread, no locks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "protocol/core/abstract_event.h"
#include "protocol/core/i_game_server_logic.h"
#include "protocol/events/lobby_events.h"
#include "protocol/users/abstract_user.h"
#include "rules/level/level_data.h"
#include "rules/level/level_hooks.h"
#include "rules/statuses/status.h"
#include "rules/units/unit_direction.h"
#include "server/battle_quest_script.h"

namespace BrasskeepServer {

class AccountData;
class CellData;
class ServerUnit;
class UseCardRequest;
class ChangeUnitDirectionRequest;
class EndTurnRequest;
class UseCardProcessor;

namespace GameData {
class MissionData;
}

class ServerGameLogic final : public ILevelServerLogic, public IGameServerLogic {
  public:
    static constexpr std::uint8_t SAVE_VERSION = 5;

    using MissionRecord = std::shared_ptr<const GameData::MissionData>;
    // Team number to user; the map's order is registration order.
    using Users = std::map<std::int32_t, std::unique_ptr<AbstractUser>>;
    // Makes the quest script of a new level for the account the level is created for.
    using QuestScriptFactory = std::function<std::unique_ptr<IBattleQuestScript>(
        const AccountData& account, LevelData& level, ServerGameLogic& driver)>;

    // Installs the factory and returns the one it replaces; an empty one uninstalls.
    static QuestScriptFactory SetQuestScriptFactory(QuestScriptFactory factory);

    // A battle of the mission (required; the request facade may make one up for a test scene).
    ServerGameLogic(MissionRecord missionData, bool isPvpGame);
    ~ServerGameLogic() override;
    ServerGameLogic(const ServerGameLogic&) = delete;
    ServerGameLogic& operator=(const ServerGameLogic&) = delete;

    // Set-up, in this order. RegisterUser gives the user the next team (0 first) and answers it.
    std::int32_t RegisterUser(std::unique_ptr<AbstractUser> user, bool isHuman);
    // Creates the level for the account of the first user that is not a computer user; once.
    void EndRegistration();
    // Reads the level; then the quest script (when the stream is given and not at its end), or a
    // saved game, which resumes the battle and sends no ready events. Every human team gets its
    // GameReadyEvent. Errors of the files propagate.
    void Init(BinaryReader& levelStream, BinaryReader* questEventsStream, BinaryReader* savedGameStream);
    // Spawns the units, orders them by team, starts the mission and gives the first turn; once.
    void Start();
    // The level and the users go; the driver is not used afterwards.
    void AbortGame();
    // The saved game at the writer's position (saved_game.cpp); a current unit the level no longer
    // lists is dropped and saved as none.
    void Save(BinaryWriter& writer);

    // In-battle operations (server_game_logic_operations.cpp). Every value of a request is checked
    // before anything is paid or changed (the unit is the current one and alive, its team is the
    // sender's in a rated match, the processor can carry the use out); a refused request is logged
    // and answered null.
    std::unique_ptr<AbstractResponse> UseCard(const UseCardRequest& request) override;
    void ChangeUnitDirection(const ChangeUnitDirectionRequest& request) override;
    void EndTurn(const EndTurnRequest& request) override;
    // Unchecked, for a move's chosen facing and the checked request: throws "Unit can't turn now!"
    // unless a move allowed it; the permission is used up.
    void ChangeUnitDirection(std::int32_t unitId, UnitDirection direction);
    // A null unit throws std::invalid_argument; a dead one plays nothing.
    void CheckAndApplyStatuses(Status::Type type, ServerUnit* unit);
    // Every unit of another team may fire at the living mover.
    void CheckAndApplyOverwatch(ServerUnit* unit);

    // Turns (server_game_logic_turns.cpp). Ends the turn of the unit with that id (0 or less: the
    // current unit) and gives the turn to the next unit; with nextTeam, to the next team even if
    // units of this one can still act. Unchecked: requests come through EndTurn.
    void PassTurn(std::int32_t unitId, bool nextTeam);

    // Server events. SendEvent reaches the team's user only when the team is human, and fails
    // for a team without a user; a broadcast carries the pending events as triggered events.
    void SendEvent(std::int32_t team, const std::shared_ptr<AbstractEvent>& e);
    void BroadcastUserEvent(const std::shared_ptr<AbstractGameEvent>& e) { BroadcastEvent(e, false); }
    // Joins the triggered events of the next broadcast event or of the request's response.
    void AddTriggeredEvent(std::shared_ptr<AbstractGameEvent> e) { _delayedEvents.push_back(std::move(e)); }
    TriggeredEvents ProcessDelayedEvents() override;
    void ClearDelayedEvents(bool canSendGameEnded) override;

    // The level's side.
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override;
    void AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) override;
    void AddSpawnedUnitEvent(const SpawnedUnitReport& report) override;
    void AddRemoveStatusEvent(std::int32_t unitId, std::int32_t statusId) override;
    void AddCardUsedEvent(CardUsedReport report) override;

    // Queries.
    LevelData* GetLevel() const { return _level.get(); }
    const GameData::MissionData* GetMission() const override { return _missionData.get(); }
    const Users& GetUsers() const { return _usersByTeam; }
    // The units that died since the last clearing and leave the level at the next processing (a
    // hero kept for its revive is not among them).
    const std::vector<ServerUnit*>& GetDiedUnits() const { return _delayedDiedUnits; }
    ServerUnit* GetCurrentUnit() const { return _currentUnit; }
    std::int32_t GetCurrentTeam() const { return _currentTeam; }
    AbstractUser* GetCurrentPlayer() const { return _currentUser; }
    bool IsGameEnded() const { return _isGameEnded; }
    bool IsStarted() const { return _isStarted; }
    bool IsPvpGame() const override { return _isPvpGame; }
    std::int32_t UnitTurnIndex() const override { return _unitTurnIndex; }
    bool IsHeroDied() const { return _isHeroDied; }
    std::int32_t GetWinnerTeam() const { return _winnerTeam; }
    // Deaths and the end of the battle (server_game_logic_deaths.cpp). Throws "No hero has died!"
    // or "Can revive hero only once!".
    void ReviveHero();
    // Asked of the level's map; false for a team it lacks (and before the level exists).
    bool IsHuman(std::int32_t team) const;
    std::shared_ptr<const TeamsHumanity> GetTeamsHumanity() const;
    bool hasTeam(std::int32_t team) const;
    bool isAi(std::int32_t team) const;
    std::int32_t getOpponentTeam(std::int32_t team) const;
    // Null for a team without a user or a user without an account.
    AccountData* GetAccountByTeam(std::int32_t team) const override;
    std::int32_t GetLevelSpecialParameter(LevelData::SpecialParameters parameter) const;
    // Team 0's rewards of that type; none without a level or a quest script.
    std::optional<RewardsByKey> GetCalculatedRewards(CalculatedRewardsType type) const;
    std::shared_ptr<GameReadyEvent> CreateGameReadyEvent(std::int32_t team) const;

    // Mission reward (mission_reward.cpp). A card reward action's id, kept once in collection order.
    void CollectReward(std::int32_t rewardId);
    const std::vector<std::int32_t>& GetCollectedRewards() const { return _collectedRewards; }
    // What the winner's account earns for a human win outside rated matches; the team needs an
    // account. May draw.
    MissionCompletedEvent::Reward GetReward(std::int32_t winnerTeam) const;

    std::int32_t randomNumber = 0;  // 1 to 999, drawn by Init
    bool canUnitTurn = false;       // the current unit may still choose its facing

  private:
    struct PlannedMove;
    std::optional<std::string> CheckUseCard(const UseCardRequest& request, ServerUnit*& unit,
                                            PlannedMove& plan) const;
    std::optional<std::string> PlanMove(const ServerUnit& unit,
                                        const std::shared_ptr<const GameData::CardData>& card,
                                        CellData* target, std::int32_t actionPoints, PlannedMove& plan) const;
    void Move(ServerUnit& unit, const PlannedMove& plan, std::int32_t moveDirection);
    // The level's overwatch shots become the battle's card uses and overwatch events.
    void InstallOverwatchShot();
    void BroadcastEvent(const std::shared_ptr<AbstractGameEvent>& e, bool isFromCurrentUser);
    ServerUnit* GetNextUnitForTeam(std::int32_t team) const;
    std::int32_t GetNextTeam(std::int32_t team, bool& nextPhase) const;
    void PrepareTeamForNewTurn(std::int32_t team);
    // Resumes the battle from a saved game (saved_game.cpp): the whole stream is read and checked
    // before the level or the driver takes any of it.
    void LoadSavedGame(BinaryReader& reader);
    LevelData& RequireLevel(const char* operation) const;
    AbstractUser* FindUser(std::int32_t team) const;
    // Calls visit(team) for the registered teams in order, listed first: a delivery may change
    // the users. A battle has few teams, so the list is kept off the heap.
    template <class Visit>
    void ForEachTeam(Visit&& visit) const;

    // Deaths, delayed steps and the end of the battle (server_game_logic_deaths.cpp).
    void OnUnitDied(ServerUnit& unit);
    void GameEnded(std::int32_t winner);
    void CheckIsHeroDied(ServerUnit& unit);
    bool IsTeamHeroDead(std::int32_t team) const;
    void GameEndedGenerateEvent();
    // One pass over the delayed steps; true when a step found work.
    bool RunDelayedSteps();
    // Quest commands on units (server_game_logic_quest_commands.cpp).
    using QuestObjectEvent = GameEvents::GameQuestObjectEvent;
    void OnKillUnitsInTriggerZone(const QuestObjectEvent& e);
    void OnKillUnitsWithQuestObjectId(const QuestObjectEvent& e);
    void OnDamageUnitsWithQuestObjectId(const QuestObjectEvent& e);
    void OnDamageUnitsInTriggerZone(const QuestObjectEvent& e);
    void OnInsertCardInHandUnitsInTriggerZone(const QuestObjectEvent& e);
    void OnInsertCardInHandUnitsWithQuestObjectId(const QuestObjectEvent& e);
    void OnEquipCardUnitsWithQuestObjectId(const QuestObjectEvent& e);
    // Living units carrying the quest-object id, in list order, taken before any is touched.
    std::vector<ServerUnit*> UnitsWithQuestObjectId(std::int32_t questObjectId) const;
    const TriggerZoneData* FindTriggerZone(std::int32_t questObjectId) const;

    MissionRecord _missionData;
    std::unique_ptr<LevelData> _level;
    IBattleQuestScript* questScript_ = nullptr;  // owned by the level
    ServerUnit* _currentUnit = nullptr;
    std::int32_t _currentTeam = -1;
    bool _isGameEnded = false;
    Users _usersByTeam;
    AbstractUser* _currentUser = nullptr;
    std::shared_ptr<TeamsHumanity> _teamsHumanity = std::make_shared<TeamsHumanity>();
    std::vector<std::shared_ptr<AbstractGameEvent>> _delayedEvents;
    bool _isStarted = false;
    bool _isPvpGame = false;
    std::int32_t _unitTurnIndex = 0;  // no operation changes it
    bool _isHeroDied = false;
    // The end and revive state and the collected rewards, as the saved game carries them.
    ServerUnit* _diedHero = nullptr;
    bool _isHeroRevived = false;
    std::int32_t _winnerTeam = -1;
    bool _needGenerateGameEndedEvent = false;
    std::vector<std::int32_t> _collectedRewards;
    // Delayed work, carried out by ProcessDelayedEvents.
    std::vector<std::shared_ptr<UseCardProcessor>> _delayedUseCardProcessors;
    std::vector<ServerUnit*> _delayedDiedUnits;
    std::vector<std::shared_ptr<const QuestObjectEvent>> _delayedSpawnEvents;
    std::vector<std::shared_ptr<const QuestObjectEvent>> _delayedDamageUnitEvents;
    std::vector<std::shared_ptr<const QuestObjectEvent>> _delayedInsertCardEvents;
    std::vector<std::shared_ptr<const QuestObjectEvent>> _delayedEquipCardEvents;
    std::shared_ptr<GameEvents::GameMissionEndedEvent> _missionEndedEvent;
    bool _processingDelayed = false;  // re-entry guard
};

}  // namespace BrasskeepServer
