#pragma once
// QuestCondition: one test of a quest event. Its complete flag follows the level events its quest
// event passes on (and, for some types, the event's activation); its parameters, flag and counters
// are stored in the quest events file, so they survive saved games.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/serializer/ordered_map.h"
#include "rules/gameevents/game_event.h"

namespace BrasskeepServer {
class LevelData;
class ServerUnit;
}  // namespace BrasskeepServer

namespace BrasskeepServer::QuestEvents {

class QuestEvent;
class QuestEventManager;
struct QuestEventsFile;

class QuestCondition {
  public:
    enum class Type : std::int32_t {
        None = 0,
        KillUnit = 1,
        MissionStart = 2,
        EnterTriggerZone = 3,
        KillUnitWithQuestObjectId = 4,
        WonMission = 5,
        NewTurn = 6,
        GlobalParameterCheck = 7,
        UnitsInTriggerZone = 8,
        UnitsOnLevelMoreOrEqual = 9,
        UnitsOnLevelLessOrEqual = 10,
        UnitHealthPercentLessOrEqual = 11,
        ChallengeComplete = 12,
        UnitUseCard = 13,
        IsMainPlayerSpawner = 14,
        GlobalParametersCompare = 15,
    };
    static constexpr int TYPE_LAST = 15;

    enum class CheckType : std::int32_t { GreaterEqual = 0, Equal = 1, Less = 2 };
    enum class CheckUnitType : std::int32_t { UnitType = 0, QuestObjectId = 1, MainHero = 2, None = 3 };

    static constexpr std::int32_t KEY_UNIT = 0;
    static constexpr std::int32_t KEY_COUNT = 1;
    static constexpr std::int32_t KEY_CURRENT_COUNT = 2;
    static constexpr std::int32_t KEY_QUEST_OBJECT_ID = 3;
    static constexpr std::int32_t KEY_TURN_DELAY = 4;
    static constexpr std::int32_t KEY_CHECK_TYPE = 5;
    static constexpr std::int32_t KEY_GLOBAL_PARAMETER_INDEX = 7;
    static constexpr std::int32_t KEY_VALUE = 8;
    static constexpr std::int32_t KEY_TEAM = 9;

    QuestCondition() = default;
    explicit QuestCondition(Type type) { SetType(type); }
    virtual ~QuestCondition() = default;
    QuestCondition(const QuestCondition&) = delete;
    QuestCondition& operator=(const QuestCondition&) = delete;

    Type GetType() const { return _type; }
    // A new type replaces the parameters with that type's defaults; the same type changes nothing.
    void SetType(Type type);
    void SetOwner(QuestEvent* owner) { _owner = owner; }
    QuestEvent* GetOwner() const { return _owner; }

    void OnActivate();
    // Whether the event concerned the condition; updates the complete flag.
    bool OnGameEvent(const GameEvents::GameEvent& e) {
        // Every event is offered to every condition and most kinds leave it as it is: the answer
        // of such a kind is known without the evaluation.
        if ((_kindsRead & KindBit(e.id)) == 0) {
            return _isComplete && _idleAnswersComplete;
        }
        return Evaluate(e);
    }
    bool IsComplete() const { return _isComplete; }
    void OnChecked() {
        if (_type == Type::NewTurn) {
            _isComplete = false;
        }
    }
    void Reset();

    void SetTextId(std::string textId) { _textId = std::move(textId); }
    const std::string& GetTextId() const { return _textId; }
    bool IsEventCondition() const { return _type == Type::NewTurn; }
    bool NeedRecheckOnAnyEvent() const;

    static bool CompareParameters(CheckType checkType, std::int32_t p0, std::int32_t p1);
    // The script check; throws std::runtime_error with the first problem.
    void ChechForPossibleErrors() const;
    virtual std::string ToString() const;
    std::unique_ptr<QuestCondition> TemplateClone() const;

    // A key the parameters lack throws std::out_of_range.
    std::int32_t Get(std::int32_t key) const { return parameters.at(key); }
    void Set(std::int32_t key, std::int32_t value) { parameters[key] = value; }

    OrderedMap<std::int32_t, std::int32_t> parameters;

  private:
    friend struct QuestEventsFile;

    // The bit of an event kind in a set of kinds; a value outside them is in every set.
    static constexpr std::uint64_t KindBit(GameEvents::GameEventType id) {
        const auto v = static_cast<std::int32_t>(id);
        return v >= -1 && v <= 62 ? std::uint64_t{1} << (v + 1) : ~std::uint64_t{0};
    }
    // The kinds Evaluate may act on or answer true for, beyond the idle answer.
    static std::uint64_t KindsRead(Type type);

    // OnGameEvent for a kind in _kindsRead (or any kind: the answer is the same).
    bool Evaluate(const GameEvents::GameEvent& e);
    LevelData* Level() const;
    QuestEventManager* Manager() const;
    std::int32_t GlobalParameter(std::int32_t index) const;
    std::int32_t GetUnitsCount(std::int32_t team, CheckUnitType checkType,
                               const std::vector<ServerUnit*>& units) const;
    bool IsPlayerUnitForZone(const ServerUnit* unit) const;
    bool EvaluateUnitsInZone(const GameEvents::GameEvent& e);
    void CountUnitsInZone(LevelData& level, std::int32_t zoneId);
    bool EvaluateKill(const GameEvents::GameEvent& e, bool byQuestObjectId);
    bool EvaluateUnitsOnLevel(const GameEvents::GameEvent& e, bool moreOrEqual);

    bool _isComplete = false;
    Type _type = Type::None;
    // Both follow _type (SetType): for a kind outside _kindsRead, OnGameEvent changes nothing and
    // answers true only when complete and _idleAnswersComplete.
    std::uint64_t _kindsRead = 0;
    bool _idleAnswersComplete = false;
    std::string _textId;
    QuestEvent* _owner = nullptr;
};

// The value's name; empty outside the enumeration.
std::string_view EnumName(QuestCondition::Type v);

}  // namespace BrasskeepServer::QuestEvents
