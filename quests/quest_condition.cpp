/*
 * Decides when one condition of a quest script is met. SetType loads the type's default parameters
 * and the event kinds it reads, OnActivate tests what already holds when the condition starts, and
 * Evaluate then takes game events one by one. The result is kept in _isComplete, and a running
 * kill count sits among the parameters; Reset clears both. The return value of Evaluate is not the
 * same as completion: a counted kill returns true before the target is reached. Level and global
 * parameters are reached through the owner event, so a condition without an owner has no level to
 * read.
 */
#include "quests/quest_condition.h"

#include <array>
#include <stdexcept>

#include "account/account_data.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/battle/units_db.h"
#include "quests/parameter_defaults.h"
#include "quests/quest_event.h"
#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::QuestEvents {

using GameEvents::GameEvent;
using GameEvents::GameEventType;
using Type = QuestCondition::Type;

namespace {

// Indexed by the numeric value of Type, so the order must follow the enum. A name forgotten at the
// end still compiles and leaves an empty name for the last type.
constexpr std::array<std::string_view, QuestCondition::TYPE_LAST + 1> TYPE_NAMES = {
    "None",
    "KillUnit",
    "MissionStart",
    "EnterTriggerZone",
    "KillUnitWithQuestObjectId",
    "WonMission",
    "NewTurn",
    "GlobalParameterCheck",
    "UnitsInTriggerZone",
    "UnitsOnLevelMoreOrEqual",
    "UnitsOnLevelLessOrEqual",
    "UnitHealthPercentLessOrEqual",
    "ChallengeComplete",
    "UnitUseCard",
    "IsMainPlayerSpawner",
    "GlobalParametersCompare",
};

// For the two kill types a team of -1 accepts a kill by any team, and the count of 1 lets the
// first matching kill complete the condition. EvaluateKill also reads -1 in KEY_VALUE and 0 in
// KEY_UNIT as no restriction.
ParameterDefaults DefaultsOf(Type type) {
    using C = QuestCondition;
    switch (type) {
        case Type::KillUnit:
            return {{C::KEY_UNIT, 0},  {C::KEY_COUNT, 1},  {C::KEY_CURRENT_COUNT, 0},
                    {C::KEY_TEAM, -1}, {C::KEY_VALUE, -1}, {C::KEY_CHECK_TYPE, 0}};
        case Type::EnterTriggerZone:
        case Type::IsMainPlayerSpawner:
            return {{C::KEY_QUEST_OBJECT_ID, 0}};
        case Type::KillUnitWithQuestObjectId:
            return {
                {C::KEY_QUEST_OBJECT_ID, 0}, {C::KEY_COUNT, 1}, {C::KEY_CURRENT_COUNT, 0}, {C::KEY_TEAM, -1}};
        case Type::NewTurn:
            return {{C::KEY_TURN_DELAY, 0}};
        case Type::GlobalParameterCheck:
        case Type::GlobalParametersCompare:
            return {{C::KEY_CHECK_TYPE, 0}, {C::KEY_GLOBAL_PARAMETER_INDEX, 0}, {C::KEY_VALUE, 0}};
        // KEY_CHECK_TYPE is read as a CheckUnitType here but as a CheckType by the global
        // parameter types, so its number means something only together with the condition's type.
        case Type::UnitsInTriggerZone:
            return {{C::KEY_QUEST_OBJECT_ID, 0},
                    {C::KEY_TEAM, -1},
                    {C::KEY_CHECK_TYPE, 3},
                    {C::KEY_UNIT, 0},
                    {C::KEY_COUNT, 0}};
        case Type::UnitsOnLevelMoreOrEqual:
        case Type::UnitsOnLevelLessOrEqual:
            return {{C::KEY_TEAM, -1}, {C::KEY_COUNT, 0}};
        case Type::UnitHealthPercentLessOrEqual:
            return {{C::KEY_QUEST_OBJECT_ID, 0}, {C::KEY_VALUE, 0}};
        case Type::ChallengeComplete:
            return {{C::KEY_VALUE, 0}};
        case Type::UnitUseCard:
            return {{C::KEY_QUEST_OBJECT_ID, 0}, {C::KEY_VALUE, -1}};
        default:
            return {};
    }
}

// If several zones share an id, the first in the level's order wins.
const TriggerZoneData* FindZone(const LevelData& level, std::int32_t questObjectId) {
    for (const TriggerZoneData& zone : level.GetTriggerZones()) {
        if (zone.questObjectId == questObjectId) {
            return &zone;
        }
    }
    return nullptr;
}

}  // namespace

