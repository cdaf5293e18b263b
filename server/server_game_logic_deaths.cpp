// ServerGameLogic: the level's events, deaths, the delayed steps, the end of the battle and the
// revive of the main hero.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/battle_requests.h"
#include "rules/actions/modify_param_action.h"
#include "rules/cards/use_card_processor.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

namespace {

using GameEvents::GameEventType;

// A step that keeps adding work is cut off after this many passes over the steps.
constexpr int kMaxDelayedRounds = 16;

// Casts the event to the class its id promises and throws std::invalid_argument when the two
// disagree. A mismatched event therefore fails before the calling case uses any of its fields.
template <class T>
const T& Require(const GameEvents::GameEvent& e) {
    const T* typed = e.As<T>();
    if (typed == nullptr) {
        throw std::invalid_argument("OnGameEvent: event " + std::to_string(static_cast<std::int32_t>(e.id)) +
                                    " is not of its class");
    }
    return *typed;
}

// The class is checked when the event arrives, so a wrong one throws to the sender and never
// enters a delayed list. The returned pointer shares ownership, which keeps the event alive until
// a later pass handles it.
std::shared_ptr<const GameEvents::GameQuestObjectEvent> QuestObjectEventOf(
    const std::shared_ptr<const GameEvents::GameEvent>& e) {
    Require<GameEvents::GameQuestObjectEvent>(*e);
    return std::static_pointer_cast<const GameEvents::GameQuestObjectEvent>(e);
}

// One bad entry must not stop the battle: it is logged and dropped, and the pass goes on with the
// next entry and the next steps.
template <class Work>
void Contained(const char* entry, Work&& work) {
    // Contains only exceptions derived from std::exception; whatever the entry changed before
    // throwing stays changed.
    try {
        work();
    } catch (const std::exception& e) {
        Log::Error(std::string("ProcessDelayedEvents: ") + entry + " dropped", &e);
    }
}

// A death card with a bare chance goes off only when the draw falls below it.
bool DeathCardGoesOff(const GameData::CardData& card) {
    if (card.firstTriggerCondition != GameData::CardData::TriggerConditionType::Chance ||
        card.triggerAction != GameData::CardData::ActionType::None) {
        return true;
    }
    // Missing parameters count as a chance of 0. With a chance of 30, a draw of 29 sets the card
    // off and a draw of 30 does not.
    const std::int32_t chance = card.triggerParameters.has_value() ? (*card.triggerParameters)[0] : 0;
    return GameUtils::Random(100) < chance;
}

}  // namespace

// Deaths, ends, rewards, kill commands and rating changes are handled during the call. Spawns,
// damage, card insertions and equips are only queued, and RunDelayedSteps carries them out. A null
// event or an id without a case is ignored.
void ServerGameLogic::OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) {
    if (e == nullptr) {
        return;
    }
    switch (e->id) {
        case GameEventType::UnitDied: {
            ServerUnit* unit = Require<GameEvents::GameUnitDiedEvent>(*e).unit;
            if (unit != nullptr) {
                OnUnitDied(*unit);
            }
            break;
        }
        case GameEventType::MissionWon:
            GameEnded(Require<GameEvents::GameEventWithValue>(*e).value);
            break;
        case GameEventType::MissionLose:
            // -1 stands for an end without a winning team.
            GameEnded(-1);
            break;
        case GameEventType::SpawnUnits:
            _delayedSpawnEvents.push_back(QuestObjectEventOf(e));
            break;
        case GameEventType::RewardCollected:
            CollectReward(Require<GameEvents::GameRewardEvent>(*e).rewardId);
            break;
        case GameEventType::KillUnitsInTriggerZone:
        case GameEventType::KillUnitsInTriggerZoneNoRevive:
        case GameEventType::KillUnitsInTriggerZoneInstantly:
            OnKillUnitsInTriggerZone(Require<GameEvents::GameQuestObjectEvent>(*e));
            break;
        case GameEventType::KillUnitsWithQuestObjectId:
        case GameEventType::KillUnitsWithQuestObjectIdNoRevive:
        case GameEventType::KillUnitsWithQuestObjectIdInstantly:
            OnKillUnitsWithQuestObjectId(Require<GameEvents::GameQuestObjectEvent>(*e));
            break;
        // Both kinds share one list, so RunDelayedSteps passes each entry to both damage handlers.
        // The card insertions below work the same way.
        case GameEventType::DamageUnitsWithQuestObjectId:
        case GameEventType::DamageUnitsInTriggerZone:
            _delayedDamageUnitEvents.push_back(QuestObjectEventOf(e));
            break;
        case GameEventType::InsertCardInDeckInTriggerZone:
        case GameEventType::InsertCardInDeckWithObjectId:
            _delayedInsertCardEvents.push_back(QuestObjectEventOf(e));
            break;
        case GameEventType::EquipCardWithObjectId:
            _delayedEquipCardEvents.push_back(QuestObjectEventOf(e));
            break;
        case GameEventType::ChangeAccountRating: {
            const auto& change = Require<GameEvents::GameChangeRatingEvent>(*e);
            // A battle without team 0 is an error, while a team 0 user without an account is
            // passed over silently.
            if (!hasTeam(0)) {
                throw std::out_of_range("OnGameEvent: no user for team 0");
            }
            if (AccountData* account = GetAccountByTeam(0)) {
                AccountUtils::ChangeAccountRating(*account, change.ratingId, change.value);
            }
            break;
        }
        default:
            break;
    }
}

