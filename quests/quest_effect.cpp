/*
 * Carries out one typed action of a quest script on a level, and also validates and copies such
 * actions. SetType fills the parameter map from a per-type table and Apply reads the same keys
 * back, so the two must agree on keys and value kinds. Apply first asks ObjectEventOf whether the
 * type is a plain quest-object event; otherwise its own switch calls the level's quest event
 * manager, edits level data in place or sends another event. The script check reaches the level
 * through the owner and throws at the first problem, using a quest objects source shared by all
 * effects.
 */
#include "quests/quest_effect.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "foundation/core/log.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "quests/parameter_defaults.h"
#include "quests/quest_event.h"
#include "quests/quest_event_manager.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/level/spawn_utils.h"

namespace BrasskeepServer::QuestEvents {

using GameEvents::GameEvent;
using GameEvents::GameEventType;
using GameEvents::GameQuestObjectEvent;
using Type = QuestEffect::Type;

namespace {

// Indexed by the numeric value of Type, so the order must follow the enumeration: entry 3 is
// ActivateQuestEvent because that enumerator is 3. TYPE_LAST fixes the size; a forgotten name
// would still compile and leave an empty entry at the end.
constexpr std::array<std::string_view, QuestEffect::TYPE_LAST + 1> TYPE_NAMES = {
    "None",
    "WinMission",
    "LoseMission",
    "ActivateQuestEvent",
    "DeactivateQuestEvent",
    "GameMessage",
    "ActivateQuestObject",
    "Reward",
    "SpawnUnits",
    "AggressiveBehavior",
    "AddToGlobalParameter",
    "DeactivateQuestObject",
    "KillUnitsInTriggerZone",
    "KillUnitsWithQuestObjectId",
    "MakeTriggerZoneImpassable",
    "KillUnitsInTriggerZoneNoRevive",
    "MakeTriggerZonePassable",
    "KillUnitsInTriggerZoneInstantly",
    "KillUnitsWithQuestObjectIdNoRevive",
    "DamageUnitsWithQuestObjectId",
    "SetUnitStatsWithQuestObjectId",
    "DamageUnitsInTriggerZone",
    "PopupMessage",
    "PopupWaveCounter",
    "InsertCardInDeckInTriggerZone",
    "KillUnitsWithQuestObjectIdInstantly",
    "InsertCardInDeckWithObjectId",
    "ChangeRatingById",
    "AddToGlobalParameterByMod",
    "SetMovesGlobalParameter",
    "ClientLog",
    "AddSkulls",
    "EquipCardWithObjectId",
    "TestRestartLevel",
    "ShowTutorial",
    "HideTutorial",
};

// A text key's value is unused: text parameters start empty.
ParameterDefaults DefaultsOf(Type type) {
    using E = QuestEffect;
    // Apply and the script check read these keys with Get or GetText, which throw on a missing
    // key. A new read there needs a default here.
    switch (type) {
        case Type::WinMission:
        case Type::PopupWaveCounter:
        case Type::AddSkulls:
            return {{E::KEY_VALUE, 0}};
        case Type::ActivateQuestEvent:
        case Type::DeactivateQuestEvent:
            // -1 is no valid event index, so an effect whose event was never chosen fails the
            // script check instead of silently meaning event 0.
            return {{E::KEY_EVENT_ID, -1}};
        case Type::GameMessage:
            return {{E::KEY_CHARACTER_ID, 0}, {E::KEY_STR_TEXT, 0}};
        case Type::ActivateQuestObject:
        case Type::SpawnUnits:
        case Type::AggressiveBehavior:
        case Type::DeactivateQuestObject:
        case Type::MakeTriggerZonePassable:
            // 0 stands for no object chosen: the script check refuses it for the quest object,
            // spawner and trigger zone types in this group.
            return {{E::KEY_QUEST_OBJECT_ID, 0}};
        case Type::Reward:
            return {{E::KEY_STR_REWARD_ID, 0}};
        case Type::AddToGlobalParameter:
            return {{E::KEY_GLOBAL_PARAMETER_INDEX, 0}, {E::KEY_VALUE, 0}};
        case Type::KillUnitsInTriggerZone:
        case Type::KillUnitsWithQuestObjectId:
        case Type::KillUnitsInTriggerZoneNoRevive:
        case Type::KillUnitsInTriggerZoneInstantly:
        case Type::KillUnitsWithQuestObjectIdNoRevive:
        case Type::DamageUnitsWithQuestObjectId:
        case Type::DamageUnitsInTriggerZone:
        case Type::KillUnitsWithQuestObjectIdInstantly:
            return {{E::KEY_QUEST_OBJECT_ID, 0}, {E::KEY_VALUE, -1}};
        case Type::MakeTriggerZoneImpassable:
            // Two general keys get a special meaning here: KEY_VALUE holds the cover type of the
            // zone's cells and KEY_HP a flag, on by default, that they can be jumped over.
            return {{E::KEY_QUEST_OBJECT_ID, 0}, {E::KEY_VALUE, 0}, {E::KEY_HP, 1}};
        case Type::SetUnitStatsWithQuestObjectId:
            return {{E::KEY_QUEST_OBJECT_ID, 0}, {E::KEY_HP, -1},
                    {E::KEY_EFFORT, -1},         {E::KEY_DEFENCE, -1},
                    {E::KEY_RAGE, -1},           {E::KEY_VALUE, -1},
                    {E::KEY_CREEP_GROUP, -1},    {E::KEY_VISIBILITY_RANGE, -1},
                    {E::KEY_DEATH_CARD_ID, -1}};
        case Type::PopupMessage:
            return {{E::KEY_STR_TEXT, 0}};
        case Type::InsertCardInDeckInTriggerZone:
        case Type::InsertCardInDeckWithObjectId:
            return {{E::KEY_QUEST_OBJECT_ID, 0}, {E::KEY_VALUE, 0}};
        case Type::ChangeRatingById:
        case Type::ClientLog:
            return {{E::KEY_EVENT_ID, 0}, {E::KEY_VALUE, 0}};
        case Type::AddToGlobalParameterByMod:
            return {{E::KEY_GLOBAL_PARAMETER_INDEX, 0}, {E::KEY_VALUE, 0}, {E::KEY_EVENT_ID, 1}};
        case Type::SetMovesGlobalParameter:
            return {{E::KEY_GLOBAL_PARAMETER_INDEX, 0}};
        case Type::EquipCardWithObjectId:
            // The slot's key is itself the number -1, a real key in the map and not a sign of
            // absence.
            return {{E::KEY_QUEST_OBJECT_ID, 0}, {E::KEY_VALUE, 0}, {E::KEY_EQUIPMENT_SLOT_ID, 0}};
        case Type::ShowTutorial:
        case Type::HideTutorial:
            // The keys serve as plain carriers: Apply passes their values, in this order, as the
            // last four arguments of the tutorial event.
            return {{E::KEY_EVENT_ID, 0}, {E::KEY_QUEST_OBJECT_ID, 0}, {E::KEY_VALUE, 0}, {E::KEY_HP, 0}};
        default:
            // None, LoseMission and TestRestartLevel end up with an empty map, so Apply must not
            // read a parameter for them.
            return {};
    }
}

// The event id each "send a quest-object event" type raises, with which value and second value.
struct ObjectEventForm {
    GameEventType id;
    // When false, -1 is sent in place of the value. Those types have no KEY_VALUE default, so
    // reading it for them would throw.
    bool withValue;
};

// An empty result hands the type over to Apply's switch. EquipCardWithObjectId sends the same
// event class but stays out of this table, because it fills the second value, which this form
// fixes at -1.
std::optional<ObjectEventForm> ObjectEventOf(Type type) {
    switch (type) {
        case Type::ActivateQuestObject:
            return ObjectEventForm{GameEventType::ActivateQuestObject, false};
        case Type::SpawnUnits:
            return ObjectEventForm{GameEventType::SpawnUnits, false};
        case Type::DeactivateQuestObject:
            return ObjectEventForm{GameEventType::DeactivateQuestObject, false};
        case Type::KillUnitsInTriggerZone:
            return ObjectEventForm{GameEventType::KillUnitsInTriggerZone, true};
        case Type::KillUnitsWithQuestObjectId:
            return ObjectEventForm{GameEventType::KillUnitsWithQuestObjectId, true};
        case Type::KillUnitsInTriggerZoneNoRevive:
            return ObjectEventForm{GameEventType::KillUnitsInTriggerZoneNoRevive, true};
        case Type::KillUnitsInTriggerZoneInstantly:
            return ObjectEventForm{GameEventType::KillUnitsInTriggerZoneInstantly, true};
        case Type::KillUnitsWithQuestObjectIdNoRevive:
            return ObjectEventForm{GameEventType::KillUnitsWithQuestObjectIdNoRevive, true};
        case Type::DamageUnitsWithQuestObjectId:
            return ObjectEventForm{GameEventType::DamageUnitsWithQuestObjectId, true};
        case Type::DamageUnitsInTriggerZone:
            return ObjectEventForm{GameEventType::DamageUnitsInTriggerZone, true};
        case Type::InsertCardInDeckInTriggerZone:
            return ObjectEventForm{GameEventType::InsertCardInDeckInTriggerZone, true};
        case Type::KillUnitsWithQuestObjectIdInstantly:
            return ObjectEventForm{GameEventType::KillUnitsWithQuestObjectIdInstantly, true};
        case Type::InsertCardInDeckWithObjectId:
            return ObjectEventForm{GameEventType::InsertCardInDeckWithObjectId, true};
        default:
            return std::nullopt;
    }
}

// The result points into the level's own zones, so writing through it changes the level. With
// duplicate ids the first zone wins; null means no zone has the id.
TriggerZoneData* FindZone(LevelData& level, std::int32_t questObjectId) {
    for (TriggerZoneData& zone : level.GetTriggerZones()) {
        if (zone.questObjectId == questObjectId) {
            return &zone;
        }
    }
    return nullptr;
}

// A function-local static is built on first use, so a source can be installed even during static
// initialization. It starts as an empty function, which the script check must test before calling.
QuestEffect::QuestObjectsSource& QuestObjects() {
    static QuestEffect::QuestObjectsSource source;
    return source;
}

}  // namespace

std::string_view EnumName(QuestEffect::Type v) {
    const auto n = static_cast<std::int32_t>(v);
    // The bounds test keeps a number cast to Type from reading outside the array: 35 gives
    // "HideTutorial", while 36 and -1 give an empty name.
    return n >= 0 && n <= QuestEffect::TYPE_LAST ? TYPE_NAMES[static_cast<std::size_t>(n)]
                                                 : std::string_view{};
}

QuestEffect::QuestObjectsSource QuestEffect::SetQuestObjectsSource(QuestObjectsSource source) {
    // After the swap the parameter holds the former source, so the caller can keep it and install
    // it again later. Passing an empty function uninstalls the current one.
    std::swap(QuestObjects(), source);
    return source;
}

void QuestEffect::SetType(Type type) {
    // Keeps values already set when the type does not change. A new effect is already None, so
    // constructing one with None stops here with an empty map.
    if (type == _type) {
        return;
    }
    parameters.clear();
    const ParameterDefaults defaults = DefaultsOf(type);
    parameters.reserve(defaults.size());
    for (const auto& [key, number] : defaults) {
        // The alternative stored here is the one Get and GetText later insist on. For GameMessage,
        // key 1 becomes the integer 0 and key 4 an empty text.
        parameters[key] = IsStringKey(key) ? Value(std::string()) : Value(number);
    }
    _type = type;
}

// This set differs from ObjectEventOf: the two InsertCardInDeck types are missing, while the level
// restart and the tutorial types are added. A new event type needs a decision in both places.
bool QuestEffect::IsSupportDelay() const {
    switch (_type) {
        case Type::ActivateQuestObject:
        case Type::SpawnUnits:
        case Type::DeactivateQuestObject:
        case Type::KillUnitsInTriggerZone:
        case Type::KillUnitsWithQuestObjectId:
        case Type::KillUnitsInTriggerZoneNoRevive:
        case Type::KillUnitsInTriggerZoneInstantly:
        case Type::KillUnitsWithQuestObjectIdNoRevive:
        case Type::DamageUnitsWithQuestObjectId:
        case Type::DamageUnitsInTriggerZone:
        case Type::KillUnitsWithQuestObjectIdInstantly:
        case Type::TestRestartLevel:
        case Type::ShowTutorial:
        case Type::HideTutorial:
            return true;
        default:
            return false;
    }
}

// Other types ignore the call without an error, so the type has to be set before the delay.
void QuestEffect::SetDelay(float delay) {
    if (IsSupportDelay()) {
        delay_ = delay;
    }
}

std::int32_t QuestEffect::Get(std::int32_t key) const {
    const Value& value = parameters.at(key);
    // Nothing is converted: a text that happens to hold digits throws just like any other text.
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return *number;
    }
    throw std::runtime_error("Specified cast is not valid.");
}

