#pragma once
// QuestEffect: one action of a quest event, carried out when the event fires. A few act on the
// level at once (cells of a zone, unit statistics, aggro, the script's own flags); the others send
// a game event on the level's bus, where the battle driver does the rules part and the client the
// presentation part. Values under keys 4 and 5 are texts, all others int32.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer {
class LevelData;
}  // namespace BrasskeepServer

namespace BrasskeepServer::QuestEvents {

class QuestEvent;
class QuestEventManager;
struct QuestEventsFile;

class QuestEffect {
  public:
    enum class Type : std::int32_t {
        None = 0,
        WinMission = 1,
        LoseMission = 2,
        ActivateQuestEvent = 3,
        DeactivateQuestEvent = 4,
        GameMessage = 5,
        ActivateQuestObject = 6,
        Reward = 7,
        SpawnUnits = 8,
        AggressiveBehavior = 9,
        AddToGlobalParameter = 10,
        DeactivateQuestObject = 11,
        KillUnitsInTriggerZone = 12,
        KillUnitsWithQuestObjectId = 13,
        MakeTriggerZoneImpassable = 14,
        KillUnitsInTriggerZoneNoRevive = 15,
        MakeTriggerZonePassable = 16,
        KillUnitsInTriggerZoneInstantly = 17,
        KillUnitsWithQuestObjectIdNoRevive = 18,
        DamageUnitsWithQuestObjectId = 19,
        SetUnitStatsWithQuestObjectId = 20,
        DamageUnitsInTriggerZone = 21,
        PopupMessage = 22,
        PopupWaveCounter = 23,
        InsertCardInDeckInTriggerZone = 24,
        KillUnitsWithQuestObjectIdInstantly = 25,
        InsertCardInDeckWithObjectId = 26,
        ChangeRatingById = 27,
        AddToGlobalParameterByMod = 28,
        SetMovesGlobalParameter = 29,
        ClientLog = 30,
        AddSkulls = 31,
        EquipCardWithObjectId = 32,
        TestRestartLevel = 33,
        ShowTutorial = 34,
        HideTutorial = 35,
    };
    static constexpr int TYPE_LAST = 35;

    static constexpr std::int32_t KEY_EVENT_ID = 0;
    static constexpr std::int32_t KEY_CHARACTER_ID = 1;
    static constexpr std::int32_t KEY_QUEST_OBJECT_ID = 2;
    static constexpr std::int32_t KEY_STR_TEXT = 4;
    static constexpr std::int32_t KEY_STR_REWARD_ID = 5;
    static constexpr std::int32_t KEY_CREEP_GROUP = 6;
    static constexpr std::int32_t KEY_GLOBAL_PARAMETER_INDEX = 7;
    static constexpr std::int32_t KEY_VALUE = 8;
    static constexpr std::int32_t KEY_HP = 9;
    static constexpr std::int32_t KEY_EFFORT = 10;
    static constexpr std::int32_t KEY_DEFENCE = 11;
    static constexpr std::int32_t KEY_RAGE = 12;
    static constexpr std::int32_t KEY_VISIBILITY_RANGE = 13;
    static constexpr std::int32_t KEY_DEATH_CARD_ID = 14;
    static constexpr std::int32_t KEY_PLAYER_RATING_ID = -1;
    static constexpr std::int32_t KEY_EQUIPMENT_SLOT_ID = -1;

    using Value = std::variant<std::int32_t, std::string>;
    // The ids of the client scene's quest objects, or none outside a battle scene; the script check
    // of ActivateQuestObject / DeactivateQuestObject asks it. Installed by the client.
    using QuestObjectsSource = std::function<std::optional<std::vector<std::int32_t>>()>;
    static QuestObjectsSource SetQuestObjectsSource(QuestObjectsSource source);

    QuestEffect() = default;
    explicit QuestEffect(Type type) { SetType(type); }
    QuestEffect(const QuestEffect&) = delete;
    QuestEffect& operator=(const QuestEffect&) = delete;

    Type GetType() const { return _type; }
    // A new type replaces the parameters with that type's defaults.
    void SetType(Type type);
    float GetDelay() const { return delay_; }
    // Only types that support a delay take one.
    void SetDelay(float delay);
    bool IsSupportDelay() const;
    static bool IsStringKey(std::int32_t key) { return key == KEY_STR_TEXT || key == KEY_STR_REWARD_ID; }
    static bool IsValidKey(std::int32_t key) { return key >= -1 && key <= 14 && key != 3; }
    void SetOwner(QuestEvent* owner) { _owner = owner; }
    QuestEvent* GetOwner() const { return _owner; }

    // Null level: logs "QuestEffect: Level not provided" and does nothing.
    void Apply(LevelData* level) const;
    void ApplyAfterLoading(LevelData* level) const;
    bool IsReward() const { return _type == Type::Reward; }
    const std::string& GetRewardId() const { return GetText(KEY_STR_REWARD_ID); }
    GameData::RewardLines GetRewards() const;
    // The script check; throws std::runtime_error with the problem. Event and parameter indexes are
    // looked up in `manager`: the level's own without one, or a script read aside before the level
    // takes it. Scene quest objects are checked only where a scene answers (the quest objects
    // source): outside the client's battle scene nothing tells which exist.
    void ChechForPossibleErrors() const;
    void ChechForPossibleErrors(const QuestEventManager* manager) const;
    std::unique_ptr<QuestEffect> TemplateClone() const;

    // A missing key throws std::out_of_range; a value of the other kind std::runtime_error.
    std::int32_t Get(std::int32_t key) const;
    const std::string& GetText(std::int32_t key) const;
    void Set(std::int32_t key, Value value) { parameters[key] = std::move(value); }

    OrderedMap<std::int32_t, Value> parameters;

  private:
    friend struct QuestEventsFile;

    float delay_ = 0.0f;
    Type _type = Type::None;
    QuestEvent* _owner = nullptr;
};

// The value's name; empty outside the enumeration.
std::string_view EnumName(QuestEffect::Type v);

}  // namespace BrasskeepServer::QuestEvents