// Prepares the death card first, then lists the unit for removal, then checks for the end of the
// battle. The unit stays on the level until RunDelayedSteps removes it.
void ServerGameLogic::OnUnitDied(ServerUnit& unit) {
    if (unit.deathCard != nullptr && DeathCardGoesOff(*unit.deathCard)) {
        CellData* cell = unit.GetCell();
        std::vector<std::int32_t> parameters;
        // A non-zero modifier value replaces the card's first parameter for this use. With zero
        // the list stays empty and null is passed, so no replacement is made.
        if (unit.deathCardModifierVal != 0) {
            using Modify = Actions::ModifyParamAction;
            parameters = Modify::CreateParameters(static_cast<std::int32_t>(Modify::ParamName::Param1),
                                                  static_cast<std::int32_t>(Modify::ModifierType::Replace),
                                                  unit.deathCardModifierVal);
        }
        const bool atOnce = unit.IsGrenade();
        std::shared_ptr<UseCardProcessor> processor =
            UseCardRequest::UseCard(unit, unit.deathCard, -1, cell, *this, atOnce, atOnce,
                                    parameters.empty() ? nullptr : &parameters);
        // A grenade's processor is not queued here; any other waits for the next delayed pass.
        if (!atOnce) {
            _delayedUseCardProcessors.push_back(processor);
        }
        // The event needs cell coordinates, so a unit without a cell still has its card processed
        // but no UnitDiedEvent is reported.
        if (cell != nullptr) {
            _delayedEvents.push_back(std::make_shared<UnitDiedEvent>(
                std::make_shared<CardUsedEvent>(unit.id, unit.deathCard->id, cell->i, cell->j, processor,
                                                UseCardRequest::ACTION_USE, -1, 0, 0)));
        }
    }
    // Must come before CheckIsHeroDied, which takes a revivable hero out of this list again. In
    // the opposite order the hero would be removed from the level and could not be revived.
    _delayedDiedUnits.push_back(&unit);
    CheckIsHeroDied(unit);
}

void ServerGameLogic::GameEnded(std::int32_t winner) {
    // The first end stands, except that a later defeat replaces it in a rated match as long as the
    // end has not left on the level's bus: one end is announced, and it is the driver's.
    const bool endPending = _needGenerateGameEndedEvent || _missionEndedEvent != nullptr;
    // Example for a rated match with two human teams: team 0's hero falls and team 1 is recorded
    // as winner; then team 1's hero falls in the same operation and -1 replaces it. Once
    // ClearDelayedEvents has sent the end, neither pending sign is left and a later defeat changes
    // nothing.
    if (!_isGameEnded || (winner == -1 && _isPvpGame && endPending)) {
        _winnerTeam = winner;
        _isGameEnded = true;
        _needGenerateGameEndedEvent = true;
    }
}

