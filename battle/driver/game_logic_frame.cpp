// The battle driver's frame loop, its server-event queue, the dispatch of events, responses and
// level events, and the turns.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "battle/ai/brain.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/client_replay.h"
#include "battle/driver/game_logic.h"
#include "battle/driver/level_event_relay.h"
#include "battle/input/unit_turn_controller.h"
#include "battle/logic/game_actions.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_camera_movement.h"
#include "battle/views/i_effects_manager.h"
#include "battle/views/i_unit.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "protocol/core/operation_codes.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/battle_responses.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {

using namespace BrasskeepServer;

namespace {

// The event as class T, or null.
template <typename T>
std::shared_ptr<T> EventAs(const std::shared_ptr<AbstractEvent>& e) {
    return std::dynamic_pointer_cast<T>(e);
}

// The codes of the in-battle responses; any other response is not expected in a battle.
bool IsInBattleCode(OperationCodes code) {
    // Codes below 11 pass by number alone. From 11 up only the codes listed in the switch pass, so
    // a new in-battle code has to be added there or OnServerResponse logs it as an error and drops
    // it.
    const auto value = static_cast<std::int32_t>(code);
    if (value < 11) {
        return true;
    }
    switch (code) {
        case OperationCodes::ConvertCash:
        case OperationCodes::GetDailyReward:
        case OperationCodes::SyncGame:
        case OperationCodes::ReceiveADV:
        case OperationCodes::FinishCoolDown:
        case OperationCodes::StartCoolDown:
        case OperationCodes::GetCoolDown:
        case OperationCodes::IncrementRatingCounter:
        case OperationCodes::GetRatingByCounter:
        case OperationCodes::ClientIsAFK:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Frame step

void GameLogic::Update() {
    if (_level == nullptr) {
        return;
    }
    FrameStep();
}

void GameLogic::FrameStep() {
    // Runs first because offline it delivers server events through OnServerEvent, so the checks
    // below already see the flags those events set in this frame.
    ServerRequest::LocalUpdate();
    // The order counts, since evaluation stops at the first true. While an end-turn answer is
    // awaited neither timer advances and held events stay where they are, and a frame spent on
    // held events adds nothing to the mission-start wait.
    if (_gameFinished || _isWaitingEndTurnResponse || UpdateDelayedEvents() || UpdateMissionStarting()) {
        return;
    }
    // Offline too: an end that arrives while nothing plays finds no emptying queue to show it.
    if (!IsProcessorWorking()) {
        CheckGameEnded(false);
    }
    // UpdateWaitingForTurn steps the processor itself, so going on here would step it twice in one
    // frame.
    if (UpdateWaitingForTurn()) {
        return;
    }
    if (!_logicProcessor->Update()) {
        return;
    }
    IUnit* current = _currentUnit.Get();
    // A dead unit does not count as unable to act, so its death alone never passes the turn from
    // here.
    const bool cannotAct = current != nullptr && !current->IsDead() && !current->CanPerformAction();
    const bool passNow = cannotAct && autoPassTurn;
    CheckGameEnded(false);
    CheckBattleTheme();
    if (passNow && !_gameFinished) {
        PassTurn(false);
        return;
    }
    // Read again because the checks above may have removed the unit, and the reference then gives
    // null where the earlier pointer would dangle.
    current = _currentUnit.Get();
    // After a cancelled logic no sync is sent. The flag stays set until the next card use,
    // equipment use or inserted logic clears it.
    if (!_gameFinished && current != nullptr && !_currentLogicCanceled) {
        ServerRequest::SendSyncGameRequest(Convert(GetUnitViews()));
        if (CellMap* map = _map.Get()) {
            map->UpdateGrid();
        }
        if (_unitTurnController != nullptr) {
            _unitTurnController->SetActiveUnit(current);
        }
    }
}

bool GameLogic::IsProcessorWorking() const {
    return _logicProcessor->IsWorking();
}

bool GameLogic::IsDelayable(EventId id) const {
    return std::ranges::find(_delayableEvents, id) != _delayableEvents.end();
}

bool GameLogic::IsLockEvent(EventId id) const {
    return std::ranges::find(_lockEvents, id) != _lockEvents.end();
}

// Takes the spawns out of the queue before handling any, so a handler that touches the queue
// cannot disturb the erase. From held Spawn A, CardUsed, Spawn B it handles A, then B, and leaves
// CardUsed waiting. SpawnedUnit events are not taken.
void GameLogic::HandleHeldSpawns() {
    std::vector<Event> spawns;
    std::erase_if(_delayedEvents, [&spawns](const Event& e) {
        if (e->id != EventId::Spawn) {
            return false;
        }
        spawns.push_back(e);
        return true;
    });
    for (const Event& spawn : spawns) {
        HandleServerEvent(spawn);
    }
}

bool GameLogic::UpdateDelayedEvents() {
    // False lets the frame go on to step the processor; true would stop the very playback the held
    // events are waiting for.
    if (IsProcessorWorking()) {
        return false;
    }
    // An idle processor is what ends a lock, so a lock event that starts no playback holds others
    // back only until the next frame that gets here.
    _eventsLock = false;
    if (_delayedEvents.empty()) {
        return false;
    }
    // Time counts only while something is held and nothing plays. With 0.004 s frames the sums are
    // 0.004, 0.008 and 0.012, so the release comes on the third; a 0.016 s frame releases at once.
    _delayedTimer += engine().time().deltaTime();
    if (_delayedTimer <= DELAY_TIME) {
        return true;
    }
    _delayedTimer = 0.0f;
    while (!_delayedEvents.empty()) {
        const Event& oldest = _delayedEvents.front();
        // Checked anew before each event, because the one just handled may have set the lock or
        // started playback. A delayable event at the front then stops the loop, and everything
        // behind it waits too, which keeps arrival order.
        if (_eventsLock || (IsProcessorWorking() && IsDelayable(oldest->id))) {
            break;
        }
        // The copy keeps the event alive, as the reference dies with the erase. The event leaves
        // the queue before it is handled because a UnitTurn can itself remove held spawns through
        // HandleHeldSpawns.
        const Event next = oldest;
        _delayedEvents.erase(_delayedEvents.begin());
        HandleServerEvent(next);
    }
    return true;
}

bool GameLogic::UpdateMissionStarting() {
    if (!_isMissionStarting) {
        return false;
    }
    _missionStartingTimer += engine().time().deltaTime();
    // At 1.2 s an ordinary battle starts if its first unit turn has arrived. A rated one waits
    // until past 6 s, unless it was resumed from a save. Without a first turn the wait goes on
    // however long it has lasted.
    const bool over =
        _missionStartingTimer > MISSION_START_TIME && _firstUnitTurnArrived &&
        (!ServerRequest::isPvp || _missionStartingTimer > PVP_MISSION_START_TIME || IsGameFromSave());
    if (!over) {
        return true;
    }
    _isMissionStarting = false;
    // With actions still queued the controls stay hidden for now; for an own unit, the
    // SetupCurrentUnitUI call queued by SetCurrentUnit shows them.
    if (!_logicProcessor->HasGameActions()) {
        SetUnitControlsVisible(true);
    }
    return false;
}

// ---- Server events

void GameLogic::OnServerEvent(const Event& e) {
    OnServerEvent(e, false);
}

void GameLogic::OnServerEvent(const Event& e, bool force) {
    if (e == nullptr || _level == nullptr) {
        return;
    }
    if (!force) {
        // Whatever was held is dropped, so the interruption does not queue behind it. An awaited
        // end-turn answer or a lock can still hold the interruption itself.
        if (e->id == EventId::GameInterrupted) {
            _delayedEvents.clear();
        }
        // A queue that is not empty holds even events that are not delayable, otherwise they would
        // overtake older ones.
        if (_isWaitingEndTurnResponse || _eventsLock || !_delayedEvents.empty() ||
            (IsProcessorWorking() && IsDelayable(e->id))) {
            _delayedEvents.push_back(e);
            return;
        }
    }
    // Offline this runs inside the local server's own call: a failure of the client's handling is
    // the client's, logged here, and must not unwind the server's operation half way.
    try {
        HandleServerEvent(e);
    } catch (const std::exception& failure) {
        Log::Error("GameLogic: " + std::string(EnumName(e->id)) + " not handled: " + failure.what());
    }
}

void GameLogic::HandleServerEvent(const Event& e) {
    // Set before the event is handled, so that events arriving from inside its handling are
    // already held.
    if (IsLockEvent(e->id)) {
        _eventsLock = true;
    }
    if (IEffectsManager* effects = _effectsManager.Get()) {
        effects->StopPrepareQteEffectOnObject();
    }
    switch (e->id) {
        case EventId::SpawnedUnit:
            if (const auto spawned = EventAs<SpawnedUnitEvent>(e)) {
                OnUnitSpawn(*spawned);
            }
            return;
        case EventId::Spawn:
            if (const auto spawn = EventAs<SpawnEvent>(e)) {
                OnSpawn(*spawn);
            }
            return;
        case EventId::UnitTurn:
            if (const auto turn = EventAs<UnitTurnEvent>(e)) {
                OnUnitTurn(turn);
            }
            return;
        case EventId::UnitChangedDirection:
            OnUnitChangeDirection(e);
            return;
        case EventId::CardUsed:
            if (const auto use = EventAs<CardUsedEvent>(e)) {
                OnCardUsed(use);
            }
            return;
        // Nothing is done for these events; a revival is acted on when the ReviveMainHero response
        // arrives.
        case EventId::CardsDropped:
        case EventId::HeroRevived:
            return;
        case EventId::UnitPassedTurn:
            OnEndTurn();
            return;
        case EventId::MissionCompleted:
            if (const auto completed = EventAs<MissionCompletedEvent>(e)) {
                OnMissionComplete(*completed);
            }
            return;
        case EventId::RemoveStatus:
            if (const auto removed = EventAs<RemoveStatusEvent>(e)) {
                OnRemoveStatus(*removed);
            }
            return;
        case EventId::GameEnded:
            if (const auto ended = EventAs<GameEndedEvent>(e)) {
                // Only recorded here. FrameStep looks for the end when the processor is idle or
                // its queue has just emptied.
                _missionEnded = true;
                _winnerTeam = ended->winnerTeamId;
            }
            return;
        case EventId::TurnTimeEnded:
            OnTurnTimeEnded();
            return;
        case EventId::TurnTimerStarted:
            OnTurnTimerStarted();
            return;
        case EventId::PlayerReservedQteTime:
            OnPlayerReservedQteTime();
            return;
        // Every other id goes to the processor, for the logics to act on.
        default:
            _logicProcessor->OnServerEvent(*e);
            return;
    }
}

// ---- Responses

void GameLogic::OnServerResponse(const AbstractResponse& response) {
    const OperationCodes code = response.code;
    if (code == OperationCodes::ClientReady || code == OperationCodes::ReceiveAchievement ||
        code == OperationCodes::LogEvent) {
        return;
    }
    if (!IsInBattleCode(code)) {
        Log::Error("Invalid operation response while in game: " + std::string(EnumName(code)));
        return;
    }
    // During a computer's turn an in-battle response other than a revival counts as the answer to
    // the brain's last operation and lets it think again. It does not reach the switch below.
    if (_waitingForTurn && _isAiTurn) {
        if (code == OperationCodes::ReviveMainHero) {
            OnHeroRevived();
        } else {
            _waitingAiTurnEnd = false;
            // The brain would choose a refused card use again on an unchanged copy, so the unit's
            // turn ends instead.
            aiRefused_ = IsRefusedCardUse(response);
        }
        return;
    }
    switch (code) {
        case OperationCodes::PlayerReadyForTurn:
            StartTurnTimer(response);
            return;
        case OperationCodes::EndTurn:
            // Lets FrameStep run past its first check again; until then neither playback nor held
            // events advance.
            _isWaitingEndTurnResponse = false;
            return;
        case OperationCodes::ReviveMainHero:
            OnHeroRevived();
            return;
        case OperationCodes::SyncGame:
            ++syncResponses_;
            OnSyncGame(dynamic_cast<const SyncGameResponse*>(&response));
            return;
        case OperationCodes::ChangeUnitDirection:
        case OperationCodes::ReconnectGame:
        case OperationCodes::ReserveQteTime:
        case OperationCodes::ConvertCash:
        case OperationCodes::FinishCoolDown:
        case OperationCodes::GetCoolDown:
        case OperationCodes::GetRatingByCounter:
            Log::Error("No current logic to handle response: " + std::string(EnumName(code)));
            return;
        default:
            return;
    }
}

bool GameLogic::IsRefusedCardUse(const AbstractResponse& response) {
    if (response.code != OperationCodes::UseCard) {
        return false;
    }
    const auto* use = dynamic_cast<const UseCardResponse*>(&response);
    // A card-use response with actions 4 was accepted; one with 0, or one that is not a
    // UseCardResponse at all, was refused.
    return use == nullptr || use->actions == 0;
}

void GameLogic::StartTurnTimer(const AbstractResponse& response) {
    // The timer is the HUD's; the value is worked out as it would receive it, and logged.
    std::int64_t value = 0;
    if (const auto* ready = dynamic_cast<const PlayerReadyForTurnResponse*>(&response)) {
        std::int64_t t = ready->currentTimerValueMs;
        // Half the time elapsed since clientTime is added: a timer of 20000 whose clientTime lies
        // 100 back becomes 20050. Without a clientTime the value stays as received, and a negative
        // one ends as 0.
        if (t > 0 && ready->clientTime > 0) {
            t += (GameUtils::CurrentTime() - ready->clientTime) / 2;
        }
        value = t > 0 ? t : 0;
    }
    Log::Debug("Turn timer " + std::to_string(value));
}

// ---- Level events

void GameLogic::OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) {
    if (e == nullptr) {
        return;
    }
    if (ILevelEventRelay* relay = LevelEventRelay()) {
        relay->OnGameEvent(e);
    }
    switch (e->id) {
        case GameEvents::GameEventType::UnitActionPointsAdded:
            return;  // shown by the HUD, which this client does not have
        case GameEvents::GameEventType::MissionStart:
            // Holds the frame in UpdateMissionStarting until the wait is over. The second flag is
            // not cleared there, so later unit turns do not start the mission again.
            _isMissionStarting = true;
            _isMissionStarted = true;
            return;
        default:
            _logicProcessor->OnGameEvent(e);
            return;
    }
}

// ---- Turns

void GameLogic::OnUnitTurn(const std::shared_ptr<UnitTurnEvent>& e) {
    if (_gameFinished && _errorState) {
        Log::Error("Get OnUnitTurn while in error state!");
        return;
    }
    IUnit* previous = _currentUnit.Get();
    // Must come before SetCurrentUnit, while the current unit is still the one whose turn is
    // ending. It is null on the first turn.
    ClientReplay::EndOfTurnOverwatch(previous != nullptr ? previous->GetServerUnit() : nullptr);
    _logicProcessor->Add(*e);
    if (e->nextPhase) {
        _level->NewTurn();
    }
    if (!_isMissionStarted) {
        // The authority placed every start spawn before it ordered its units; the playback may
        // hold some back behind a message, so the copy places them now.
        HandleHeldSpawns();
        ClientReplay::StartMission(*_level);
    }
    // The whole team is prepared, not just the unit on turn. Team 0 counts; a negative team
    // prepares no one.
    if (e->team >= 0) {
        for (IUnit* unit : GetUnitViews()) {
            if (unit->GetTeam() == e->team) {
                unit->PrepareForTurn();
            }
        }
    }
    SetCurrentUnit(e->unitId, true);
}

void GameLogic::SetCurrentUnit(std::int32_t unitId, bool onNewTurn) {
    IUnit* previous = _currentUnit.Get();
    // With onNewTurn set the same unit goes through the full hand-over again, as when it gets two
    // turns in a row.
    if (previous != nullptr && previous->GetId() == unitId && !onNewTurn) {
        return;
    }
    if (previous != nullptr) {
        previous->SetIsCurrentUnit(false);
    }
    // Cleared before the lookup, so an unknown id leaves no current unit instead of the previous
    // one.
    _currentUnit = nullptr;
    IUnit* unit = FindUnit(unitId);
    if (unit == nullptr) {
        Log::Error("OnUnitTurn: unit with id=" + std::to_string(unitId) + " not found");
        ServerRequest::OnCriticalError();
        return;
    }
    _currentUnit = unit;
    _firstUnitTurnArrived = true;
    unit->SetIsCurrentUnit(true);
    if (_turnListener) {
        _turnListener();
    }
    ICameraMovement* camera = _cameraMovement.Get();
    if (ServerRequest::isPvp && camera != nullptr) {
        camera->SetLockInput(false);
    }
    if (unit->GetTeam() == _userTeam && !unit->IsControllerByAi()) {
        _waitingForTurn = false;
        if (camera != nullptr) {
            camera->SetLockInput(false);
        }
        // Queued on the processor instead of called here, so the turn may have moved on by the
        // time it runs. The captured id lets SetupCurrentUnitUI notice that.
        _logicProcessor->AddGameAction(std::make_unique<CallFuncGameAction>(
                                           *this, [this, unitId] { SetupCurrentUnitUI(unitId); }, 0.0f),
                                       -1);
        return;
    }
    if (_level->IsHuman(unit->GetTeam()) && !unit->IsControllerByAi()) {
        return;  // another player's unit: its events will come
    }
    // Also reached for a unit of the player's own team that is under computer control.
    // UpdateWaitingForTurn then asks the brain for its operations.
    _brain->SetUnit(unit->GetServerUnit());
    _isAiTurn = true;
}

void GameLogic::SetupCurrentUnitUI(std::int32_t unitId) {
    const IUnit* current = _currentUnit.Get();
    if (current == nullptr || current->GetId() != unitId || _missionEnded) {
        return;
    }
    SetUnitControlsVisible(true);
    // The answer to this request comes back as PlayerReadyForTurn and goes to StartTurnTimer.
    ServerRequest::PlayerReadyForTurn();
}

bool GameLogic::UpdateWaitingForTurn() {
    if (!_waitingForTurn) {
        return false;
    }
    if (_logicProcessor->Update()) {
        CheckGameEnded(false);
        // The brain is asked only when no action is queued and its last operation has been
        // answered, so it decides on a copy that already shows the result.
        CheckBattleTheme();
    } else if (!_logicProcessor->HasGameActions() && _isAiTurn && !_waitingAiTurnEnd) {
        std::unique_ptr<UseCardRequest> op = aiRefused_ ? nullptr : _brain->Think();
        if (aiRefused_) {
            Log::Warning("The server refused the computer's card use: its unit's turn ends");
            aiRefused_ = false;
        }
        if (op != nullptr) {
            // Set before the request, because an answer delivered inside the call clears it; set
            // afterwards, it would block the brain for good.
            _waitingAiTurnEnd = true;
            ServerRequest::ExecuteGameOperation(std::move(op));
        } else {
            _isWaitingEndTurnResponse = true;
            // Cleared before the request, because OnServerResponse would otherwise take the
            // EndTurn answer for the brain's and leave the end-turn wait set.
            _isAiTurn = false;
            ServerRequest::EndTurn(0, false);
        }
    }
    return true;
}

void GameLogic::PassTurn(bool changeTeam) {
    const IUnit* current = _currentUnit.Get();
    const std::int32_t unitId =
        current != nullptr && current->GetServerUnit() != nullptr ? current->GetServerUnit()->id : 0;
    // Raised before the request, so an answer that arrives inside the call can clear it. The id
    // sent is 0 when there is no current unit or it has no server unit.
    _isWaitingEndTurnResponse = true;
    OnEndTurn();
    ServerRequest::EndTurn(unitId, changeTeam);
}

// Reached from PassTurn and from a UnitPassedTurn event. The current unit is kept, because the
// next OnUnitTurn still needs it as the previous one.
void GameLogic::OnEndTurn() {
    if (IUnit* current = _currentUnit.Get()) {
        current->EndTurn();
    }
    _waitingForTurn = true;
    _isAiTurn = false;
    SetUnitControlsVisible(false);
}

bool GameLogic::CancelCurrentLogic() {
    // A logic that cannot be cancelled plays on and no state changes, which also holds when
    // OnTurnTimeEnded calls this and ignores the result.
    if (!_logicProcessor->CanBeCanceled()) {
        return false;
    }
    _logicProcessor->Clear();
    _currentLogicCanceled = true;
    return true;
}

void GameLogic::OnTurnTimeEnded() {
    CancelCurrentLogic();
    SetLockUIInput(true);
}

void GameLogic::UseCard(int cardIndex, bool move) {
    IUnit* current = _currentUnit.Get();
    if (current == nullptr) {
        return;
    }
    _currentLogicCanceled = false;
    // The index counts within the hand, and -1 stands where the equipment calls pass a slot.
    _logicProcessor->Add(current, current->GetCardFromHand(cardIndex), cardIndex, -1,
                         move ? UseCardRequest::ACTION_MOVE : UseCardRequest::ACTION_USE);
}

void GameLogic::UseEquip(int equipSlot, std::uint8_t action) {
    IUnit* current = _currentUnit.Get();
    if (current == nullptr) {
        return;
    }
    _currentLogicCanceled = false;
    // The slot goes in twice, as the card's index and as its equipment slot, since the card
    // already lies there.
    _logicProcessor->Add(current, current->GetCardFromEquipment(equipSlot), equipSlot, equipSlot, action);
}

void GameLogic::EquipCard(int cardIndex, int slotIndex, bool reload) {
    IUnit* current = _currentUnit.Get();
    if (current == nullptr) {
        return;
    }
    _currentLogicCanceled = false;
    // The server reads the index as the equipment slot the card lies in.
    _logicProcessor->Add(current, current->GetCardFromEquipment(cardIndex), cardIndex, slotIndex,
                         reload ? UseCardRequest::ACTION_RELOAD : UseCardRequest::ACTION_EQUIP);
}

void GameLogic::InsertLogicForEquipCard(std::unique_ptr<AbstractLogic> logic) {
    IUnit* current = _currentUnit.Get();
    // On this early return the logic passed in is destroyed with the parameter; otherwise the
    // processor takes ownership of it.
    if (current == nullptr || logic == nullptr) {
        return;
    }
    _currentLogicCanceled = false;
    _logicProcessor->AddLogic(std::move(logic), current);
}

}  // namespace BrasskeepClient