// The reference points into the parameter map, so it must not be kept across a SetType or a Set of
// the same key.
const std::string& QuestEffect::GetText(std::int32_t key) const {
    const Value& value = parameters.at(key);
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    throw std::runtime_error("Specified cast is not valid.");
}

void QuestEffect::Apply(LevelData* level) const {
    if (level == nullptr) {
        Log::Error("QuestEffect: Level not provided");
        return;
    }
    // The delay is tested again here because SetType leaves delay_ alone: a delay set under an
    // earlier type must not reach the event of a type that takes none.
    const auto send = [this, level](std::shared_ptr<GameEvent> e) {
        if (IsSupportDelay()) {
            e->SetDelay(delay_);
        }
        level->SendGameEvent(e);
    };
    // May be null. The branches that need the manager then do nothing, while level edits and
    // events still go ahead.
    QuestEventManager* manager = QuestEventManager::Of(level);
    if (const std::optional<ObjectEventForm> form = ObjectEventOf(_type)) {
        // For object 12 and value 3, KillUnitsInTriggerZone sends 12, 3, -1. SpawnUnits for the
        // same object sends 12, -1, -1.
        send(std::make_shared<GameQuestObjectEvent>(form->id, Get(KEY_QUEST_OBJECT_ID),
                                                    form->withValue ? Get(KEY_VALUE) : -1, -1));
        return;
    }
    switch (_type) {
        case Type::WinMission:
            if (manager != nullptr) {
                manager->WonMission(Get(KEY_VALUE));
            }
            break;
        case Type::LoseMission:
            if (manager != nullptr) {
                manager->LostMission();
            }
            break;
        case Type::ActivateQuestEvent:
        case Type::DeactivateQuestEvent:
            if (manager != nullptr) {
                // One call serves both types: the second argument is true only for
                // ActivateQuestEvent.
                manager->SetEventActive(Get(KEY_EVENT_ID), _type == Type::ActivateQuestEvent);
            }
            break;
        case Type::GameMessage:
            send(
                std::make_shared<GameEvents::GameMessageEvent>(Get(KEY_CHARACTER_ID), GetText(KEY_STR_TEXT)));
            break;
        case Type::AggressiveBehavior: {
            const std::vector<SpawnerData>& spawners = level->GetSpawners();
            // The loop counts because the creep group is derived from the spawner's position in
            // the list, not from its quest object id. Only the first match is used; the inner
            // break leaves the loop, not the switch.
            for (std::size_t n = 0; n < spawners.size(); ++n) {
                if (spawners[n].questObjectId == Get(KEY_QUEST_OBJECT_ID)) {
                    level->AddAggredGroup(SpawnUtils::GetCreepGroup(static_cast<std::int32_t>(n)));
                    break;
                }
            }
            break;
        }
        case Type::AddToGlobalParameter:
        case Type::AddToGlobalParameterByMod:
            // The parameter is not changed here: its index and the amount travel in the event.
            send(std::make_shared<GameEvents::GameQuestGlobalParameterEvent>(
                GameEventType::ChangeQuestGlobalParam, Get(KEY_GLOBAL_PARAMETER_INDEX), Get(KEY_VALUE)));
            break;
        case Type::MakeTriggerZoneImpassable:
            // An unknown zone id leaves the level unchanged and reports nothing; the script check
            // is where it is caught.
            if (TriggerZoneData* zone = FindZone(*level, Get(KEY_QUEST_OBJECT_ID))) {
                for (CellData* cell : zone->cells) {
                    cell->SetAlwaysBusy(true);
                    cell->SetBusy(true);
                    // KEY_VALUE is cast to CoverType without a range test, so the script has to
                    // hold a valid number. Any nonzero KEY_HP allows jumping over the cell.
                    cell->SetCoverType(static_cast<CoverType>(Get(KEY_VALUE)));
                    cell->SetCanJumpOver(Get(KEY_HP) != 0);
                }
            }
            break;
        case Type::MakeTriggerZonePassable:
            if (TriggerZoneData* zone = FindZone(*level, Get(KEY_QUEST_OBJECT_ID))) {
                for (CellData* cell : zone->cells) {
                    cell->SetAlwaysBusy(false);
                    // Recomputed from the occupant rather than cleared, so a cell with a unit
                    // standing on it stays busy and is not offered as free.
                    cell->SetBusy(cell->GetOccupant() != nullptr);
                    // Fixed values are written, not the earlier ones: after this the zone's cells
                    // have no cover and can be jumped over, whatever they had before.
                    cell->SetCoverType(CoverType::None);
                    cell->SetCanJumpOver(true);
                }
            }
            break;
        case Type::SetUnitStatsWithQuestObjectId:
            // Every unit with the id is changed, unlike the spawner search above, which stops at
            // its first match. The arguments go by position, with KEY_VALUE fifth, between rage
            // and creep group.
            for (ServerUnit* unit : level->GetUnits()) {
                if (unit->questObjectId == Get(KEY_QUEST_OBJECT_ID)) {
                    unit->SetStats(Get(KEY_HP), Get(KEY_EFFORT), Get(KEY_DEFENCE), Get(KEY_RAGE),
                                   Get(KEY_VALUE), Get(KEY_CREEP_GROUP), Get(KEY_VISIBILITY_RANGE),
                                   Get(KEY_DEATH_CARD_ID));
                }
            }
            break;
        case Type::PopupMessage:
            send(std::make_shared<GameEvents::GamePopupMessageEvent>(GetText(KEY_STR_TEXT)));
            break;
        case Type::PopupWaveCounter:
            send(std::make_shared<GameEvents::GameCurrentWaveMessageEvent>(Get(KEY_VALUE) != 0));
            break;
        case Type::ChangeRatingById:
            send(std::make_shared<GameEvents::GameChangeRatingEvent>(GameEventType::ChangeAccountRating,
                                                                     Get(KEY_EVENT_ID), Get(KEY_VALUE)));
            break;
        case Type::ClientLog:
            send(std::make_shared<GameEvents::GameLogEvent>(Get(KEY_EVENT_ID), Get(KEY_VALUE)));
            break;
        case Type::EquipCardWithObjectId:
            send(std::make_shared<GameQuestObjectEvent>(GameEventType::EquipCardWithObjectId,
                                                        Get(KEY_QUEST_OBJECT_ID), Get(KEY_VALUE),
                                                        Get(KEY_EQUIPMENT_SLOT_ID)));
            break;
        case Type::TestRestartLevel:
            send(std::make_shared<GameEvents::GameRestartLevelEvent>(GameEventType::RestartLevel));
            break;
        case Type::ShowTutorial:
        case Type::HideTutorial:
            // Both types share one event class; its first argument is true to show and false to
            // hide.
            send(std::make_shared<GameEvents::GameTutorialEvent>(_type == Type::ShowTutorial,
                                                                 Get(KEY_EVENT_ID), Get(KEY_QUEST_OBJECT_ID),
                                                                 Get(KEY_VALUE), Get(KEY_HP)));
            break;
        default:
            break;  // Reward, SetMovesGlobalParameter, AddSkulls, None: nothing to do here
    }
}