void ServerGameLogic::CheckIsHeroDied(ServerUnit& unit) {
    if (!unit.IsMainHero() || !IsHuman(unit.team)) {
        return;
    }
    if (!_isHeroRevived) {
        // Kept on the level so that it can be revived.
        _diedHero = &unit;
        // Without this the next delayed pass would remove the hero. After a revive that used up
        // the permission this branch is skipped, and the hero is removed like any other unit.
        std::erase(_delayedDiedUnits, &unit);
    }
    _isHeroDied = true;
    if (const std::shared_ptr<const TeamsHumanity> humanity = GetTeamsHumanity()) {
        // The first human team found with a living hero wins; computer teams are not considered.
        // With a single human team whose hero has just fallen, none qualifies and the battle ends
        // with -1.
        for (const auto& [team, isHuman] : *humanity) {
            if (isHuman && !IsTeamHeroDead(team)) {
                GameEnded(team);
                return;
            }
        }
    }
    GameEnded(-1);
}

bool ServerGameLogic::IsTeamHeroDead(std::int32_t team) const {
    if (_level == nullptr) {
        return true;
    }
    // The first movable main hero of the team decides. A hero still listed with no health and one
    // already gone from the level both count as dead.
    for (const ServerUnit* unit : _level->GetUnits()) {
        if (unit->IsMovable() && unit->team == team && unit->IsMainHero()) {
            return unit->health <= 0;
        }
    }
    return true;
}

// Runs the delayed steps until a pass finds no work, then builds the end of the battle if one is
// due, and answers the collected events. They are copied out and stay listed until
// ClearDelayedEvents.
TriggeredEvents ServerGameLogic::ProcessDelayedEvents() {
    if (_level == nullptr) {
        return std::nullopt;
    }
    if (_processingDelayed) {
        Log::Error("Attempt to recurcively process delayed events.");
        return std::nullopt;
    }
    _processingDelayed = true;
    // The destructor lowers the guard on every way out, including an exception from building the
    // end event; otherwise all later calls would be refused as recursive.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_processingDelayed};

    // Work queued by a later step (a spawn's or a quest command's death) is carried out in the
    // next pass instead of waiting for a clearing that drops it.
    int round = 0;
    while (RunDelayedSteps()) {
        if (++round >= kMaxDelayedRounds) {
            Log::Error("ProcessDelayedEvents: delayed work still growing after " + std::to_string(round) +
                       " rounds; the rest is dropped");
            _delayedUseCardProcessors.clear();
            _delayedSpawnEvents.clear();
            _delayedDamageUnitEvents.clear();
            _delayedInsertCardEvents.clear();
            _delayedEquipCardEvents.clear();
            break;
        }
    }
    // Comes after the passes because a delayed card or command can still kill a hero and settle or
    // replace the result. The flag is lowered only afterwards, since GameEndedGenerateEvent throws
    // when it is not set.
    if (_isGameEnded && _needGenerateGameEndedEvent) {
        GameEndedGenerateEvent();
        _needGenerateGameEndedEvent = false;
    }
    if (_delayedEvents.empty()) {
        return std::nullopt;
    }
    return _delayedEvents;
}

bool ServerGameLogic::RunDelayedSteps() {
    bool worked = false;
    // Indexed because Use may cause deaths that append processors to this same list, which would
    // invalidate iterators. The copied pointer keeps the processor alive if the list reallocates,
    // and appended entries still run in this pass.
    for (std::size_t i = 0; i < _delayedUseCardProcessors.size(); ++i) {
        std::shared_ptr<UseCardProcessor> processor = _delayedUseCardProcessors[i];
        Contained("a card use", [&processor] { processor->Use(); });
        worked = true;
    }
    _delayedUseCardProcessors.clear();
    // The list stays until clearing; a unit already removed is not removed again.
    for (std::size_t i = 0; i < _delayedDiedUnits.size(); ++i) {
        const std::int32_t id = _delayedDiedUnits[i]->id;
        // Without this check a dead unit would count as work in every pass and the loop would run
        // to its limit. Reading the id again after removal relies on units living as long as the
        // level.
        if (_level->FindUnit(id) != nullptr) {
            _level->RemoveUnit(id);
            worked = true;
        }
    }
    // Swaps the list for an empty one before handling it, so entries added meanwhile land in the
    // fresh list and wait for the next pass.
    const auto takeAll = [&worked](auto& list) {
        auto taken = std::exchange(list, {});
        worked = worked || !taken.empty();
        return taken;
    };
    for (const auto& e : takeAll(_delayedSpawnEvents)) {
        Contained("a spawn", [this, &e] {
            for (const SpawnReport& report : _level->SpawnUnits(e->questObjectId)) {
                _delayedEvents.push_back(std::make_shared<SpawnEvent>(report));
            }
        });
    }
    for (const auto& e : takeAll(_delayedDamageUnitEvents)) {
        // If the first handler throws, the second is skipped for this entry.
        Contained("a damage command", [this, &e] {
            OnDamageUnitsWithQuestObjectId(*e);
            OnDamageUnitsInTriggerZone(*e);
        });
    }
    for (const auto& e : takeAll(_delayedInsertCardEvents)) {
        Contained("a card insertion", [this, &e] {
            OnInsertCardInHandUnitsInTriggerZone(*e);
            OnInsertCardInHandUnitsWithQuestObjectId(*e);
        });
    }
    for (const auto& e : takeAll(_delayedEquipCardEvents)) {
        Contained("an equip command", [this, &e] { OnEquipCardUnitsWithQuestObjectId(*e); });
    }
    return worked;
}

