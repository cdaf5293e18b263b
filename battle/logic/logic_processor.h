#pragma once
// LogicProcessor: the battle client's player of what the server decided. Design note.
//
// - Two things are kept: the running client logics (start order; the first is the current one)
//   and the ordered queue of game actions that decides what plays when. Every main logic is
//   driven by an update action in the queue, so logics, scripted waits, messages, spawns and
//   camera steps all play in one order.
// - The queue walk, once per frame: actions that finish fall through to the next one in the same
//   frame; a running non-parallel action holds everything behind it; a running parallel action
//   lets further parallel actions run beside it; an `alwaysLast` action runs only in a pass in
//   which nothing before it still runs. `Update` reports true once, in the frame whose walk
//   removed the last action.
// - What waits for the other side: a spawned unit for the level's spawned-unit game event, a
//   spawner's spawns for its spawn game event, a death card for its unit's death animation (a
//   view that plays none, such as a hidden enemy mine, plays it at the death; one whose death
//   ended without the moment, before it leaves), a kill event for its kill game event (or,
//   naming a unit the client does not have yet, for that unit), a dead unit's removal for the
//   end of every logic and of its death.
// - Ownership: the processor owns its logics and queued actions; the host (the battle driver)
//   and the game-events handler only look, and outlive the processor. Events are shared with
//   whoever sent them.
// - Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/logic/abstract_logic.h"
#include "battle/logic/game_actions.h"
#include "battle/logic/game_logic_events.h"
#include "battle/views/view_ref.h"
#include "protocol/core/abstract_event.h"

namespace BrasskeepServer {
class AbstractResponse;
class CardUsedEvent;
class KillUnitsEvent;
class SpawnEvent;
class SpawnerData;
class SpawnedUnitEvent;
class UnitTurnEvent;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class IGameEventsHandler;
class ILogicHost;
class IUnit;

class LogicProcessor {
  public:
    explicit LogicProcessor(ILogicHost& host);
    ~LogicProcessor();
    LogicProcessor(const LogicProcessor&) = delete;
    LogicProcessor& operator=(const LogicProcessor&) = delete;

    // The handler of the scene's quest objects; it is updated every frame and handed every game
    // event after the processor's own handling. Null: none.
    void SetGameEventsHandler(IGameEventsHandler* handler) { _gameEventsHandler = handler; }
    IGameEventsHandler* GetGameEventsHandler() const { return _gameEventsHandler; }
    // Told as soon as the current logic changes (one taken up, the last one done), however many
    // change within a frame: what tells the battle as it plays looks then. Empty: none.
    void SetCurrentLogicListener(std::function<void()> listener) {
        _currentLogicListener = std::move(listener);
    }

    // A locally chosen card (action: 2 move, 4 use, 8 equip, 16 reload).
    void Add(IUnit* unit, AbstractLogic::Card card, std::int32_t cardIndex, std::int32_t slotIndex,
             std::int32_t action);
    void AddLogic(std::unique_ptr<AbstractLogic> logic, IUnit* unit);
    // A card use decided by the server. A main one arriving while the queue works waits its turn
    // behind everything queued.
    void Add(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic,
             bool callFromGameAction);
    // The triggered events that came with a turn.
    void Add(const BrasskeepServer::UnitTurnEvent& e);
    // insertPosition -1: at the end, in front of a trailing run of always-last actions; 0 or more:
    // at that index (appended into an empty queue). A null action is refused.
    void AddGameAction(std::unique_ptr<AbstractGameAction> gameAction, std::int32_t insertPosition);

    // One frame; true only in the update in which the queue became empty, unless what left last
    // was a logic that only sent its request (its answer plays later).
    bool Update();
    // The driver's cancel: clears the current logic and drops every logic; the queue stays.
    void Clear();

    AbstractLogic* GetLogic() const { return _logics.empty() ? nullptr : _logics.front().get(); }
    bool HasLogic() const { return !_logics.empty(); }
    bool HasGameActions() const { return !_gameActions.empty(); }
    bool IsWorking() const { return HasLogic() || HasGameActions(); }
    // Death cards held until their unit's death animation ends.
    bool HasPendingDeathCards() const { return !_diedUnitsEvents.empty(); }
    bool CanBeCanceled() const;
    const std::vector<std::unique_ptr<AbstractGameAction>>& GetGameActions() const { return _gameActions; }

