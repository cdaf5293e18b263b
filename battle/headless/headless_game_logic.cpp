/*
 * Applies server events to the client's level and plays what follows from them as queued steps.
 * OnServerEvent handles or holds an event, then Pump runs the queue until nothing is left. The
 * events nested in a turn or card use are sorted by ParseTriggeredEvents, before that card use
 * plays, into the queue or into waiting lists; when the level then reports through OnGameEvent,
 * HandleGameEvent looks there for the matching server event. AfterAction tidies up after each
 * step. The parts share queue_, held_ and logics_: each logic raises logics_ when queued and
 * lowers it when played, and dead units leave only at zero.
 */
#include "battle/headless/headless_game_logic.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "account/account_data.h"
#include "battle/driver/client_replay.h"
#include "battle/logic/logic_processor.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "protocol/core/operation_codes.h"
#include "protocol/requests/battle_requests.h"
#include "rules/gameevents/game_event.h"
#include "rules/pathfind/path_finder.h"

namespace BrasskeepClient {

using namespace BrasskeepServer;
using GameEvents::GameEvent;
using GameEvents::GameEventType;

namespace {

// The events whose playback waits while the queue works.
bool IsDelayable(EventId id) {
    switch (id) {
        case EventId::UnitTurn:
        case EventId::UnitPassedTurn:
        case EventId::Spawn:
        case EventId::CardUsed:
        case EventId::CardsDropped:
        case EventId::PlayerReservedQteTime:
            return true;
        default:
            // These are handled even in the middle of a step, provided held_ is empty. SpawnedUnit
            // depends on it: HandleGameEvent sends it while a step runs, and the unit then stands
            // on the level before the rest of that step goes on.
            return false;
    }
}

enum class LogicKind { Move, Reload, Equip, Use };

// Picks the logic by the first test that fits, so the order matters. A jump card is a Move under
// any action, even ACTION_RELOAD, and so is a move card that can be used as a move. Reload asks
// nothing of the card, while Equip and Use need a card of that sort. ACTION_MOVE with a card that
// neither jumps nor can be used as a move matches nothing and throws.
LogicKind CreateLogic(const GameData::CardData& card, std::int32_t action) {
    if (((action == UseCardRequest::ACTION_MOVE || card.IsMove()) && card.CanBeUsedAsMove()) ||
        card.IsJump()) {
        return LogicKind::Move;
    }
    if (action == UseCardRequest::ACTION_RELOAD) {
        return LogicKind::Reload;
    }
    if (action == UseCardRequest::ACTION_EQUIP && card.IsEquip()) {
        return LogicKind::Equip;
    }
    if (action == UseCardRequest::ACTION_USE && (card.IsUse() || card.IsActiveEquip())) {
        return LogicKind::Use;
    }
    throw std::runtime_error("Can't create logic");
}

// Guards CreateLogic, which throws for any action outside these four. A card use with another
// action starts no logic, but AddCardUse still parses its triggered events.
bool IsLogicAction(std::int32_t action) {
    return action == UseCardRequest::ACTION_MOVE || action == UseCardRequest::ACTION_USE ||
           action == UseCardRequest::ACTION_EQUIP || action == UseCardRequest::ACTION_RELOAD;
}

// The event as class T, or null. The wire builds events of their exact class, which an exact type
// check tells without the cast's walk of the hierarchy; anything else still gets the cast.
template <typename T>
const T* EventAs(const AbstractEvent* e) {
    // The null test has to come first: typeid on a dereferenced null pointer throws
    // std::bad_typeid.
    if (e == nullptr) {
        return nullptr;
    }
    if (typeid(*e) == typeid(T)) {
        return static_cast<const T*>(e);
    }
    return dynamic_cast<const T*>(e);
}
// The result shares ownership with the argument, so it can be kept in a queued step or a waiting
// list after the call that delivered the event has returned. The raw pointer version above is for
// handlers that finish with the event at once.
template <typename T, typename E>
std::shared_ptr<T> EventAs(const std::shared_ptr<E>& e) {
    const E* raw = e.get();
    if (raw == nullptr) {
        return nullptr;
    }
    if (typeid(*raw) == typeid(T)) {
        return std::static_pointer_cast<T>(e);
    }
    return std::dynamic_pointer_cast<T>(e);
}

}  // namespace

// The level must not be null. level_ is declared before models_ and so is built first, which the
// range models need because they are made from *level_; swapping the two declarations would hand
// them a level that does not exist yet.
HeadlessGameLogic::HeadlessGameLogic(std::unique_ptr<LevelData> level, const AccountData& account)
    : level_(std::move(level)), account_(account), models_(*level_) {
    level_->AddGameEventsListener(this);
}

HeadlessGameLogic::~HeadlessGameLogic() {
    // Runs while the level and all the waiting lists still exist, since members are destroyed only
    // after this body. The level therefore has no listener left to call by the time it goes
    // itself.
    level_->RemoveGameEventsListener(this);
}

void HeadlessGameLogic::OnServerEvent(const Event& e) {
    if (e == nullptr) {
        return;
    }
    // An interrupted game drops whatever was still held. Clearing first also lets this event
    // through SendEvent at once, as it is not delayable and nothing stands before it any more.
    // Steps already in the queue stay and are played by the Pump below.
    if (e->id == EventId::GameInterrupted) {
        held_.clear();
    }
    SendEvent(e, false);
    Pump();
}

void HeadlessGameLogic::SendEvent(const Event& e, bool force) {
    // Once one event is held, each later unforced one is held too, even a kind that need not wait,
    // or it would overtake the first. Example: a UnitTurn arrives during a step and is held; a
    // RemoveStatus sent after it is not delayable, yet joins it because held_ is no longer empty.
    // Force skips both tests and is for events that belong to the step being played.
    if (!force && (!held_.empty() || (IsWorking() && IsDelayable(e->id)))) {
        held_.push_back(e);
        return;
    }
    HandleServerEvent(e);
}

// Only stores the step and never starts it. A step queued while no pump runs waits for the next
// OnServerEvent. Several steps queued with Next play in reverse order of queueing, because each
// goes in front of the one before.
void HeadlessGameLogic::Queue(Step step, Position position) {
    if (position == Position::Next) {
        queue_.push_front(std::move(step));
    } else {
        queue_.push_back(std::move(step));
    }
}

void HeadlessGameLogic::Run(Step& step) {
    switch (step.kind) {
        case Step::Kind::AddCardUse:
            AddCardUse(step.use, true, true, step.isOverwatch);
            break;
        case Step::Kind::PlayCardUse:
            // Lowered before the logic plays, so that level events raised during the play see only
            // the logics still waiting, and AfterAction can find zero right after the last one.
            --logics_;
            PlayCardUse(step.use, step.isOverwatch);
            break;
        case Step::Kind::Action:
            step.action();
            break;
    }
}

// Plays steps until both the queue and held_ are empty. Handling a step can bring control back
// here through a nested server event; the running_ test then returns, so steps never nest and the
// outer loop picks up whatever was added.
void HeadlessGameLogic::Pump() {
    if (running_) {
        return;  // the outer pump goes on
    }
    for (;;) {
        while (!queue_.empty()) {
            // Taken out of the queue before it runs. A step that queues with Next then lands
            // directly behind itself and before the older steps: with A, B waiting, an A that
            // queues X leaves X, B.
            Step step = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
            try {
                Run(step);
            } catch (...) {
                // Without this reset a throwing step would leave running_ set, and each later Pump
                // would return at once with the queue never played again. The failed step is
                // already out of the queue and is not repeated.
                running_ = false;
                throw;
            }
            running_ = false;
            AfterAction();
        }
        if (held_.empty()) {
            return;
        }
        // The queue is idle: held events play in arrival order, each until the queue is idle again.
        const Event next = held_.front();
        // Removed before it is handled, so that SendEvent calls made during the handling see only
        // the events that come after this one. If the handling queues steps, the outer loop plays
        // them all before the next held event is taken.
        held_.erase(held_.begin());
        HandleServerEvent(next);
    }
}

// Runs after each step. The order counts: a kill or death card started here raises logics_ first,
// so the removal at the end is put off until those have played too.
void HeadlessGameLogic::AfterAction() {
    // Kill events that name units the client did not have yet.
    for (std::size_t k = 0; k < _invalidKilledUnitsEvents.size();) {
        if (IsKillEventValid(*_invalidKilledUnitsEvents[k])) {
            // A copy, because the erase destroys the stored pointer. The index stays where it is
            // after an erase, as the next event has moved into that place.
            const KillEvent e = _invalidKilledUnitsEvents[k];
            _invalidKilledUnitsEvents.erase(_invalidKilledUnitsEvents.begin() +
                                            static_cast<std::ptrdiff_t>(k));
            AddKillUnitsLogic(e, true);
        } else {
            ++k;
        }
    }
    // A dead unit's death card plays once its death is shown, beside the logic that killed it.
    for (const std::int32_t unitId : std::exchange(_dyingUnits, {})) {
        const auto stored = _diedUnitsEvents.find(unitId);
        if (stored != _diedUnitsEvents.end()) {
            const CardUse use = stored->second;
            _diedUnitsEvents.erase(stored);
            AddCardUse(use, false, false);
        }
    }
    if (logics_ == 0) {
        RemoveDeadUnits();
    }
}

void HeadlessGameLogic::HandleServerEvent(const Event& e) {
    switch (e->id) {
        case EventId::SpawnedUnit:
            if (const auto* spawned = EventAs<SpawnedUnitEvent>(e.get())) {
                OnUnitSpawn(*spawned);
            }
            break;
        case EventId::Spawn:
            if (const auto* spawn = EventAs<SpawnEvent>(e.get())) {
                OnSpawn(*spawn);
            }
            break;
        case EventId::UnitTurn:
            if (const auto* turn = EventAs<UnitTurnEvent>(e.get())) {
                OnUnitTurn(*turn);
            }
            break;
        case EventId::UnitChangedDirection:
            if (const auto* turned = EventAs<UnitChangedDirectionEvent>(e.get())) {
                OnUnitChangeDirection(*turned);
            }
            break;
        case EventId::CardUsed:
            // Needs the shared pointer, unlike the other cases, because the card use is queued and
            // played after this call.
            if (auto use = EventAs<CardUsedEvent>(e)) {
                OnCardUsed(use);
            }
            break;
        case EventId::MissionCompleted:
            if (const auto* completed = EventAs<MissionCompletedEvent>(e.get())) {
                reward_ = completed->reward;
                if (observer_ != nullptr) {
                    observer_->OnMissionCompleted(*completed);
                }
            }
            break;
        case EventId::RemoveStatus:
            if (const auto* removed = EventAs<RemoveStatusEvent>(e.get())) {
                OnRemoveStatus(*removed);
            }
            break;
        case EventId::GameEnded:
            if (const auto* ended = EventAs<GameEndedEvent>(e.get())) {
                _missionEnded = true;
                _winnerTeam = ended->winnerTeamId;
                if (observer_ != nullptr) {
                    observer_->OnGameEnded(_winnerTeam);
                }
            }
            break;
        default:
            break;  // no logic of this client acts on the others
    }
}

void HeadlessGameLogic::OnUnitTurn(const UnitTurnEvent& e) {
    if (_errorState) {
        Log::Error("Get OnUnitTurn while in error state!");
        return;
    }
    // Works on the unit whose turn is ending, so it must come before SetCurrentUnit replaces it.
    ClientReplay::EndOfTurnOverwatch(_currentUnit);
    // Sorted before NewTurn and StartMission, so that level events raised by those calls already
    // find the spawns, kills and death cards waiting for them.
    ParseTriggeredEvents(e.triggeredEvents);
    if (e.nextPhase) {
        level_->NewTurn();
    }
    // The flag is not set here but by the level's MissionStart event in OnGameEvent, which keeps
    // later turns from starting the mission again.
    if (!_isMissionStarted) {
        ClientReplay::StartMission(*level_);
    }
    if (e.team >= 0) {
        // A copy: preparing a unit may change the list.
        const std::vector<ServerUnit*> units = level_->GetUnits();
        for (ServerUnit* unit : units) {
            if (unit->team == e.team) {
                unit->PrepareForTurn();
            }
        }
    }
    SetCurrentUnit(e.unitId);
    if (_currentUnit != nullptr && observer_ != nullptr) {
        observer_->OnTurn(*_currentUnit, e.nextPhase, e.team >= 0);
    }
    // The mission-start wait is over once the first turn has been shown.
    _isMissionStarting = false;
}

// An unknown id leaves no current unit and sets the error state, which nothing here clears. From
// then on OnUnitTurn refuses each turn, while other server events are still handled.
void HeadlessGameLogic::SetCurrentUnit(std::int32_t unitId) {
    _currentUnit = level_->FindUnit(unitId);
    if (_currentUnit == nullptr) {
        Log::Error("OnUnitTurn: unit with id=" + std::to_string(unitId) + " not found");
        _errorState = true;
    }
}

void HeadlessGameLogic::OnSpawn(const SpawnEvent& e) {
    ServerUnit* unit =
        level_->OnSpawnUnit(e.unitId, e.spawnerId, e.cellIndex, e.unitIndex, e.deckId, e.unitLevel, nullptr,
                            account_.selectedArmor, account_.upgrades, e.cellI, e.cellJ);
    if (unit == nullptr) {
        throw std::runtime_error("Can't spawn unit for SpawnEvent");
    }
    if (observer_ != nullptr) {
        observer_->OnSpawn(*unit);
    }
}

void HeadlessGameLogic::OnUnitSpawn(const SpawnedUnitEvent& e) {
    ServerUnit* unit =
        level_->OnSpawnUnit(_currentUnit, e.unitId, e.unitDataId, e.cellI, e.cellJ, e.deckId, e.unitLevel,
                            e.team, static_cast<UnitDirection>(e.direction), nullptr);
    if (unit == nullptr) {
        throw std::runtime_error("Can't spawn unit for SpawnedUnitEvent");
    }
    if (observer_ != nullptr) {
        observer_->OnSpawn(*unit);
    }
}

void HeadlessGameLogic::OnCardUsed(const CardUse& e) {
    ServerUnit* user = level_->FindUnit(e->unitId);
    if (user == nullptr) {
        Log::Error("ERROR: OnCardUsed: Can't find card user unit with id=" + std::to_string(e->unitId));
        return;
    }
    // The user's own record of the use changes at once, while the effect on the level waits for
    // the queued PlayCardUse step.
    user->CardUsed(e->cardIndex, e->action, e->actionPoints);
    AddCardUse(e, true, false);
    // Comes after AddCardUse, so that what the level reports because of this call can be matched
    // with the triggered events just parsed.
    user->SendUnitUseCard(e->cardId, e->action);
}

void HeadlessGameLogic::OnRemoveStatus(const RemoveStatusEvent& e) {
    ServerUnit* unit = level_->FindUnit(e.unitId);
    if (unit == nullptr) {
        Log::Error("Can't find card user unit with id=" + std::to_string(e.unitId));
        return;
    }
    unit->RemoveStatus(e.statusId);
}

void HeadlessGameLogic::OnUnitChangeDirection(const UnitChangedDirectionEvent& e) {
    if (_currentUnit == nullptr) {
        return;
    }
    // A facing chosen with a move arrives while that move still waits to play: the unit turns
    // once the move (and what the move set off before the turn) has played, as on the authority.
    if (logics_ > 0) {
        // The id is kept rather than the pointer, since the unit may be removed from the level
        // before the step runs; the lookup then finds nothing and the turn is dropped.
        const std::int32_t unitId = _currentUnit->id;
        const UnitDirection direction = e.direction;
        Queue(
            [this, unitId, direction] {
                if (ServerUnit* unit = level_->FindUnit(unitId)) {
                    unit->SetDirection(direction);
                }
            },
            Position::Last);
        return;
    }
    _currentUnit->SetDirection(e.direction);
}

void HeadlessGameLogic::AddCardUse(const CardUse& e, bool isMainLogic, bool callFromGameAction,
                                   bool isOverwatch) {
    if (e == nullptr) {
        return;
    }
    // A main use met while the queue works goes to the back as a step of its own. Run calls this
    // method again with callFromGameAction set, which skips this test; without that the use would
    // queue itself forever, because IsWorking is true during any step.
    if (isMainLogic && !callFromGameAction && IsWorking()) {
        Queue(Step{Step::Kind::AddCardUse, isOverwatch, e, {}}, Position::Last);
        return;
    }
    if (IsLogicAction(e->action)) {
        const GameData::CardsDB::Record card = GameData::CardsDB::Get(e->cardId);
        if (card == nullptr) {
            throw std::runtime_error("Can't create logic");
        }
        CreateLogic(*card, e->action);  // refuses a card and action without a logic before anything is queued
        ++logics_;
        // A logic started by a game action plays right behind it; a death card beside its killer.
        Queue(Step{Step::Kind::PlayCardUse, isOverwatch, e, {}},
              isMainLogic && !callFromGameAction ? Position::Last : Position::Next);
    }
    // Done when the use is added, not when it plays. The logic queued above has not run yet, so
    // the deaths, spawns and kills it causes on the level will find their server events stored.
    ParseTriggeredEvents(e->triggeredEvents);
}

void HeadlessGameLogic::PlayCardUse(const CardUse& e, bool isOverwatch) {
    // Looked up only now, because the steps played since this use was queued may have removed the
    // user. In that case the observer hears neither of its two calls.
    ServerUnit* user = level_->FindUnit(e->unitId);
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(e->cardId);
    CellData* target = level_->GetCell(e->targetI, e->targetJ);
    if (user == nullptr || card == nullptr || target == nullptr) {
        return;  // an unprepared logic ends at once
    }
    if (observer_ != nullptr) {
        observer_->OnCardUseStarts(*user, *card, e->action, *target, isOverwatch);
    }
    switch (CreateLogic(*card, e->action)) {
        case LogicKind::Move:
            PlayMove(*user, *card, *e);
            break;
        case LogicKind::Reload:
            user->Reload(e->equipSlotIndex);
            break;
        case LogicKind::Equip:
            user->Equip(card, e->equipSlotIndex);
            break;
        case LogicKind::Use:
            if (e->useCardProcessor != nullptr) {
                e->useCardProcessor->Setup(*level_);
                e->useCardProcessor->Use();
            }
            break;
    }
    if (observer_ != nullptr) {
        observer_->OnCardUsePlayed();
    }
}

void HeadlessGameLogic::PlayMove(ServerUnit& unit, const GameData::CardData& card, const CardUsedEvent& e) {
    CellData* start = unit.GetCell();
    CellData* end = level_->GetCell(e.targetI, e.targetJ);
    if (start == nullptr || end == nullptr || end == start) {
        return;
    }
    // The authority's path and steps, by the same rules: a jump card jumps (its path goes over
    // anything and only its landing is visited), a walk visits its first cell too.
    const bool isJump = card.IsJump();
    // Multiplied in 64 bits and then clamped, so that large values cannot wrap. 2 action points
    // with 4 move points each give a limit of 8, a negative product gives 0, and 3,000,000,000
    // becomes 2,147,483,646, which leaves room to add one without overflow.
    const std::int64_t movePoints =
        static_cast<std::int64_t>(e.actionPoints) * card.GetMovePointsOrJumpRange(unit);
    const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(movePoints, 0, INT32_MAX - 1));
    const std::shared_ptr<const PathFind::CellPath> path =
        PathFind::PathFinder::FindPath(*level_, unit, start, end, isJump, limit);
    if (path == nullptr) {
        return;
    }
    level_->TakeSteps(unit, path->GetCells(), *end, isJump);
}

