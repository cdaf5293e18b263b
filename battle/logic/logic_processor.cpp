/*
 * Plays what happens in a battle in order: card uses and game events become actions in one queue,
 * and Update runs that queue from the front. Logics live in a list of their own, and a queued
 * action that calls UpdateLogics steps the whole list, so a companion logic can run without an
 * action. Spawns, death cards and kills that belong to a later game event are parked until
 * HandleGameEvent or a death notification fetches them. Views of dead units are collected as well,
 * and they leave only when no logic is unfinished and the ended logics, which still point at them,
 * have been cleared.
 */
#include "battle/logic/logic_processor.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "battle/logic/equip_or_reload_logic.h"
#include "battle/logic/kill_units_logic.h"
#include "battle/logic/logic_host.h"
#include "battle/logic/move_logic.h"
#include "battle/logic/use_card_logic.h"
#include "battle/views/i_game_events_handler.h"
#include "battle/views/i_unit.h"
#include "battle/views/view_ref.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/battle_requests.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"

namespace BrasskeepClient {

using namespace BrasskeepServer;
using GameEvents::GameEvent;
using GameEvents::GameEventType;

namespace {

// The event as class T, or null. The wire builds events of their exact class, which an exact type
// check tells without the cast's walk of the hierarchy.
template <typename T, typename E>
std::shared_ptr<T> EventAs(const std::shared_ptr<E>& e) {
    const E* raw = e.get();
    if (raw == nullptr) {
        return nullptr;
    }
    if (typeid(*raw) == typeid(T)) {
        return std::static_pointer_cast<T>(e);
    }
    // Reached by a class derived from T, which is accepted, and by an unrelated class, which gives
    // null.
    return std::dynamic_pointer_cast<T>(e);
}

// A use with another action gets no logic; Add then only parses its triggered events.
bool IsLogicAction(std::int32_t action) {
    return action == UseCardRequest::ACTION_MOVE || action == UseCardRequest::ACTION_USE ||
           action == UseCardRequest::ACTION_EQUIP || action == UseCardRequest::ACTION_RELOAD;
}

// An inactive view counts as finished, because it plays no death and would otherwise hold back the
// removal of all the dead.
bool IsDeathOver(IUnit& unit) {
    const Platform::GameObject* object = ViewObject(&unit);
    return unit.IsAfterDeath() || (object != nullptr && !object->activeInHierarchy());
}

// A hidden view (an enemy mine) or one without an animation plays no death, so its death-card
// moment never comes.
bool ShowsDeath(IUnit& unit) {
    const Platform::GameObject* object = ViewObject(&unit);
    return unit.GetAnimation() != nullptr && (object == nullptr || object->activeInHierarchy());
}

}  // namespace

LogicProcessor::LogicProcessor(ILogicHost& host) : host_(host) {}

LogicProcessor::~LogicProcessor() = default;

// Takes ownership of the action. A negative position means the end of the queue, though still
// ahead of trailing alwaysLast actions; 0 means the very front, and 1 means directly behind the
// front action. On an empty queue the position makes no difference.
void LogicProcessor::AddGameAction(std::unique_ptr<AbstractGameAction> gameAction,
                                   std::int32_t insertPosition) {
    if (gameAction == nullptr) {
        throw std::invalid_argument("gameAction");
    }
    _handedOver = false;  // whatever comes next plays something
    if (_gameActions.empty()) {
        _gameActions.push_back(std::move(gameAction));
        return;
    }
    if (insertPosition < 0) {
        // With A, B and an alwaysLast action L queued, the walk back steps over L and the new
        // action lands between B and L.
        auto at = _gameActions.end();
        while (at != _gameActions.begin() && (*std::prev(at))->alwaysLast) {
            --at;
        }
        _gameActions.insert(at, std::move(gameAction));
        return;
    }
    // Callers use 0 and 1; a position past the end appends rather than running off the queue.
    const auto index = std::min(static_cast<std::size_t>(insertPosition), _gameActions.size());
    _gameActions.insert(_gameActions.begin() + static_cast<std::ptrdiff_t>(index), std::move(gameAction));
}

void LogicProcessor::AddCall(std::function<void()> function, std::int32_t insertPosition, bool parallel,
                             bool passable, float delay) {
    // The flags are set before the hand-over, since the pointer is empty once it has been moved
    // into AddGameAction.
    auto action = std::make_unique<CallFuncGameAction>(host_, std::move(function), delay);
    action->isParallel = parallel;
    action->SetPassable(passable);
    AddGameAction(std::move(action), insertPosition);
}

// Runs one frame of playback. True comes from the call that drains the queue; a queue that was
// empty from the start, is still busy or was only handed over gives false.
bool LogicProcessor::Update() {
    for (std::size_t index = 0; index < _invalidKilledUnitsEvents.size();) {
        if (KillUnitsLogic::IsEventValid(host_, _invalidKilledUnitsEvents[index].get())) {
            // The pointer is copied before its slot is erased. The index stays where it is,
            // because the next waiting event has slid into that slot.
            const KillEvent e = _invalidKilledUnitsEvents[index];
            _invalidKilledUnitsEvents.erase(_invalidKilledUnitsEvents.begin() +
                                            static_cast<std::ptrdiff_t>(index));
            AddKillUnitsLogic(e, true, true, false, -1, true);
        } else {
            ++index;
        }
    }
    UpdateRemoveUnits();
    if (_gameEventsHandler != nullptr) {
        _gameEventsHandler->Update();
    }
    if (_gameActions.empty()) {
        return false;
    }
    std::size_t index = 0;
    bool ran = false;
    bool blocked = false;
    // An action that reports false is finished and makes room for the next one in the same frame.
    // A busy one that is not parallel ends the walk. A busy parallel one lets only further
    // parallel actions run: with P1, N, P2 and P1 busy, N is skipped and P2 runs, but with N busy
    // in front, P2 waits.
    while (index < _gameActions.size()) {
        AbstractGameAction* action = _gameActions[index].get();
        // An alwaysLast action waits as long as something ahead of it is still busy, even when
        // that something is parallel.
        if (ran && action->alwaysLast) {
            break;
        }
        if (blocked && !action->isParallel) {
            ++index;
            continue;
        }
        // An action may queue others while it runs: the index is looked up again afterwards.
        if (!action->Update()) {
            // After the erase the index points at the action that followed the finished one. An
            // action inserted in front of it meanwhile gets its turn in the next frame.
            const auto at = std::ranges::find_if(
                _gameActions,
                [action](const std::unique_ptr<AbstractGameAction>& a) { return a.get() == action; });
            if (at != _gameActions.end()) {
                index = static_cast<std::size_t>(at - _gameActions.begin());
                _gameActions.erase(at);
            }
            continue;
        }
        ran = true;
        // The busy action may have been pushed back by others inserted before it or by
        // PassBackCurrentGameAction, so the walk resumes behind its present place.
        const auto at = std::ranges::find_if(
            _gameActions,
            [action](const std::unique_ptr<AbstractGameAction>& a) { return a.get() == action; });
        index = static_cast<std::size_t>(at - _gameActions.begin()) + 1;
        if (!action->isParallel) {
            break;
        }
        blocked = true;
    }
    if (!_gameActions.empty()) {
        return false;
    }
    // A queue that emptied because a logic handed its action over to the server's answer has
    // played nothing yet: the driver's after-action steps (its state sync above all) wait for the
    // answer's playback, as they do for a request sent without a logic.
    const bool handedOver = _handedOver;
    // Reset together with the read, so one hand-over withholds one true result and not that of the
    // next drain as well.
    _handedOver = false;
    return !handedOver;
}

// The action queue is left alone: an update action still in it finds no logics, reports false and
// is dropped by Update.
void LogicProcessor::Clear() {
    if (!_logics.empty()) {
        _logics.front()->Clear();
    }
    _logics.clear();
    NoteCurrentLogic();
}

// Has to follow each change of the logic list. The new value is stored before the listener is
// called, so a listener that leads back here with the same logic is not told again.
void LogicProcessor::NoteCurrentLogic() {
    if (GetLogic() != _toldLogic) {
        _toldLogic = GetLogic();
        if (_currentLogicListener) {
            _currentLogicListener();
        }
    }
}

bool LogicProcessor::CanBeCanceled() const {
    return !_logics.empty() && _logics.front()->CanBeCanceled();
}

// Starts a use from a unit and a card directly, with no server event behind it, as a main logic. A
// null card throws here, and an action that does not fit the card throws in CreateLogic; both
// happen before anything is queued.
void LogicProcessor::Add(IUnit* unit, AbstractLogic::Card card, std::int32_t cardIndex,
                         std::int32_t slotIndex, std::int32_t action) {
    if (card == nullptr) {
        throw std::runtime_error("Can't create logic");
    }
    std::unique_ptr<AbstractLogic> logic = CreateLogic(*card, action);
    logic->Prepare(unit, card, cardIndex, true, 1);
    logic->SetSlotIndex(slotIndex, action == UseCardRequest::ACTION_RELOAD);
    AddLogic(std::move(logic), unit);
}

void LogicProcessor::AddLogic(std::unique_ptr<AbstractLogic> logic, IUnit* /*unit*/) {
    if (logic == nullptr) {
        return;
    }
    // The logic has to be in the list before its action first runs, since UpdateLogics reports
    // false for an empty list and the action would be dropped.
    _logics.push_back(std::move(logic));
    NoteCurrentLogic();
    AddGameAction(std::make_unique<UpdateFuncGameAction>([this] { return UpdateLogics(); }), -1);
}

void LogicProcessor::Add(const CardUse& e, bool isMainLogic, bool callFromGameAction) {
    if (e == nullptr) {
        return;
    }
    if (isMainLogic && !callFromGameAction && !_gameActions.empty()) {
        // A main use that arrives while something is queued waits its turn. The repeated call sets
        // callFromGameAction, without which it would defer itself forever, its own call still
        // being in the queue. The lambda's shared pointer keeps the event alive until then.
        AddCall([this, e] { Add(e, true, true); }, -1);
        return;
    }
    if (IsLogicAction(e->action)) {
        const GameData::CardsDB::Record card = GameData::CardsDB::Get(e->cardId);
        if (card == nullptr) {
            throw std::runtime_error("Can't create logic");
        }
        std::unique_ptr<AbstractLogic> logic = CreateLogic(*card, e->action);
        logic->Prepare(e, isMainLogic);
        _logics.push_back(std::move(logic));
        NoteCurrentLogic();
        // A logic that is not the main one gets no action here. It is stepped by whichever update
        // action is running, or by the one PlayDeathCard adds.
        if (isMainLogic) {
            // Called from an action, position 1 puts the playback directly behind that action and
            // ahead of all that was waiting, so it follows as soon as the call is finished.
            AddGameAction(std::make_unique<UpdateFuncGameAction>([this] { return UpdateLogics(); }),
                          callFromGameAction ? 1 : -1);
        }
    }
    // Parsed after the logic's own action is queued, so consequences appended here play behind the
    // use that caused them.
    ParseTriggeredEvents(e->triggeredEvents);
}

void LogicProcessor::Add(const UnitTurnEvent& e) {
    ParseTriggeredEvents(e.triggeredEvents);
}

// Steps all logics, not just the current one. The result keeps the calling action alive: true as
// long as logics remain or dead units still wait to leave.
bool LogicProcessor::UpdateLogics() {
    if (_logics.empty()) {
        return false;
    }
    // A logic's update may start others (a death card): walk by index over the growing list.
    for (std::size_t k = 0; k < _logics.size(); ++k) {
        _logics[k]->Update();
    }
    // Ended logics are kept while views wait for removal, because they may still look at them.
    // UpdateRemoveUnits clears them just before the views go.
    if (!_unitsToRemove.empty()) {
        return true;
    }
    ClearEndedLogics();
    return !_logics.empty();
}

void LogicProcessor::ClearEndedLogics() {
    for (auto it = _logics.begin(); it != _logics.end();) {
        if ((*it)->IsEnd()) {
            // When several logics end in one pass, the last of them in the list decides the flag.
            _handedOver = (*it)->HandedOver();
            (*it)->Clear();
            it = _logics.erase(it);
        } else {
            ++it;
        }
    }
    NoteCurrentLogic();
    // An unlock that a logic asked for takes effect only here, after the ended logics are gone,
    // and not at the moment of the request.
    if (_needUnlockCameraInput) {
        _cameraInputLockWasSet = false;
        _needUnlockCameraInput = false;
        ApplyCameraInputLock(_cameraInputLockPrevState);
        _cameraInputLockPrevState = false;
    }
}

// Lets the dead leave in steps, and a step that cannot go on yet returns and is tried again in the
// next frame. Nothing happens while a logic is unfinished, since it may still use the views.
void LogicProcessor::UpdateRemoveUnits() {
    if (std::ranges::any_of(_logics, [](const std::unique_ptr<AbstractLogic>& l) { return !l->IsEnd(); })) {
        return;
    }
    // An id stays listed while the level has the unit but no view is bound to it. It goes when the
    // view turns up, which then joins the other list, or when the level has dropped the unit too.
    std::erase_if(_unitIdsToRemove, [this](std::int32_t id) {
        if (IUnit* unit = host_.FindUnit(id)) {
            // Killed at once, with no death to play: hidden as an instant kill hides its units.
            if (Platform::GameObject* object = ViewObject(unit)) {
                object->SetActive(false);
            }
            _unitsToRemove.emplace_back(unit);
            return true;
        }
        return host_.GetLevel().FindUnit(id) == nullptr;
    });
    // Views that have already gone are dropped first, because the checks below use each remaining
    // one without testing it.
    std::erase_if(_unitsToRemove, [](const ViewRef<IUnit>& unit) { return unit.Get() == nullptr; });
    // The ended logics still look at these views (as users and targets) until they are cleared:
    // the dead leave together once every death is over, the logics cleared before the views go.
    if (_unitsToRemove.empty() || !std::ranges::all_of(_unitsToRemove, [](const ViewRef<IUnit>& unit) {
            return IsDeathOver(*unit.Get());
        })) {
        return;
    }
    // A death that ended without its death-card moment (cut short, or hidden meanwhile): the card
    // plays before its user leaves, and the removals wait until it has played.
    for (const ViewRef<IUnit>& unit : _unitsToRemove) {
        // Playing a card uses it up, so the loop cannot start the same one twice. With two dead
        // holders, the second card's turn comes in a later call, after the logic of the first has
        // ended.
        if (PlayDeathCard(unit->GetId())) {
            return;
        }
    }
    // The list is emptied before anything leaves, so a unit added during the removals goes into
    // the fresh list and not into the one being walked.
    const std::vector<ViewRef<IUnit>> leaving = std::exchange(_unitsToRemove, {});
    ClearEndedLogics();
    for (const ViewRef<IUnit>& unit : leaving) {
        // Tested again, since clearing the logics or removing an earlier view may have taken this
        // one along.
        if (IUnit* view = unit.Get()) {
            host_.RemoveUnit(*view);
        }
    }
}

// Moves the front action behind the passable ones that directly follow it: A, p, q, B becomes p,
// q, A, B. The alwaysLast mark stays on it even if nothing was passable, so it keeps giving way to
// busy actions ahead of it. A lone action is left unmarked.
void LogicProcessor::PassBackCurrentGameAction() {
    if (_gameActions.size() < 2) {
        return;
    }
    _gameActions.front()->alwaysLast = true;
    for (std::size_t index = 1; index < _gameActions.size() && _gameActions[index]->isPassable(); ++index) {
        std::swap(_gameActions[index], _gameActions[index - 1]);
    }
}

void LogicProcessor::SetCameraInputLock(const AbstractLogic* logic, bool lockInput) {
    if (logic == nullptr) {
        Log::Error("Trying lock camera not from working logic, or logic is null");
        return;
    }
    // Once a lock is set, further lock requests change nothing until ClearEndedLogics has applied
    // an unlock. Without a camera controller there is nothing to lock and the request is dropped.
    if (!host_.HasCameraController() || (_cameraInputLockWasSet && lockInput)) {
        return;
    }
    if (lockInput) {
        _needUnlockCameraInput = false;
        _cameraInputLockPrevState = false;
        _cameraInputLockWasSet = true;
        ApplyCameraInputLock(true);
    } else {
        _needUnlockCameraInput = true;
    }
}

void LogicProcessor::ApplyCameraInputLock(bool lockInput) {
    // Asked again because a delayed unlock comes later than its request, and the controller may be
    // gone by then.
    if (host_.HasCameraController()) {
        host_.SetCameraLockInput(lockInput);
    }
}

void LogicProcessor::SetIsLoading(bool isLoading) {
    if (_gameEventsHandler != nullptr) {
        _gameEventsHandler->SetIsLoading(isLoading);
    }
    // While loading, game events with a delay are handled at once and not queued.
    _ignoreGameEventsDelay = isLoading;
}

void LogicProcessor::PrepareAfterLoading() {
    if (_gameEventsHandler != nullptr) {
        _gameEventsHandler->PrepareAfterLoading();
    }
}

void LogicProcessor::OnServerEvent(const AbstractEvent& e) {
    if (!_logics.empty()) {
        _logics.front()->OnServerEvent(e);
    }
}

// The first match wins. A jump card gives a MoveLogic whatever the action is, and a reload that
// gets past the move test is accepted without a look at the card. A pair that matches nothing
// throws, so the caller never receives null.
std::unique_ptr<AbstractLogic> LogicProcessor::CreateLogic(const GameData::CardData& card,
                                                           std::int32_t action) {
    if (((action == UseCardRequest::ACTION_MOVE || card.IsMove()) && card.CanBeUsedAsMove()) ||
        card.IsJump()) {
        return std::make_unique<MoveLogic>(host_, *this);
    }
    if (action == UseCardRequest::ACTION_RELOAD ||
        (action == UseCardRequest::ACTION_EQUIP && card.IsEquip())) {
        return std::make_unique<EquipOrReloadLogic>(host_, *this);
    }
    if (action == UseCardRequest::ACTION_USE && (card.IsUse() || card.IsActiveEquip())) {
        return std::make_unique<UseCardLogic>(host_, *this);
    }
    throw std::runtime_error("Can't create logic");
}

// Sorts the consequences of a use or a turn: some are parked until their game event comes, others
// are queued, and the rest go straight to the host. Queued ones keep the order of the list. A null
// list and null entries are allowed.
void LogicProcessor::ParseTriggeredEvents(const TriggeredEvents& triggeredEvents) {
    if (!triggeredEvents) {
        return;
    }
    for (const std::shared_ptr<AbstractGameEvent>& e : *triggeredEvents) {
        if (e == nullptr) {
            continue;
        }
        switch (e->id) {
            case EventId::SpawnedUnit:
                if (auto spawned = EventAs<SpawnedUnitEvent>(e)) {
                    // Parked until the SpawnedUnit game event for the same unit; a second event
                    // for that unit replaces the first. The id can still be read here, as
                    // std::move is only a cast and the pointer is emptied by the assignment
                    // itself.
                    _spawnedUnitsEvents[spawned->unitId] = std::move(spawned);
                }
                break;
            case EventId::Spawn:
                if (auto spawn = EventAs<SpawnEvent>(e)) {
                    const std::vector<SpawnerData>& spawners = host_.GetLevel().GetSpawners();
                    // The id serves as an index, so it is checked first: with 3 spawners 0 to 2
                    // are known, while 3 or -1 is not and makes the spawn wait.
                    const bool known =
                        spawn->spawnerId >= 0 && static_cast<std::size_t>(spawn->spawnerId) < spawners.size();
                    const bool onStart =
                        known && host_.SpawnerSpawnsOnStart(
                                     spawners[static_cast<std::size_t>(spawn->spawnerId)].questObjectId);
                    // Only a spawn from a start spawner, with no logic running and the mission not
                    // in its starting phase, goes to the host now. The others wait for their
                    // SpawnUnits game event.
                    if (HasLogic() || host_.IsMissionStarting() || !onStart) {
                        _spawnedUnits.push_back(std::move(spawn));
                    } else {
                        host_.OnServerEvent(spawn, false);
                    }
                }
                break;
            case EventId::CardUsed:
                if (auto use = EventAs<CardUsedEvent>(e)) {
                    AddCall([this, use] { Add(use, true, true); }, -1);
                }
                break;
            case EventId::UnitDied:
                if (auto died = EventAs<UnitDiedEvent>(e);
                    died != nullptr && died->cardUsedEvent != nullptr) {
                    // Filed under the id of the unit that uses the card, which is the id
                    // PlayDeathCard looks for. A death without a card leaves nothing to play.
                    _diedUnitsEvents[died->cardUsedEvent->unitId] = died->cardUsedEvent;
                }
                break;
            case EventId::OverwatchUsed:
                if (auto overwatch = EventAs<OverwatchUsedEvent>(e)) {
                    // Two separate calls, appended one after the other, make the popup come before
                    // the shot.
                    AddCall([this] { host_.ShowPopupOverwatchFx(); }, -1);
                    const CardUse shot = overwatch->cardUsedEvent;
                    AddCall([this, shot] { Add(shot, true, true); }, -1);
                    // The ammunition is set while parsing, ahead of the queued shot, and is left
                    // alone when the shooter has no view or no rules unit.
                    IUnit* shooter = shot != nullptr ? host_.FindUnit(shot->unitId) : nullptr;
                    if (ServerUnit* rules = shooter != nullptr ? shooter->GetServerUnit() : nullptr) {
                        rules->SetAmmo(overwatch->equipSlotIndex, overwatch->currentAmmoCapacity);
                    }
                }
                break;
            case EventId::KillUnits:
                if (auto kill = EventAs<KillUnitsEvent>(e)) {
                    // Kills that belong to a game event wait in order of arrival for
                    // ProcessKillUnitsGameEvent; the others are queued right away.
                    if (kill->forGameEvent) {
                        _killedUnitsEvents.push_back(std::move(kill));
                    } else {
                        AddCall([this, kill] { AddKillUnitsLogic(kill, true, true, false, -1, false); }, -1);
                    }
                }
                break;
            default:
                Log::Warning("Sending forced triggered event: " + std::string(EnumName(e->id)));
                host_.OnServerEvent(e, true);
                break;
        }
    }
}

void LogicProcessor::OnGameEvent(const GameEventPtr& e) {
    if (e == nullptr) {
        return;
    }
    if (e->GetDelay() <= 0.0f || _ignoreGameEventsDelay) {
        HandleGameEvent(e);
        return;
    }
    // Parallel, so that the delay does not keep other parallel actions waiting, and passable, so
    // that PassBackCurrentGameAction can move the front action behind it.
    AddCall([this, e] { HandleGameEvent(e); }, -1, true, true, e->GetDelay());
}

// Expects an event that is not null. The processor does its own part first and then passes the
// event on to the handler, kinds it does not know included; a level restart returns before that.
void LogicProcessor::HandleGameEvent(const GameEventPtr& e) {
    switch (e->id) {
        case GameEventType::UnitDied:
            if (const auto* died = e->As<GameEvents::GameUnitEvent>();
                died != nullptr && died->unit != nullptr) {
                if (IUnit* unit = host_.FindUnit(died->unit->id)) {
                    // A view is listed once, or a repeated death event would have it removed
                    // twice.
                    if (std::ranges::find(_unitsToRemove, ViewRef<IUnit>(unit)) == _unitsToRemove.end()) {
                        _unitsToRemove.emplace_back(unit);
                    }
                    if (!ShowsDeath(*unit)) {
                        PlayDeathCard(unit->GetId());
                    }
                } else if (host_.GetLevel().FindUnit(died->unit->id) != nullptr) {
                    // The client copy has the unit but no view is bound yet, so the id is kept and
                    // UpdateRemoveUnits looks for the view frame by frame.
                    if (std::ranges::find(_unitIdsToRemove, died->unit->id) == _unitIdsToRemove.end()) {
                        _unitIdsToRemove.push_back(died->unit->id);
                    }
                } else {
                    Log::Error("GameLogic: Can't find unit with id " + std::to_string(died->unit->id));
                }
            }
            break;
        case GameEventType::GameMessage: {
            auto* last = _gameActions.empty() ? nullptr : _gameActions.back().get();
            // Messages in a row share one action: three of them make one action holding three.
            // Only the last action in the queue is looked at, so a message behind another kind of
            // action starts a new one. The exact type test is what makes the static_cast valid.
            if (last != nullptr && typeid(*last) == typeid(GameMessageGameAction)) {
                static_cast<GameMessageGameAction*>(last)->AddMessage(e);
            } else {
                AddGameAction(std::make_unique<GameMessageGameAction>(host_, e), -1);
            }
            break;
        }
        case GameEventType::GamePopupMessage:
        case GameEventType::GameCurrentWaveMessage:
            AddGameAction(std::make_unique<GameMessageGameAction>(host_, e), -1);
            break;
        case GameEventType::MissionWon:
        case GameEventType::MissionLose:
            for (const std::unique_ptr<AbstractLogic>& logic : _logics) {
                logic->SetReceivedGameEndedEvent(true);
            }
            break;
        case GameEventType::SpawnUnits:
            SpawnerSpawnUnits(*e);
            break;
        case GameEventType::SpawnedUnit:
            if (const auto* spawned = e->As<GameEvents::GameUnitSpawnEvent>()) {
                const auto stored = _spawnedUnitsEvents.find(spawned->unitId);
                if (stored != _spawnedUnitsEvents.end()) {
                    // A copy of the pointer keeps the event alive, since the erase destroys the
                    // stored one before the host gets it.
                    const std::shared_ptr<SpawnedUnitEvent> event = stored->second;
                    _spawnedUnitsEvents.erase(stored);
                    host_.OnServerEvent(event, false);
                }
            }
            break;
        case GameEventType::RewardCollected:
        case GameEventType::ChallengeComplete:
            if (const auto* reward = e->As<GameEvents::GameRewardEvent>()) {
                // Position 0 shows the reward ahead of everything queued, even the action that is
                // running at this moment.
                AddGameAction(std::make_unique<GameMessageGameAction>(
                                  host_, std::make_shared<GameEvents::GameRewardMessageEvent>(
                                             reward->rewardId, reward->challengeId, reward->rewardsList)),
                              0);
            }
            break;
        case GameEventType::KillUnitsInTriggerZone:
        case GameEventType::KillUnitsWithQuestObjectId:
        case GameEventType::KillUnitsWithQuestObjectIdNoRevive:
        case GameEventType::KillUnitsInTriggerZoneNoRevive:
        case GameEventType::KillUnitsInTriggerZoneInstantly:
        case GameEventType::KillUnitsWithQuestObjectIdInstantly:
            ProcessKillUnitsGameEvent(*e);
            break;
        case GameEventType::DamageUnitsWithQuestObjectId:
            ProcessDamageUnits(*e, false);
            break;
        case GameEventType::DamageUnitsInTriggerZone:
            ProcessDamageUnits(*e, true);
            break;
        case GameEventType::InsertCardInDeckInTriggerZone:
        case GameEventType::InsertCardInDeckWithObjectId:
        case GameEventType::EquipCardWithObjectId:
            ProcessQuestCardCommand(*e);
            break;
        case GameEventType::ChangeAccountRating:
            if (const auto* rating = e->As<GameEvents::GameChangeRatingEvent>()) {
                host_.ChangeAccountRating(rating->ratingId, rating->value);
            }
            break;
        case GameEventType::RestartLevel:
            host_.RestartLevel();
            return;
        default:
            break;
    }
    if (_gameEventsHandler != nullptr) {
        _gameEventsHandler->OnGameEvent(e);
    }
}

void LogicProcessor::ProcessDamageUnits(const GameEvent& e, bool inTriggerZone) {
    const auto* damage = e.As<GameEvents::GameQuestObjectEvent>();
    if (damage == nullptr) {
        return;
    }
    const std::int32_t questObjectId = damage->questObjectId;
    const std::int32_t value = damage->value;
    // The targets are looked up when the call runs and not when the event arrives, so units that
    // moved, spawned or died in between are judged by their state at that time.
    AddCall(
        [this, questObjectId, value, inTriggerZone] {
            LevelData& level = host_.GetLevel();
            std::vector<ServerUnit*> targets;
            if (inTriggerZone) {
                for (const TriggerZoneData& zone : level.GetTriggerZones()) {
                    if (zone.questObjectId == questObjectId) {
                        // The first zone with the id is the only one used.
                        targets = zone.GetUnitsInZone();
                        break;
                    }
                }
            } else {
                for (ServerUnit* unit : level.GetUnits()) {
                    if (unit->questObjectId == questObjectId) {
                        targets.push_back(unit);
                    }
                }
            }
            for (ServerUnit* unit : targets) {
                // Tested right before each hit, because an earlier hit in this loop may have
                // killed a later target.
                if (!unit->IsDead()) {
                    unit->Damage(value, nullptr, nullptr, -1);
                }
            }
        },
        -1, true, true);
}

void LogicProcessor::ProcessQuestCardCommand(const GameEvent& e) {
    const auto* command = e.As<GameEvents::GameQuestObjectEvent>();
    if (command == nullptr) {
        return;
    }
    // The event is only a reference that may be gone when the queued call runs, so the lambda
    // takes plain copies of its values.
    const bool equip = e.id == GameEventType::EquipCardWithObjectId;
    const std::int32_t questObjectId = command->questObjectId;
    const std::int32_t cardId = command->value;
    const std::int32_t slot = command->secondValue;
    AddCall(
        [this, equip, questObjectId, cardId, slot] {
            if (!GameData::CardsDB::Contains(cardId)) {
                Log::Error("Quest command: no card " + std::to_string(cardId) + " for quest object " +
                           std::to_string(questObjectId));
                return;  // the authority gives it to nobody either
            }
            LevelData& level = host_.GetLevel();
            // As the authority: an insertion reaches the zone of that id and then the living units of
            // that id, whichever the command named; an equip only the living units.
            if (!equip) {
                for (const TriggerZoneData& zone : level.GetTriggerZones()) {
                    if (zone.questObjectId == questObjectId) {
                        const std::vector<ServerUnit*> inZone = zone.GetUnitsInZone();
                        for (ServerUnit* unit : inZone) {
                            unit->InsertCardToHand(cardId);
                        }
                        break;
                    }
                }
            }
            const GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
            const std::vector<ServerUnit*> units = level.GetUnits();
            for (ServerUnit* unit : units) {
                // The zone pass above does not look at the unit's own id. For an insertion under
                // id 7, a living unit of id 7 that also stands in zone 7 gets a card from each
                // pass.
                if (unit->questObjectId != questObjectId || unit->health <= 0) {
                    continue;
                }
                if (equip) {
                    unit->EquipNormal(card, slot);
                } else {
                    unit->InsertCardToHand(cardId);
                }
            }
        },
        -1);
}

// Moves the waiting spawns of one spawner out of the list, in their order, and leaves those of
// other spawners. The game event names a quest object id and the spawns name a spawner id, so the
// spawner is found first to link the two; without one the group is empty.
std::vector<std::shared_ptr<SpawnEvent>> TakeSpawnerGroup(const std::vector<SpawnerData>& spawners,
                                                          const GameEvent& e,
                                                          std::vector<std::shared_ptr<SpawnEvent>>& waiting) {
    std::vector<std::shared_ptr<SpawnEvent>> group;
    const auto* spawn = e.As<GameEvents::GameQuestObjectEvent>();
    if (spawn == nullptr) {
        return group;
    }
    const auto spawner = std::ranges::find_if(
        spawners, [&](const SpawnerData& s) { return s.questObjectId == spawn->questObjectId; });
    if (spawner == spawners.end()) {
        return group;
    }
    std::erase_if(waiting, [&](const std::shared_ptr<SpawnEvent>& s) {
        if (s->spawnerId != spawner->id) {
            return false;
        }
        group.push_back(s);
        return true;
    });
    // An empty group is accepted when no cell was free to spawn on. With two cells both busy it is
    // returned as it is; with one of them free a spawn should have been waiting, so this throws.
    if (group.empty()) {
        const bool hasRoom = std::ranges::any_of(
            spawner->cells, [](const CellData* cell) { return cell != nullptr && !cell->IsBusy(); });
        if (hasRoom) {
            throw std::runtime_error("GameEvent for Spawner " + std::to_string(spawn->questObjectId) +
                                     " can't find spawned units");
        }
    }
    return group;
}

void LogicProcessor::SpawnerSpawnUnits(const GameEvent& e) {
    std::vector<std::shared_ptr<SpawnEvent>> group =
        TakeSpawnerGroup(host_.GetLevel().GetSpawners(), e, _spawnedUnits);
    if (group.empty()) {
        return;
    }
    auto action = std::make_unique<SpawnerSpawnUnitsGameAction>(host_, std::move(group));
    // Units of an event with a delay appear beside the queue and do not hold it up.
    action->isParallel = e.GetDelay() > 0.0f;
    AddGameAction(std::move(action), -1);
}

void LogicProcessor::ProcessKillUnitsGameEvent(const GameEvent& e) {
    if (_killedUnitsEvents.empty()) {
        return;
    }
    // Takes the oldest parked kill without comparing ids, so kill events and their game events
    // must come in the same order.
    const KillEvent kill = _killedUnitsEvents.front();
    _killedUnitsEvents.erase(_killedUnitsEvents.begin());
    const bool instantly = e.id == GameEventType::KillUnitsInTriggerZoneInstantly ||
                           e.id == GameEventType::KillUnitsWithQuestObjectIdInstantly;
    const bool noRevive = instantly || e.id == GameEventType::KillUnitsInTriggerZoneNoRevive ||
                          e.id == GameEventType::KillUnitsWithQuestObjectIdNoRevive;
    if (noRevive && std::ranges::any_of(kill->unitIds, [this](std::int32_t id) {
            const IUnit* unit = host_.FindUnit(id);
            return unit != nullptr && unit->IsMainHero();
        })) {
        // Done before any unit is killed, because KeepsDeadHero reads this flag to decide whether
        // the dead hero stays on its cell.
        host_.SetMainHeroCanRevive(false);
    }
    if (instantly) {
        for (const std::int32_t id : kill->unitIds) {
            // A unit whose spawn set the kill off has no view bound yet: the copy's unit dies all
            // the same, as the authority's did.
            IUnit* unit = host_.FindUnit(id);
            ServerUnit* rules = unit != nullptr ? unit->GetServerUnit() : host_.GetLevel().FindUnit(id);
            if (rules == nullptr) {
                Log::Error("Kill units: the client has no unit id=" + std::to_string(id));
                continue;
            }
            rules->Kill(rules);
            if (Platform::GameObject* object = unit != nullptr ? ViewObject(unit) : nullptr) {
                // Hiding the view makes IsDeathOver true for it, so the unit can leave without a
                // death animation.
                object->SetActive(false);
            }
        }
        return;
    }
    // A delayed kill runs beside the queue and not as the main logic, so it neither moves the
    // camera nor locks the input.
    const bool hasDelay = e.GetDelay() > 0.0f;
    const auto* withWeapon = e.As<GameEvents::GameQuestObjectEvent>();
    const std::int32_t weaponId = withWeapon != nullptr ? withWeapon->value : -1;
    AddCall(
        [this, kill, hasDelay, weaponId] { AddKillUnitsLogic(kill, true, !hasDelay, true, weaponId, false); },
        -1, hasDelay);
}

void LogicProcessor::AddKillUnitsLogic(const KillEvent& killUnitEvent, bool callFromAction, bool isMainLogic,
                                       bool needRestoreCameraPosition, std::int32_t weaponId,
                                       bool isValidated) {
    if (!callFromAction) {
        throw std::logic_error("You should call Add(KillUnitEvent) only from gameAction");
    }
    if (!isValidated && !KillUnitsLogic::IsEventValid(host_, killUnitEvent.get())) {
        // Some unit has no view yet. Update checks the parked event each frame and calls back with
        // isValidated set once all the views are there.
        _invalidKilledUnitsEvents.push_back(killUnitEvent);
        return;
    }
    auto logic = std::make_unique<KillUnitsLogic>(host_, *this);
    logic->Prepare(killUnitEvent, isMainLogic);
    logic->SetDamageWeaponId(weaponId);
    logic->needRestoreCameraPosition = needRestoreCameraPosition;
    _logics.push_back(std::move(logic));
    NoteCurrentLogic();
    auto action = std::make_unique<UpdateFuncGameAction>([this] { return UpdateLogics(); });
    action->isParallel = !isMainLogic;
    // Position 1 keeps the action at the front in place and puts the kill ahead of the rest of the
    // queue.
    AddGameAction(std::move(action), 1);
}

// Plays the card parked for a dead unit, if there is one, and tells whether it found one. Several
// paths lead here for the same death, and whichever comes first takes the card.
bool LogicProcessor::PlayDeathCard(std::int32_t unitId) {
    const auto stored = _diedUnitsEvents.find(unitId);
    if (stored == _diedUnitsEvents.end()) {
        return false;
    }
    const CardUse use = stored->second;
    // Erased before the card starts, so a notification sent during its playback cannot start it
    // again.
    _diedUnitsEvents.erase(stored);
    // It plays beside the logic that killed its unit, driven by that logic's update action; a
    // death with no logic running (a quest's damage) has none, so the card brings its own, ahead
    // of whatever is queued.
    const bool driven = HasLogic();
    // Neither main nor from an action, so Add does not defer it behind the queue and adds no
    // update action for it.
    Add(use, false, false);
    // The second test is needed because a use whose action has no logic leaves the list empty, and
    // then there is nothing to drive.
    if (!driven && HasLogic()) {
        AddGameAction(std::make_unique<UpdateFuncGameAction>([this] { return UpdateLogics(); }), 0);
    }
    return true;
}

void LogicProcessor::OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args) {
    // The card starts before the relay below, so its new logic is already in the list and receives
    // this same notification.
    if (eventId == GameLogicEvents::Death) {
        if (const auto* unitId = std::get_if<std::int32_t>(&args)) {
            PlayDeathCard(*unitId);
        }
    }
    // A logic's handling may start others: walk by index.
    for (std::size_t k = 0; k < _logics.size(); ++k) {
        _logics[k]->OnEvent(eventId, args);
    }
}

}  // namespace BrasskeepClient