// A number outside the enum gives an empty name instead of an index past the table.
std::string_view EnumName(QuestCondition::Type v) {
    const auto n = static_cast<std::int32_t>(v);
    return n >= 0 && n <= QuestCondition::TYPE_LAST ? TYPE_NAMES[static_cast<std::size_t>(n)]
                                                    : std::string_view{};
}

// Setting the type it already has keeps the parameters as they are, a running count included. A
// real change drops them all and starts from the new defaults, so the type has to be set before
// its parameters are filled in. _isComplete is left alone.
void QuestCondition::SetType(Type type) {
    if (type == _type) {
        return;
    }
    parameters.clear();
    const ParameterDefaults defaults = DefaultsOf(type);
    parameters.reserve(defaults.size());
    for (const auto& [key, value] : defaults) {
        parameters[key] = value;
    }
    _type = type;
    _kindsRead = KindsRead(type);
    // These two types answer an event they do not read with the current _isComplete, while the
    // other types with a limited set of kinds answer false. Whoever skips Evaluate for an unread
    // kind has to return the same answer.
    _idleAnswersComplete = type == Type::GlobalParameterCheck || type == Type::UnitHealthPercentLessOrEqual;
}

// One bit for each event kind that can change the condition's result or its answer. The set must
// cover every kind Evaluate acts on for the type, so a new event check there needs its bit here as
// well.
std::uint64_t QuestCondition::KindsRead(Type type) {
    switch (type) {
        case Type::None:
            return 0;
        case Type::KillUnit:
        case Type::KillUnitWithQuestObjectId:
            return KindBit(GameEventType::UnitDied);
        case Type::MissionStart:
            return KindBit(GameEventType::MissionStart);
        case Type::EnterTriggerZone:
            return KindBit(GameEventType::EnterTriggerZone);
        case Type::WonMission:
            return KindBit(GameEventType::MissionWon);
        case Type::NewTurn:
            return KindBit(GameEventType::NewTurn);
        case Type::GlobalParameterCheck:
            return KindBit(GameEventType::QuestGlobalParamChanged);
        case Type::UnitsOnLevelMoreOrEqual:
        case Type::UnitsOnLevelLessOrEqual:
            return KindBit(GameEventType::UnitDied) | KindBit(GameEventType::UnitPreparedForTurn) |
                   KindBit(GameEventType::UnitCreated);
        case Type::UnitHealthPercentLessOrEqual:
            return KindBit(GameEventType::UnitTakeDamage) | KindBit(GameEventType::UnitHealed);
        case Type::UnitUseCard:
            return KindBit(GameEventType::UnitUseCard);
        default:
            // Zone counts and parameter comparisons read their parameters (which may be missing)
            // on any event; challenge and spawner checks look at the account or level every time.
            return ~std::uint64_t{0};
    }
}

LevelData* QuestCondition::Level() const {
    return _owner != nullptr ? _owner->GetLevel() : nullptr;
}

QuestEventManager* QuestCondition::Manager() const {
    return QuestEventManager::Of(Level());
}

// Without a manager each parameter reads as 0, so a comparison with 0 can still hold.
std::int32_t QuestCondition::GlobalParameter(std::int32_t index) const {
    const QuestEventManager* manager = Manager();
    return manager != nullptr ? manager->GetGlobalParameterValueByIndex(index) : 0;
}

// The types whose completion can be taken back, so Evaluate keeps testing them after they are met.
// With a health limit of 50, a unit at 40 percent completes the condition and healing it to 60
// opens it again. The other types stay complete until Reset.
bool QuestCondition::NeedRecheckOnAnyEvent() const {
    switch (_type) {
        case Type::GlobalParameterCheck:
        case Type::UnitsInTriggerZone:
        case Type::UnitsOnLevelMoreOrEqual:
        case Type::UnitsOnLevelLessOrEqual:
        case Type::UnitHealthPercentLessOrEqual:
        case Type::GlobalParametersCompare:
            return true;
        default:
            return false;
    }
}

bool QuestCondition::CompareParameters(CheckType checkType, std::int32_t p0, std::int32_t p1) {
    switch (checkType) {
        case CheckType::GreaterEqual:
            return p0 >= p1;
        case CheckType::Equal:
            return p0 == p1;
        case CheckType::Less:
            return p0 < p1;
    }
    // The check type is cast from a plain parameter without a range test; a number that matches
    // none of the cases ends here as not met.
    return false;
}