void HeadlessGameLogic::ParseTriggeredEvents(const TriggeredEvents& triggered) {
    if (!triggered) {
        return;
    }
    for (const std::shared_ptr<AbstractGameEvent>& e : *triggered) {
        if (e == nullptr) {
            continue;
        }
        switch (e->id) {
            case EventId::SpawnedUnit:
                if (auto spawned = EventAs<SpawnedUnitEvent>(e)) {
                    // Keyed by unit id until the level reports SpawnedUnit for that id. A second
                    // event for the same unit replaces the first.
                    _spawnedUnitsEvents[spawned->unitId] = spawned;
                }
                break;
            case EventId::Spawn:
                if (auto spawn = EventAs<SpawnEvent>(e)) {
                    const std::vector<SpawnerData>& spawners = level_->GetSpawners();
                    // Without a scene, a spawner spawns on start when the level says so; the
                    // player's spawner puts the squad down at the start too.
                    const SpawnerData* spawner =
                        spawn->spawnerId >= 0 && static_cast<std::size_t>(spawn->spawnerId) < spawners.size()
                            ? &spawners[static_cast<std::size_t>(spawn->spawnerId)]
                            : nullptr;
                    const bool onStart =
                        spawner != nullptr && (spawner->spawnOnStart || spawner->isPlayerSpawn);
                    if (logics_ > 0 || _isMissionStarting || !onStart) {
                        _spawnedUnits.push_back(spawn);
                    } else {
                        SendEvent(spawn, false);
                    }
                }
                break;
            case EventId::CardUsed:
                if (auto use = EventAs<CardUsedEvent>(e)) {
                    Queue(Step{Step::Kind::AddCardUse, false, std::move(use), {}}, Position::Last);
                }
                break;
            case EventId::UnitDied:
                if (auto died = EventAs<UnitDiedEvent>(e); died && died->cardUsedEvent) {
                    // Keyed by the unit that uses the death card, which AfterAction looks up among
                    // the units reported dead.
                    _diedUnitsEvents[died->cardUsedEvent->unitId] = died->cardUsedEvent;
                }
                break;
            case EventId::OverwatchUsed:
                if (auto overwatch = EventAs<OverwatchUsedEvent>(e)) {
                    const CardUse shot = overwatch->cardUsedEvent;
                    Queue(Step{Step::Kind::AddCardUse, true, shot, {}}, Position::Last);
                    ServerUnit* shooter = shot != nullptr ? level_->FindUnit(shot->unitId) : nullptr;
                    // The ammunition is set at once to the server's count, although the shot
                    // itself is only queued and plays later.
                    if (shooter != nullptr) {
                        shooter->SetAmmo(overwatch->equipSlotIndex, overwatch->currentAmmoCapacity);
                    }
                }
                break;
            case EventId::KillUnits:
                if (auto kill = EventAs<KillUnitsEvent>(e)) {
                    // A kill ordered by the script waits in arrival order for the level's kill
                    // event. Any other kill is queued, and its units are looked up only when that
                    // step runs, after the earlier steps have had the chance to spawn them.
                    if (kill->forGameEvent) {
                        _killedUnitsEvents.push_back(kill);
                    } else {
                        Queue([this, kill] { AddKillUnitsLogic(kill, false); }, Position::Last);
                    }
                }
                break;
            default:
                Log::Warning("Sending forced triggered event: " + std::string(EnumName(e->id)));
                // Forced, since this event belongs to what is being parsed now and must not fall
                // behind the held events.
                SendEvent(e, true);
                break;
        }
    }
}

