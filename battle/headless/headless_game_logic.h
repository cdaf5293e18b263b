#pragma once
// HeadlessGameLogic: the battle driver's rules half, for a client without a scene. Design note.
//
// - It does to the client's copy of the level what the battle driver and its logic processor do
//   on every server event: spawns, turns, card uses (a move walked or jumped by the authority's
//   own steps, a use replayed from the server's processor, an equip, a reload), deaths with their
//   death cards, overwatch shots, group kills, status removals, facing changes, the quest script's
//   damage and card commands, and the end of the battle.
// - No frames and no animations: a logic plays out at once. The playback queue keeps the order
//   the scene would show (a logic, then what its event set off; a use started from the queue
//   right behind the action that started it; a death card when its unit's death is shown), and
//   what waits for one of the level's own events (a spawned unit, a spawner's spawns, a kill)
//   waits for it the same way. A server event that arrives while the queue works is held until
//   it is idle.
// - Ownership: the object owns the client level and the range models; units and cells are the
//   level's. It listens to the level's bus from construction to destruction. The observer only
//   looks and must outlive the object (or be cleared).
// - Who plays a unit is the caller's business: CurrentUnit() names the unit whose turn it is.
// - One thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "battle/ranges/range_models.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/users/local_user.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/level/level_data.h"

namespace BrasskeepClient {

// What a battle report hears; every reference is only valid during the call.
class IHeadlessBattleObserver {
  public:
    virtual ~IHeadlessBattleObserver() = default;
    virtual void OnTurn(const BrasskeepServer::ServerUnit& /*unit*/, bool /*newRound*/, bool /*newTeam*/) {}
    virtual void OnSpawn(const BrasskeepServer::ServerUnit& /*unit*/) {}
    // Before a card use plays on the level, and once it has played (the level shows its result).
    virtual void OnCardUseStarts(const BrasskeepServer::ServerUnit& /*user*/,
                                 const BrasskeepServer::GameData::CardData& /*card*/, std::int32_t /*action*/,
                                 const BrasskeepServer::CellData& /*target*/, bool /*isOverwatch*/) {}
    virtual void OnCardUsePlayed() {}
    virtual void OnUnitDied(const BrasskeepServer::ServerUnit& /*unit*/) {}
    virtual void OnGameEnded(std::int32_t /*winnerTeam*/) {}
    virtual void OnMissionCompleted(const BrasskeepServer::MissionCompletedEvent& /*e*/) {}