// Counts the units of one team, or of all teams for -1, that can interact with zones and pass the
// check. KEY_UNIT holds a unit type or a quest object id, depending on checkType.
std::int32_t QuestCondition::GetUnitsCount(std::int32_t team, CheckUnitType checkType,
                                           const std::vector<ServerUnit*>& units) const {
    std::int32_t count = 0;
    for (const ServerUnit* unit : units) {
        if ((team != -1 && unit->team != team) || !unit->CanInteractWithTriggerZone()) {
            continue;
        }
        switch (checkType) {
            case CheckUnitType::UnitType:
                count += static_cast<std::int32_t>(unit->GetUnitType()) == Get(KEY_UNIT) ? 1 : 0;
                break;
            case CheckUnitType::QuestObjectId:
                count += unit->questObjectId == Get(KEY_UNIT) ? 1 : 0;
                break;
            case CheckUnitType::MainHero:
                // For the main hero the result is only 0 or 1, since the first one found ends the
                // count.
                if (unit->IsMainHero()) {
                    return 1;
                }
                break;
            case CheckUnitType::None:
                ++count;
                break;
        }
    }
    return count;
}

// A unit of a human team does not count while the computer controls it. The null test has to come
// first, because the unit may come straight from an event.
bool QuestCondition::IsPlayerUnitForZone(const ServerUnit* unit) const {
    return unit != nullptr && unit->GetLevelData().IsHuman(unit->team) &&
           unit->CanInteractWithTriggerZone() && !unit->IsControllerByAi();
}

// Catches what was already true before the condition became active, since no event may follow to
// report it: a unit standing in the zone does not enter it again. Types not handled here, such as
// kills and units on the level, wait for their next event.
void QuestCondition::OnActivate() {
    if (_isComplete) {
        return;
    }
    LevelData* level = Level();
    switch (_type) {
        case Type::EnterTriggerZone:
            if (level != nullptr) {
                if (const TriggerZoneData* zone = FindZone(*level, Get(KEY_QUEST_OBJECT_ID))) {
                    for (const ServerUnit* unit : zone->GetUnitsInZone()) {
                        if (IsPlayerUnitForZone(unit)) {
                            _isComplete = true;
                            break;
                        }
                    }
                }
            }
            break;
        case Type::GlobalParameterCheck:
            _isComplete = CompareParameters(static_cast<CheckType>(Get(KEY_CHECK_TYPE)),
                                            GlobalParameter(Get(KEY_GLOBAL_PARAMETER_INDEX)), Get(KEY_VALUE));
            break;
        // KEY_VALUE is the index of a second global parameter here, where GlobalParameterCheck
        // takes it as the number to compare with.
        case Type::GlobalParametersCompare:
            _isComplete = CompareParameters(static_cast<CheckType>(Get(KEY_CHECK_TYPE)),
                                            GlobalParameter(Get(KEY_GLOBAL_PARAMETER_INDEX)),
                                            GlobalParameter(Get(KEY_VALUE)));
            break;
        case Type::UnitsInTriggerZone:
            if (level != nullptr) {
                CountUnitsInZone(*level, Get(KEY_QUEST_OBJECT_ID));
            }
            break;
        default:
            break;
    }
}

void QuestCondition::CountUnitsInZone(LevelData& level, std::int32_t zoneId) {
    const auto check = static_cast<CheckUnitType>(Get(KEY_CHECK_TYPE));
    // A count of -1 asks for every matching unit on the level to be in the zone. The main hero
    // check has no such mode.
    const bool allUnits = check != CheckUnitType::MainHero && Get(KEY_COUNT) == -1;
    const TriggerZoneData* zone = FindZone(level, zoneId);
    if (zone == nullptr) {
        return;  // a level that passes the script check has the zone
    }
    const std::int32_t inZone = GetUnitsCount(Get(KEY_TEAM), check, zone->GetUnitsInZone());
    if (allUnits) {
        // Both counts use the same team and check, so they can be compared: 3 in the zone of 3 on
        // the level completes, 2 of 3 does not. Without the test for more than 0, a level with no
        // matching unit would complete with 0 of 0.
        _isComplete = inZone > 0 && inZone == GetUnitsCount(Get(KEY_TEAM), check, level.GetUnits());
    } else {
        // The result is assigned both ways, so a later count below the target opens the condition
        // again.
        _isComplete = inZone >= Get(KEY_COUNT);
    }
}