void QuestEffect::ApplyAfterLoading(LevelData* level) const {
    // Only the effects that write cell state are repeated; others would send their events or end
    // the mission a second time. Repeating is harmless because fixed values are written, but if
    // both types touched a zone, the later call decides, so the original order matters.
    if (_type == Type::MakeTriggerZoneImpassable || _type == Type::MakeTriggerZonePassable) {
        Apply(level);
    }
}

// Meant for Reward effects: no other type has the reward id among its defaults, so GetRewardId
// would throw std::out_of_range.
GameData::RewardLines QuestEffect::GetRewards() const {
    return GameData::RewardsDB::GetRewards(GetRewardId());
}

void QuestEffect::ChechForPossibleErrors() const {
    ChechForPossibleErrors(QuestEventManager::Of(_owner != nullptr ? _owner->GetLevel() : nullptr));
}

void QuestEffect::ChechForPossibleErrors(const QuestEventManager* manager) const {
    LevelData* level = _owner != nullptr ? _owner->GetLevel() : nullptr;
    // The level is needed even when a manager is passed in, since spawners and zones come from it.
    // Past this test _owner is also known to be set, which the prefix below relies on.
    if (level == nullptr) {
        throw std::runtime_error("Level data is null");
    }
    const std::string prefix =
        "QuestEvent name: " + _owner->name + " effect: " + std::string(EnumName(_type)) + " ";
    // Never returns normally, so the code after a call may assume the tested condition holds.
    const auto fail = [&prefix](const std::string& rest) { throw std::runtime_error(prefix + rest); };
    const auto requireIndex = [this, &fail](std::int32_t key, std::size_t count, const std::string& missing) {
        const std::int32_t index = Get(key);
        // Valid indexes run from 0 to count - 1: with three events 2 passes, while 3 and -1 throw.
        if (index < 0 || static_cast<std::size_t>(index) >= count) {
            fail(missing + std::to_string(index));
        }
    };
    switch (_type) {
        case Type::ActivateQuestEvent:
        case Type::DeactivateQuestEvent:
            // Without a manager the count is 0, so every index is refused.
            requireIndex(KEY_EVENT_ID, manager != nullptr ? manager->GetEvents().size() : 0,
                         ": missing quest event with id: ");
            break;
        case Type::ActivateQuestObject:
        case Type::DeactivateQuestObject: {
            const std::int32_t id = Get(KEY_QUEST_OBJECT_ID);
            if (id == 0) {
                fail(": missing questObjectId: 0");
            }
            // Both an uninstalled source and a source that answers with nothing skip the lookup
            // below. An empty list is a real answer and makes every id fail.
            const std::optional<std::vector<std::int32_t>> ids =
                QuestObjects() ? QuestObjects()() : std::optional<std::vector<std::int32_t>>{};
            if (ids && std::find(ids->begin(), ids->end(), id) == ids->end()) {
                fail(": missing questObject with id: " + std::to_string(id));
            }
            break;
        }
        case Type::Reward: {
            const std::string& rewardId = GetRewardId();
            if (rewardId.empty()) {
                fail(": rewardId is null or empty");
            }
            try {
                // A trial lookup whose result is thrown away: only the exception matters, and it
                // is rethrown with the event and effect names in front.
                static_cast<void>(GetRewards());
            } catch (const std::exception& e) {
                fail(": can't find reward with id: " + rewardId + " exception: " + e.what());
            }
            break;
        }
        case Type::SpawnUnits: {
            const std::int32_t id = Get(KEY_QUEST_OBJECT_ID);
            bool found = false;
            for (const SpawnerData& spawner : level->GetSpawners()) {
                found = found || spawner.questObjectId == id;
            }
            // 0 is refused even if some spawner carries it, since 0 is the default of an id never
            // set.
            if (id == 0 || !found) {
                fail(": missing spawner with id: " + std::to_string(id));
            }
            break;
        }
        case Type::AddToGlobalParameter:
        case Type::AddToGlobalParameterByMod:
            requireIndex(KEY_GLOBAL_PARAMETER_INDEX,
                         manager != nullptr ? manager->GetGlobalParameters().size() : 0,
                         ": missing global parameter id: ");
            break;
        case Type::KillUnitsInTriggerZone:
        case Type::MakeTriggerZoneImpassable:
        case Type::KillUnitsInTriggerZoneNoRevive:
        case Type::MakeTriggerZonePassable:
        case Type::KillUnitsInTriggerZoneInstantly:
        case Type::DamageUnitsInTriggerZone: {
            const std::int32_t id = Get(KEY_QUEST_OBJECT_ID);
            // 0 is tested separately because FindZone would accept it if a zone had that id.
            if (id == 0 || FindZone(*level, id) == nullptr) {
                fail(": missing triggerZone with id: " + std::to_string(id));
            }
            break;
        }
        default:
            break;
    }
}

std::unique_ptr<QuestEffect> QuestEffect::TemplateClone() const {
    auto copy = std::make_unique<QuestEffect>(_type);
    copy->delay_ = delay_;
    // The constructor has already filled in the defaults; copying over them also brings along keys
    // set beyond those defaults. The owner is not copied, so the clone needs SetOwner before its
    // script check can pass.
    for (const auto& [key, value] : parameters) {
        copy->parameters[key] = value;
    }
    // An event index belongs to the script it was taken from. A clone of an effect that activates
    // event 4 holds -1, which the script check refuses until a new index is set. The contains test
    // matters because operator[] would add the key to types without it.
    if (copy->parameters.contains(KEY_EVENT_ID)) {
        copy->parameters[KEY_EVENT_ID] = -1;
    }
    return copy;
}

}  // namespace BrasskeepServer::QuestEvents