void HeadlessGameLogic::OnGameEvent(const std::shared_ptr<const GameEvent>& e) {
    if (e == nullptr) {
        return;
    }
    switch (e->id) {
        case GameEventType::MissionStart:
            _isMissionStarting = true;
            _isMissionStarted = true;
            return;
        case GameEventType::UnitActionPointsAdded:
            return;
        default:
            break;
    }
    // An event with a delay takes its place behind the steps already queued; with a delay of zero
    // it is handled inside the level's own call. The lambda holds the shared pointer, which keeps
    // the event alive until then.
    if (e->GetDelay() > 0.0f) {
        Queue([this, e] { HandleGameEvent(e); }, Position::Last);
    } else {
        HandleGameEvent(e);
    }
}

void HeadlessGameLogic::HandleGameEvent(const std::shared_ptr<const GameEvent>& e) {
    switch (e->id) {
        case GameEventType::UnitDied:
            if (const auto* died = e->As<GameEvents::GameUnitEvent>();
                died != nullptr && died->unit != nullptr) {
                ServerUnit* unit = level_->FindUnit(died->unit->id);
                if (unit == nullptr) {
                    Log::Error("GameLogic: Can't find unit with id " + std::to_string(died->unit->id));
                    return;
                }
                if (observer_ != nullptr) {
                    observer_->OnUnitDied(*unit);
                }
                // Two lists, because the two follow-ups have different times: the death card
                // starts after the current step, the removal waits until no logic is left. Both
                // hold ids, so a unit already gone is simply not found.
                _unitsToRemove.push_back(unit->id);
                _dyingUnits.push_back(unit->id);
            }
            break;
        case GameEventType::SpawnUnits:
            SpawnerSpawnUnits(*e);
            break;
        case GameEventType::SpawnedUnit:
            if (const auto* spawned = e->As<GameEvents::GameUnitSpawnEvent>()) {
                const auto stored = _spawnedUnitsEvents.find(spawned->unitId);
                if (stored != _spawnedUnitsEvents.end()) {
                    const Event event = stored->second;
                    // Erased before sending, with a copy keeping the event alive, so one report
                    // from the level uses up one stored spawn.
                    _spawnedUnitsEvents.erase(stored);
                    SendEvent(event, false);
                }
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
        case GameEventType::DamageUnitsInTriggerZone:
            if (const auto* damage = e->As<GameEvents::GameQuestObjectEvent>()) {
                const std::int32_t questObjectId = damage->questObjectId;
                const std::int32_t value = damage->value;
                const bool inZone = e->id == GameEventType::DamageUnitsInTriggerZone;
                // The targets are chosen when the step runs, so units that earlier steps spawned,
                // moved or killed are counted as they then stand. For a zone only the first with a
                // matching id is used.
                Queue(
                    [this, questObjectId, value, inZone] {
                        std::vector<ServerUnit*> targets;
                        if (inZone) {
                            for (const TriggerZoneData& zone : level_->GetTriggerZones()) {
                                if (zone.questObjectId == questObjectId) {
                                    targets = zone.GetUnitsInZone();
                                    break;
                                }
                            }
                        } else {
                            for (ServerUnit* unit : level_->GetUnits()) {
                                if (unit->questObjectId == questObjectId) {
                                    targets.push_back(unit);
                                }
                            }
                        }
                        for (ServerUnit* unit : targets) {
                            // Tested for each unit just before its damage, as damage to an earlier
                            // target may already have killed this one.
                            if (!unit->IsDead()) {
                                unit->Damage(value, nullptr, nullptr, -1);
                            }
                        }
                    },
                    Position::Last);
            }
            break;
        case GameEventType::InsertCardInDeckInTriggerZone:
        case GameEventType::InsertCardInDeckWithObjectId:
        case GameEventType::EquipCardWithObjectId:
            if (const auto* command = e->As<GameEvents::GameQuestObjectEvent>()) {
                const bool equip = e->id == GameEventType::EquipCardWithObjectId;
                const std::int32_t questObjectId = command->questObjectId;
                const std::int32_t cardId = command->value;
                const std::int32_t slot = command->secondValue;
                Queue([this, equip, questObjectId, cardId,
                       slot] { PlayQuestCardCommand(equip, questObjectId, cardId, slot); },
                      Position::Last);
            }
            break;
        default:
            break;
    }
}

void HeadlessGameLogic::PlayQuestCardCommand(bool equip, std::int32_t questObjectId, std::int32_t cardId,
                                             std::int32_t slot) {
    if (!GameData::CardsDB::Contains(cardId)) {
        Log::Error("Quest command: no card " + std::to_string(cardId) + " for quest object " +
                   std::to_string(questObjectId));
        return;  // the authority gives it to nobody either
    }
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    // As the authority: an insertion reaches the zone of that id and then the living units of
    // that id, whichever the command named; an equip only the living units.
    if (!equip) {
        for (const TriggerZoneData& zone : level_->GetTriggerZones()) {
            if (zone.questObjectId == questObjectId) {
                const std::vector<ServerUnit*> inZone = zone.GetUnitsInZone();
                for (ServerUnit* unit : inZone) {
                    unit->InsertCardToHand(cardId);
                }
                break;
            }
        }
    }
    // A copy, so that a change to the level's list during the card calls cannot break the loop.
    const std::vector<ServerUnit*> units = level_->GetUnits();
    for (ServerUnit* unit : units) {
        if (unit->questObjectId != questObjectId || unit->health <= 0) {
            continue;
        }
        if (equip) {
            unit->EquipNormal(card, slot);
        } else {
            unit->InsertCardToHand(cardId);
        }
    }
}

void HeadlessGameLogic::SpawnerSpawnUnits(const GameEvent& e) {
    std::vector<std::shared_ptr<SpawnEvent>> group =
        TakeSpawnerGroup(level_->GetSpawners(), e, _spawnedUnits);
    if (group.empty()) {
        return;
    }
    Queue(
        [this, group] {
            for (const std::shared_ptr<SpawnEvent>& s : group) {
                // Forced because this runs inside a step: Spawn is delayable and the queue is
                // working, so an unforced send would put each of these spawns into held_.
                SendEvent(s, true);
            }
        },
        Position::Last);
}

void HeadlessGameLogic::ProcessKillUnitsGameEvent(const GameEvent& e) {
    if (_killedUnitsEvents.empty()) {
        return;
    }
    // Kill events are paired with the level's reports by order alone: the oldest stored one is
    // taken whatever quest object the report names. With none stored the report has no effect.
    const KillEvent kill = _killedUnitsEvents.front();
    _killedUnitsEvents.erase(_killedUnitsEvents.begin());
    const bool instantly = e.id == GameEventType::KillUnitsInTriggerZoneInstantly ||
                           e.id == GameEventType::KillUnitsWithQuestObjectIdInstantly;
    const bool noRevive = instantly || e.id == GameEventType::KillUnitsInTriggerZoneNoRevive ||
                          e.id == GameEventType::KillUnitsWithQuestObjectIdNoRevive;
    // Settled before any unit is killed, because KeepsDeadHero reads the flag to decide whether
    // the dead hero stays on its cell. Nothing here sets it back to true.
    if (noRevive && std::ranges::any_of(kill->unitIds, [this](std::int32_t id) {
            const ServerUnit* unit = level_->FindUnit(id);
            return unit != nullptr && unit->IsMainHero();
        })) {
        mainHeroCanRevive_ = false;  // the authority has used the revive up
    }
    // Killed within the level's own call, without a step and without counting as a logic. The
    // local pointer keeps the id list alive after the event has left the waiting list.
    if (instantly) {
        for (const std::int32_t id : kill->unitIds) {
            if (ServerUnit* unit = level_->FindUnit(id)) {
                unit->Kill(unit);
            }
        }
        return;
    }
    Queue([this, kill] { AddKillUnitsLogic(kill, false); }, Position::Last);
}

bool HeadlessGameLogic::IsKillEventValid(const KillUnitsEvent& e) const {
    // An event with an empty list of ids is valid, since all_of is true for no elements.
    return std::ranges::all_of(e.unitIds,
                               [this](std::int32_t id) { return level_->FindUnit(id) != nullptr; });
}

void HeadlessGameLogic::AddKillUnitsLogic(const KillEvent& e, bool isValidated) {
    // One unknown unit holds back the whole group. AfterAction tries it again after each step and
    // passes isValidated once every id is found.
    if (!isValidated && !IsKillEventValid(*e)) {
        _invalidKilledUnitsEvents.push_back(e);
        return;
    }
    // Raised when the kill is queued, so that AfterAction removes no dead units between now and
    // the moment it plays.
    ++logics_;
    Queue(
        [this, e] {
            --logics_;
            for (const std::int32_t id : e->unitIds) {
                ServerUnit* unit = level_->FindUnit(id);
                if (unit == nullptr) {
                    continue;
                }
                unit->Kill(unit);
                if (!KeepsDeadHero(*unit)) {
                    // Frees the cell at once, while the unit stays in the level until
                    // RemoveDeadUnits; logics queued behind this one can already use the cell.
                    unit->SetCell(nullptr);
                }
            }
        },
        Position::Next);
}

void HeadlessGameLogic::RemoveDeadUnits() {
    // Takes the whole list, so a hero that RemoveUnit keeps is not tried again until another death
    // report names it.
    for (const std::int32_t id : std::exchange(_unitsToRemove, {})) {
        if (ServerUnit* unit = level_->FindUnit(id)) {
            RemoveUnit(*unit);
        }
    }
}

bool HeadlessGameLogic::KeepsDeadHero(const ServerUnit& unit) const {
    // Does not test for death itself; it is asked only about units just killed or reported dead.
    return unit.IsMainHero() && mainHeroCanRevive_ && level_->IsHuman(unit.team);
}

void HeadlessGameLogic::RemoveUnit(ServerUnit& unit) {
    if (KeepsDeadHero(unit)) {
        return;  // stays on its cell, to be revived
    }
    unit.SetCell(nullptr);
    level_->RemoveUnit(unit.id);
    // Only addresses are compared here, since the level may have destroyed the unit in the call
    // above. Without the reset CurrentUnit() would hand out a pointer to a unit that has left.
    if (_currentUnit == &unit) {
        _currentUnit = nullptr;
    }
}

}  // namespace BrasskeepClient