// Recounts when a unit enters this condition's own zone and, if all units are asked for, when a
// unit dies. Entering another zone returns the last result; an event of no interest returns false
// and leaves _isComplete as it was.
bool QuestCondition::EvaluateUnitsInZone(const GameEvent& e) {
    const auto check = static_cast<CheckUnitType>(Get(KEY_CHECK_TYPE));
    const bool allUnits = check != CheckUnitType::MainHero && Get(KEY_COUNT) == -1;
    if (e.id == GameEventType::EnterTriggerZone) {
        const auto* enter = e.As<GameEvents::GameEnterTriggerZoneEvent>();
        if (enter == nullptr || enter->questObjectId != Get(KEY_QUEST_OBJECT_ID)) {
            return _isComplete;
        }
        if (enter->unit != nullptr) {
            CountUnitsInZone(enter->unit->GetLevelData(), enter->questObjectId);
        }
        return _isComplete;
    }
    // A death outside the zone can complete the condition with no one entering: with 2 of 3 units
    // inside, the count becomes 2 of 2 once the third no longer counts.
    if (e.id == GameEventType::UnitDied && allUnits) {
        const auto* died = e.As<GameEvents::GameUnitEvent>();
        if (died != nullptr && died->unit != nullptr) {
            CountUnitsInZone(died->unit->GetLevelData(), Get(KEY_QUEST_OBJECT_ID));
        }
        return _isComplete;
    }
    return false;
}

// Tests a death against the filters and counts it if it passes them all. KEY_TEAM is the team that
// made the kill, while KEY_VALUE, used only without a quest object id, is the team of the unit
// that died. Returns true for each counted kill, not just for the last one.
bool QuestCondition::EvaluateKill(const GameEvent& e, bool byQuestObjectId) {
    if (e.id != GameEventType::UnitDied) {
        return false;
    }
    const auto* died = e.As<GameEvents::GameUnitEvent>();
    if (died == nullptr || died->unit == nullptr) {
        return false;
    }
    const ServerUnit& u = *died->unit;
    if (Get(KEY_TEAM) != -1 && Get(KEY_TEAM) != u.killedByTeam) {
        return false;
    }
    if (byQuestObjectId) {
        if (u.questObjectId != Get(KEY_QUEST_OBJECT_ID)) {
            return false;
        }
    } else {
        // Check type 1 accepts only deaths that no team caused. As the killer's team was tested
        // above, this can match only while KEY_TEAM is -1.
        if (Get(KEY_CHECK_TYPE) == 1 && u.killedByTeam != -1) {
            return false;
        }
        if (Get(KEY_VALUE) != -1 && Get(KEY_VALUE) != u.team) {
            return false;
        }
        if (Get(KEY_UNIT) != 0 && Get(KEY_UNIT) != u.dataId) {
            return false;
        }
    }
    // The count is written back to the parameters, where ToString reads it. With a target of 3,
    // the first two kills return true and leave the condition open, and the third completes it.
    const std::int32_t count = WrappingAdd(Get(KEY_CURRENT_COUNT), 1);
    Set(KEY_CURRENT_COUNT, count);
    if (count >= Get(KEY_COUNT)) {
        _isComplete = true;
    }
    return true;
}

// Counts afresh from the level's unit list and takes nothing from the event except its kind. Both
// comparisons include the target: with KEY_COUNT 2, exactly two units satisfy either type. Without
// a level the count is 0, which meets the less-or-equal type for any target from 0 up.
bool QuestCondition::EvaluateUnitsOnLevel(const GameEvent& e, bool moreOrEqual) {
    if (e.id != GameEventType::UnitDied && e.id != GameEventType::UnitPreparedForTurn &&
        e.id != GameEventType::UnitCreated) {
        return false;
    }
    std::int32_t n = 0;
    const LevelData* level = Level();
    if (level != nullptr && !level->GetUnits().empty()) {
        const std::int32_t team = Get(KEY_TEAM);
        for (const ServerUnit* unit : level->GetUnits()) {
            // The health test leaves out a unit that has died but is still in the list when the
            // event arrives.
            n += unit->team == team && unit->health > 0 ? 1 : 0;
        }
    }
    _isComplete = moreOrEqual ? n >= Get(KEY_COUNT) : Get(KEY_COUNT) >= n;
    return _isComplete;
}