  protected:
    IHeadlessBattleObserver() = default;
    IHeadlessBattleObserver(const IHeadlessBattleObserver&) = default;
    IHeadlessBattleObserver& operator=(const IHeadlessBattleObserver&) = default;
};

class HeadlessGameLogic final : public BrasskeepServer::IServerEventReceiver,
                                public BrasskeepServer::GameEvents::IGameEventsListener {
  public:
    // The account gives the player's spawned squad its armour and upgrades; it outlives the object.
    HeadlessGameLogic(std::unique_ptr<BrasskeepServer::LevelData> level,
                      const BrasskeepServer::AccountData& account);
    ~HeadlessGameLogic() override;
    HeadlessGameLogic(const HeadlessGameLogic&) = delete;
    HeadlessGameLogic& operator=(const HeadlessGameLogic&) = delete;

    // Handles the event (or holds it while the queue works), then plays the queue out.
    void OnServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e) override;
    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e) override;

    void SetObserver(IHeadlessBattleObserver* observer) { observer_ = observer; }

    BrasskeepServer::LevelData& GetLevel() const { return *level_; }
    RangeModels& GetRangeModels() { return models_; }
    // The unit whose turn it is; null before the first turn and after its removal.
    BrasskeepServer::ServerUnit* CurrentUnit() const { return _currentUnit; }
    bool IsMissionEnded() const { return _missionEnded; }
    std::int32_t GetWinnerTeam() const { return _winnerTeam; }
    const std::optional<BrasskeepServer::MissionCompletedEvent::Reward>& GetReward() const { return reward_; }
    // A turn for a unit the client does not have: the client cannot go on.
    bool IsInErrorState() const { return _errorState; }

  private:
    using Event = std::shared_ptr<BrasskeepServer::AbstractEvent>;
    using CardUse = std::shared_ptr<BrasskeepServer::CardUsedEvent>;
    using KillEvent = std::shared_ptr<BrasskeepServer::KillUnitsEvent>;
    enum class Position { Last, Next };

    void HandleServerEvent(const Event& e);
    // Held back while the queue works, for the events whose playback must wait.
    void SendEvent(const Event& e, bool force);
    bool IsWorking() const { return running_ || !queue_.empty(); }
    // A queued step: a card use to add or to play (the most common steps, kept without a
    // function wrapper), or any other action.
    struct Step {
        enum class Kind : std::uint8_t { Action, AddCardUse, PlayCardUse };
        Kind kind = Kind::Action;
        bool isOverwatch = false;
        CardUse use;
        std::function<void()> action;
    };
    void Queue(Step step, Position position);
    void Queue(std::function<void()> action, Position position) {
        Queue(Step{Step::Kind::Action, false, nullptr, std::move(action)}, position);
    }
    void Run(Step& step);
    void Pump();
    void AfterAction();

    void OnUnitTurn(const BrasskeepServer::UnitTurnEvent& e);
    void SetCurrentUnit(std::int32_t unitId);
    void OnSpawn(const BrasskeepServer::SpawnEvent& e);
    void OnUnitSpawn(const BrasskeepServer::SpawnedUnitEvent& e);
    void OnCardUsed(const CardUse& e);
    void OnRemoveStatus(const BrasskeepServer::RemoveStatusEvent& e);
    void OnUnitChangeDirection(const BrasskeepServer::UnitChangedDirectionEvent& e);

    // A card use the server decided; a main one waits behind the queue.
    void AddCardUse(const CardUse& e, bool isMainLogic, bool callFromGameAction, bool isOverwatch = false);
    void PlayCardUse(const CardUse& e, bool isOverwatch);
    void PlayMove(BrasskeepServer::ServerUnit& unit, const BrasskeepServer::GameData::CardData& card,
                  const BrasskeepServer::CardUsedEvent& e);
    void ParseTriggeredEvents(const BrasskeepServer::TriggeredEvents& triggered);
    void HandleGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e);
    void ProcessKillUnitsGameEvent(const BrasskeepServer::GameEvents::GameEvent& e);
    void AddKillUnitsLogic(const KillEvent& e, bool isValidated);
    bool IsKillEventValid(const BrasskeepServer::KillUnitsEvent& e) const;
    void SpawnerSpawnUnits(const BrasskeepServer::GameEvents::GameEvent& e);
    // The quest script's card into the deck (or into a slot) of the units it names.
    void PlayQuestCardCommand(bool equip, std::int32_t questObjectId, std::int32_t cardId, std::int32_t slot);
    void RemoveDeadUnits();
    void RemoveUnit(BrasskeepServer::ServerUnit& unit);
    // A dead unit that stays on its cell: the hero of a human team while the battle's revive is
    // not used up, as the authority keeps it. Any other dead unit leaves, a computer's hero too.
    bool KeepsDeadHero(const BrasskeepServer::ServerUnit& unit) const;

    std::unique_ptr<BrasskeepServer::LevelData> level_;
    const BrasskeepServer::AccountData& account_;
    RangeModels models_;
    IHeadlessBattleObserver* observer_ = nullptr;

    std::deque<Step> queue_;
    bool running_ = false;  // a queued action is being played
    std::vector<Event> held_;

    BrasskeepServer::ServerUnit* _currentUnit = nullptr;
    bool _isMissionStarting = false;
    bool _isMissionStarted = false;
    bool _missionEnded = false;
    bool _errorState = false;
    bool mainHeroCanRevive_ = true;  // false once a kill that allows no revive took the hero
    std::int32_t _winnerTeam = -1;
    std::optional<BrasskeepServer::MissionCompletedEvent::Reward> reward_;

    // What waits for the level's own events.
    std::map<std::int32_t, std::shared_ptr<BrasskeepServer::SpawnedUnitEvent>> _spawnedUnitsEvents;
    std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>> _spawnedUnits;
    std::map<std::int32_t, CardUse> _diedUnitsEvents;
    std::vector<KillEvent> _killedUnitsEvents;
    std::vector<KillEvent> _invalidKilledUnitsEvents;
    // Units whose death the level reported: their death cards start once the action that killed
    // them has played, and they leave the battle once no logic runs.
    std::vector<std::int32_t> _dyingUnits;
    std::vector<std::int32_t> _unitsToRemove;
    int logics_ = 0;  // logics started and not yet played
};

}  // namespace BrasskeepClient