// The events are cleared before the turn is passed, because a broadcast carries whatever is
// pending and would otherwise deliver them again.
void ServerGameLogic::ClearDelayedEvents(bool canSendGameEnded) {
    _delayedEvents.clear();
    _delayedUseCardProcessors.clear();
    _delayedDiedUnits.clear();
    // A dead unit must not keep the turn.
    if (_currentUnit != nullptr && _currentUnit->health <= 0) {
        PassTurn(_currentUnit->id, false);
    }
    if (_missionEndedEvent != nullptr && canSendGameEnded && _level != nullptr) {
        // The member is emptied before sending because the level's bus leads back to this driver:
        // from here on the end no longer counts as pending in GameEnded. When sending is not
        // allowed, the event waits for a later clearing.
        std::shared_ptr<const GameEvents::GameEvent> ended = std::move(_missionEndedEvent);
        _missionEndedEvent = nullptr;
        _level->SendGameEvent(ended);
    }
}

// A rated match gets only the mission-ended event, even with winner -1. Elsewhere a human win
// sends the reward to the winner and adds both the mission-ended and the game-ended event, while a
// defeat or a computer win adds only the game-ended event.
void ServerGameLogic::GameEndedGenerateEvent() {
    // A rated match's replaced result (both heroes fallen in one operation) builds its waiting
    // event again; anything else built twice is a fault.
    if (!_isGameEnded || !_needGenerateGameEndedEvent || (_missionEndedEvent != nullptr && !_isPvpGame)) {
        throw std::logic_error("Game not end or already create event");
    }
    const bool humanWinner = _winnerTeam != -1 && IsHuman(_winnerTeam);
    if (!_isPvpGame && humanWinner) {
        SendEvent(_winnerTeam, std::make_shared<MissionCompletedEvent>(GetReward(_winnerTeam), 0, 0, 0));
    }
    if (_isPvpGame || humanWinner) {
        _missionEndedEvent = std::make_shared<GameEvents::GameMissionEndedEvent>();
        _missionEndedEvent->winnerTeam = _winnerTeam;
    }
    if (!_isPvpGame) {
        _delayedEvents.push_back(std::make_shared<GameEndedEvent>(_winnerTeam));
    }
}

// Needs an ended battle and a hero kept by CheckIsHeroDied. It reopens the battle by clearing the
// winner and the ended flag, so a later death can end it anew.
void ServerGameLogic::ReviveHero() {
    if (!_isGameEnded || _diedHero == nullptr) {
        throw std::logic_error("No hero has died!");
    }
    if (_isHeroRevived) {
        throw std::logic_error("Can revive hero only once!");
    }
    _winnerTeam = -1;
    _isGameEnded = false;
    _diedHero->Revive();
    _diedHero = nullptr;
    // On an infinite-revive level the flag stays down, so CheckIsHeroDied keeps the hero at the
    // next death too.
    if (_level == nullptr || !_level->IsInfiniteReviveLevel()) {
        _isHeroRevived = true;
    }
}

}  // namespace BrasskeepServer