bool QuestCondition::Evaluate(const GameEvent& e) {
    // A type that keeps its completion answers false from here on, so it does not report the same
    // success twice.
    if (_isComplete && !NeedRecheckOnAnyEvent()) {
        return false;
    }
    switch (_type) {
        case Type::KillUnit:
            return EvaluateKill(e, false);
        case Type::KillUnitWithQuestObjectId:
            return EvaluateKill(e, true);
        case Type::MissionStart:
            // This plain assignment cannot undo a completion, because a complete condition of this
            // type has already returned above.
            _isComplete = e.id == GameEventType::MissionStart;
            return _isComplete;
        case Type::EnterTriggerZone: {
            if (e.id != GameEventType::EnterTriggerZone) {
                return false;
            }
            const auto* enter = e.As<GameEvents::GameEnterTriggerZoneEvent>();
            if (enter != nullptr && enter->questObjectId == Get(KEY_QUEST_OBJECT_ID) &&
                IsPlayerUnitForZone(enter->unit)) {
                _isComplete = true;
            }
            return _isComplete;
        }
        case Type::WonMission:
            _isComplete = e.id == GameEventType::MissionWon;
            return _isComplete;
        case Type::NewTurn: {
            const auto* turn = e.id == GameEventType::NewTurn ? e.As<GameEvents::GameTurnEvent>() : nullptr;
            if (turn != nullptr && _owner != nullptr) {
                // Counts turns since the owner was activated: activated on turn 3 with a delay of
                // 2, turn 4 gives -1 and turn 5 gives 0, which completes it. A delay of 0 is met
                // by a new turn event of the activation turn itself.
                _isComplete =
                    WrappingSubtract(WrappingSubtract(turn->currentTurn, _owner->GetActivationTurn()),
                                     Get(KEY_TURN_DELAY)) >= 0;
            }
            return _isComplete;
        }
        case Type::GlobalParameterCheck: {
            const auto* param = e.id == GameEventType::QuestGlobalParamChanged
                                    ? e.As<GameEvents::GameQuestGlobalParameterEvent>()
                                    : nullptr;
            if (param != nullptr && param->paramIndex == Get(KEY_GLOBAL_PARAMETER_INDEX)) {
                // The value comes from the event and not from the manager, so the result does not
                // depend on which of them is updated first.
                _isComplete = CompareParameters(static_cast<CheckType>(Get(KEY_CHECK_TYPE)), param->val,
                                                Get(KEY_VALUE));
            }
            return _isComplete;
        }
        case Type::UnitsInTriggerZone:
            return EvaluateUnitsInZone(e);
        case Type::UnitsOnLevelMoreOrEqual:
            return EvaluateUnitsOnLevel(e, true);
        case Type::UnitsOnLevelLessOrEqual:
            return EvaluateUnitsOnLevel(e, false);
        case Type::UnitHealthPercentLessOrEqual: {
            if (e.id == GameEventType::UnitTakeDamage || e.id == GameEventType::UnitHealed) {
                const auto* unitEvent = e.As<GameEvents::GameUnitEvent>();
                if (unitEvent != nullptr && unitEvent->unit != nullptr &&
                    unitEvent->unit->questObjectId == Get(KEY_QUEST_OBJECT_ID)) {
                    _isComplete = unitEvent->unit->GetHealthPercent() <= Get(KEY_VALUE);
                }
            }
            return _isComplete;
        }
        // The event is not looked at; the account is asked again on each call until the challenge
        // is complete.
        case Type::ChallengeComplete: {
            const QuestEventManager* manager = Manager();
            const AccountData* account = manager != nullptr ? manager->GetUserAccount() : nullptr;
            _isComplete = account != nullptr && account->IsChallengeCompleted(Get(KEY_VALUE));
            return _isComplete;
        }
        case Type::UnitUseCard: {
            const auto* use =
                e.id == GameEventType::UnitUseCard ? e.As<GameEvents::GameUnitUseCardEvent>() : nullptr;
            if (use == nullptr) {
                return _isComplete;
            }
            // A card played by another unit leaves the condition open, and the next use is tested
            // on its own.
            if (use->unit == nullptr || use->unit->questObjectId != Get(KEY_QUEST_OBJECT_ID)) {
                _isComplete = false;
                return false;
            }
            _isComplete = use->cardId == Get(KEY_VALUE);
            return _isComplete;
        }
        // Depends only on the level, so whichever event comes first after the spawner is set
        // completes it.
        case Type::IsMainPlayerSpawner: {
            const LevelData* level = Level();
            _isComplete = level != nullptr && level->mainPlayerSpawnerQuestId == Get(KEY_QUEST_OBJECT_ID);
            return _isComplete;
        }
        case Type::GlobalParametersCompare: {
            const std::int32_t left = Get(KEY_GLOBAL_PARAMETER_INDEX);
            const std::int32_t right = Get(KEY_VALUE);
            const auto* param = e.id == GameEventType::QuestGlobalParamChanged
                                    ? e.As<GameEvents::GameQuestGlobalParameterEvent>()
                                    : nullptr;
            if (param != nullptr && (param->paramIndex == left || param->paramIndex == right)) {
                // The side that changed takes its value from the event and the other is read from
                // the manager. With indexes 2 and 5, an event that sets 5 to 7 compares the stored
                // value of 2 with 7.
                const std::int32_t l = param->paramIndex == left ? param->val : GlobalParameter(left);
                const std::int32_t r = param->paramIndex == right ? param->val : GlobalParameter(right);
                _isComplete = CompareParameters(static_cast<CheckType>(Get(KEY_CHECK_TYPE)), l, r);
            }
            return _isComplete;
        }
        default:
            return false;
    }
}