    // From a logic (AbstractLogic::SetLockInput); a release waits until ended logics are cleared.
    void SetCameraInputLock(const AbstractLogic* logic, bool lockInput);
    // Bracket the restore of a saved battle: game events are then handled at once.
    void SetIsLoading(bool isLoading);
    void PrepareAfterLoading();
    // A move whose walk has ended lets the passable actions behind the head play first.
    void PassBackCurrentGameAction();

    void OnServerResponse(const BrasskeepServer::AbstractResponse& /*response*/) {}
    // To the current logic.
    void OnServerEvent(const BrasskeepServer::AbstractEvent& e);
    // The client level's game events, at once or after their display delay.
    void OnGameEvent(const GameEventPtr& e);
    // Animation and hit notifications, to every running logic.
    void OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args);

  private:
    void NoteCurrentLogic();
    using CardUse = std::shared_ptr<BrasskeepServer::CardUsedEvent>;
    using KillEvent = std::shared_ptr<BrasskeepServer::KillUnitsEvent>;

    std::unique_ptr<AbstractLogic> CreateLogic(const BrasskeepServer::GameData::CardData& card,
                                               std::int32_t action);
    bool UpdateLogics();
    void ClearEndedLogics();
    void UpdateRemoveUnits();
    void ApplyCameraInputLock(bool lockInput);
    void ParseTriggeredEvents(const BrasskeepServer::TriggeredEvents& triggeredEvents);
    void HandleGameEvent(const GameEventPtr& e);
    void ProcessKillUnitsGameEvent(const BrasskeepServer::GameEvents::GameEvent& e);
    void ProcessDamageUnits(const BrasskeepServer::GameEvents::GameEvent& e, bool inTriggerZone);
    void SpawnerSpawnUnits(const BrasskeepServer::GameEvents::GameEvent& e);
    // The quest script's card into the hand (or a slot) of the units it names: the copy's hands
    // follow the authority's, which the sync does not compare.
    void ProcessQuestCardCommand(const BrasskeepServer::GameEvents::GameEvent& e);
    // Starts the death card waiting for that unit, if any; false when none waits.
    bool PlayDeathCard(std::int32_t unitId);
    void AddKillUnitsLogic(const KillEvent& killUnitEvent, bool callFromAction, bool isMainLogic,
                           bool needRestoreCameraPosition, std::int32_t weaponId, bool isValidated);
    void AddCall(std::function<void()> function, std::int32_t insertPosition, bool parallel = false,
                 bool passable = false, float delay = 0.0f);

    ILogicHost& host_;
    IGameEventsHandler* _gameEventsHandler = nullptr;
    std::function<void()> _currentLogicListener;
    const AbstractLogic* _toldLogic = nullptr;
    std::vector<std::unique_ptr<AbstractLogic>> _logics;
    std::map<std::int32_t, CardUse> _diedUnitsEvents;
    std::map<std::int32_t, std::shared_ptr<BrasskeepServer::SpawnedUnitEvent>> _spawnedUnitsEvents;
    std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>> _spawnedUnits;
    std::vector<KillEvent> _killedUnitsEvents;
    std::vector<KillEvent> _invalidKilledUnitsEvents;
    // Looked at across frames: a view destroyed meanwhile reads null and is dropped.
    std::vector<ViewRef<IUnit>> _unitsToRemove;
    // Dead on the copy before their view was bound (a kill the spawn itself set off): they leave
    // once the view is there.
    std::vector<std::int32_t> _unitIdsToRemove;
    std::vector<std::unique_ptr<AbstractGameAction>> _gameActions;
    bool _ignoreGameEventsDelay = false;
    bool _cameraInputLockPrevState = false;
    bool _cameraInputLockWasSet = false;
    bool _needUnlockCameraInput = false;
    bool _handedOver = false;  // the last logic to leave only sent its request
};

// The spawn events waiting in `waiting` for the spawner the quest-object event names, taken out of
// it in their order; empty when the event names no spawner or none waits. Throws when none waits
// while the spawner still has room: its spawn event then came before the units it should show.
std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>> TakeSpawnerGroup(
    const std::vector<BrasskeepServer::SpawnerData>& spawners,
    const BrasskeepServer::GameEvents::GameEvent& e,
    std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>>& waiting);

}  // namespace BrasskeepClient