void QuestCondition::Reset() {
    _isComplete = false;
    // Only types that count kills have this key; the check keeps Reset from touching a counter the
    // others lack. The remaining parameters are settings and stay.
    if (parameters.contains(KEY_CURRENT_COUNT)) {
        Set(KEY_CURRENT_COUNT, 0);
    }
}

void QuestCondition::ChechForPossibleErrors() const {
    const LevelData* level = Level();
    if (level == nullptr) {
        throw std::runtime_error("Level data is null");
    }
    // The owner can be used here without a test: Level() returns null without one, and that case
    // has already thrown.
    const auto fail = [this](std::string_view missing, std::int32_t id) {
        throw std::runtime_error("QuestEvent name: " + _owner->name + ": condition: " +
                                 std::string(EnumName(_type)) + std::string(missing) + std::to_string(id));
    };
    if (_type == Type::EnterTriggerZone || _type == Type::UnitsInTriggerZone) {
        const std::int32_t id = Get(KEY_QUEST_OBJECT_ID);
        // Id 0 is the default and counts as not set, so it is rejected even if a zone carries it.
        if (id == 0 || FindZone(*level, id) == nullptr) {
            fail(" missing triggerZone with questObjectId: ", id);
        }
    } else if (_type == Type::IsMainPlayerSpawner) {
        const std::int32_t id = Get(KEY_QUEST_OBJECT_ID);
        bool found = false;
        for (const SpawnerData& spawner : level->GetSpawners()) {
            if (spawner.questObjectId == id) {
                // The first spawner with the id decides, even if a later one with the same id is a
                // player spawn.
                found = spawner.isPlayerSpawn;
                break;
            }
        }
        if (id == 0 || !found) {
            fail(" missing playerSpawner with questObjectId: ", id);
        }
    }
}

std::string QuestCondition::ToString() const {
    // Used only by the two kill types, whose defaults hold both keys; one kill of three reads 1/3.
    const auto counter = [this] {
        return std::to_string(Get(KEY_CURRENT_COUNT)) + "/" + std::to_string(Get(KEY_COUNT));
    };
    if (_type == Type::KillUnitWithQuestObjectId) {
        return "Fallen Space Lancer killed: " + counter();
    }
    if (_type == Type::KillUnit) {
        // Key 0 (any unit) has no record; the text then names no unit.
        const std::int32_t unitId = Get(KEY_UNIT);
        const GameData::UnitsDB::Record unit =
            GameData::UnitsDB::Contains(unitId) ? GameData::UnitsDB::Get(unitId) : nullptr;
        return (unit != nullptr ? unit->name : std::string("Any unit")) + " killed: " + counter();
    }
    return "Unknown condition";
}

// The parameters are copied as they stand, so a running kill count goes along. Owner and
// completion are not copied, so the clone needs an owner of its own before it can read a level.
std::unique_ptr<QuestCondition> QuestCondition::TemplateClone() const {
    auto copy = std::make_unique<QuestCondition>(_type);
    copy->_textId = _textId;
    for (const auto& [key, value] : parameters) {
        copy->parameters[key] = value;
    }
    return copy;
}

}  // namespace BrasskeepServer::QuestEvents
