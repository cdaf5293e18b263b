#pragma once
// GameEvent: one message of the level's event bus and the classes that carry more than an id.
// Design note.
//
// - Events travel as shared_ptr<const GameEvent>: the sender builds one, the bus hands the same
//   object to every listener, and a listener that queues an event keeps its own pointer. Events are
//   not changed once sent.
// - Units are held by plain pointer: the level keeps every unit it created until the level goes
//   (see LevelData), so an event still being delivered or queued by a listener that lives no longer
//   than the level never points at a freed unit. Cards and card actions are shared records.
// - A listener tells the kinds apart by `id`, then reads the class with As<T>().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/campaign/reward_item_data.h"
#include "rules/gameevents/game_event_type.h"

namespace BrasskeepServer {

class ServerUnit;

namespace Actions {
class Action;
}  // namespace Actions

namespace GameEvents {

class GameEvent {
  public:
    explicit GameEvent(GameEventType eventId) : id(eventId) {}
    virtual ~GameEvent() = default;

    // Display delay in seconds; the rules ignore it.
    float GetDelay() const { return _delay; }
    void SetDelay(float delay) { _delay = delay; }

    // This event as the given class, or null when it is another.
    template <class T>
    const T* As() const {
        return dynamic_cast<const T*>(this);
    }

    GameEventType id;

  private:
    float _delay = 0.0f;
};

class GameEventWithValue : public GameEvent {
  public:
    GameEventWithValue(GameEventType eventId, std::int32_t eventValue)
        : GameEvent(eventId), value(eventValue) {}
    std::int32_t value;
};

class GameUnitEvent : public GameEvent {
  public:
    GameUnitEvent(GameEventType eventId, ServerUnit* eventUnit) : GameEvent(eventId), unit(eventUnit) {}
    ServerUnit* unit;
};

class GameUnitEventWithValue : public GameUnitEvent {
  public:
    GameUnitEventWithValue(GameEventType eventId, ServerUnit* eventUnit, std::int32_t eventValue)
        : GameUnitEvent(eventId, eventUnit), value(eventValue) {}
    std::int32_t value;
};

class GameUnitDiedEvent : public GameUnitEvent {
  public:
    GameUnitDiedEvent(GameEventType eventId, ServerUnit* eventUnit, ServerUnit* eventKiller,
                      std::shared_ptr<const GameData::CardData> eventWeaponCard)
        : GameUnitEvent(eventId, eventUnit), killer(eventKiller), weaponCard(std::move(eventWeaponCard)) {}
    ServerUnit* killer;                                    // may be null
    std::shared_ptr<const GameData::CardData> weaponCard;  // may be null
};

class GameUnitUseCardEvent : public GameUnitEvent {
  public:
    GameUnitUseCardEvent(GameEventType eventId, ServerUnit* eventUnit, std::int32_t eventCardId,
                         std::int32_t eventAction)
        : GameUnitEvent(eventId, eventUnit), cardId(eventCardId), action(eventAction) {}
    std::int32_t cardId;
    std::int32_t action;  // the action code of the card use
};

// -1 where an event of that id has no such value.
class GameQuestObjectEvent : public GameEvent {
  public:
    GameQuestObjectEvent(GameEventType eventId, std::int32_t eventQuestObjectId, std::int32_t eventValue,
                         std::int32_t eventSecondValue)
        : GameEvent(eventId),
          questObjectId(eventQuestObjectId),
          value(eventValue),
          secondValue(eventSecondValue) {}
    std::int32_t questObjectId;
    std::int32_t value;
    std::int32_t secondValue;
};

class GameEnterTriggerZoneEvent : public GameQuestObjectEvent {
  public:
    GameEnterTriggerZoneEvent(GameEventType eventId, std::int32_t eventQuestObjectId, ServerUnit* eventUnit)
        : GameQuestObjectEvent(eventId, eventQuestObjectId, -1, -1), unit(eventUnit) {}
    ServerUnit* unit;
};

class GameTurnEvent : public GameEvent {
  public:
    GameTurnEvent(GameEventType eventId, std::int32_t turn) : GameEvent(eventId), currentTurn(turn) {}
    std::int32_t currentTurn;
};

class GameQuestGlobalParameterEvent : public GameEvent {
  public:
    GameQuestGlobalParameterEvent(GameEventType eventId, std::int32_t eventParamIndex, std::int32_t eventVal)
        : GameEvent(eventId), paramIndex(eventParamIndex), val(eventVal) {}
    std::int32_t paramIndex;
    std::int32_t val;
};

using RewardsList = std::optional<std::vector<GameData::RewardItemData>>;

// Collected reward: challengeId -1; completed challenge: rewardId -1 and no list.
class GameRewardEvent : public GameEvent {
  public:
    GameRewardEvent(GameEventType eventId, std::int32_t eventRewardId, std::int32_t eventChallengeId,
                    RewardsList eventRewardsList)
        : GameEvent(eventId),
          challengeId(eventChallengeId),
          rewardId(eventRewardId),
          rewardsList(std::move(eventRewardsList)) {}
    std::int32_t challengeId;
    std::int32_t rewardId;
    RewardsList rewardsList;
};

class GameRewardMessageEvent : public GameEvent {
  public:
    GameRewardMessageEvent(std::int32_t eventRewardId, std::int32_t eventChallengeId,
                           RewardsList eventRewardsList)
        : GameEvent(GameEventType::GameRewardMessage),
          challengeId(eventChallengeId),
          rewardId(eventRewardId),
          rewardsList(std::move(eventRewardsList)) {}
    std::int32_t challengeId;
    std::int32_t rewardId;
    RewardsList rewardsList;
};

class GameChangeRatingEvent : public GameEvent {
  public:
    GameChangeRatingEvent(GameEventType eventId, std::int32_t eventRatingId, std::int32_t eventValue)
        : GameEvent(eventId), ratingId(eventRatingId), value(eventValue) {}
    std::int32_t ratingId;
    std::int32_t value;  // the change
};

class GameCreepGroupEvent : public GameEvent {
  public:
    GameCreepGroupEvent(GameEventType eventId, std::int32_t eventCreepGroup)
        : GameEvent(eventId), creepGroup(eventCreepGroup) {}
    std::int32_t creepGroup;
};

class GameCurrentWaveMessageEvent : public GameEvent {
  public:
    explicit GameCurrentWaveMessageEvent(bool isFinalWave)
        : GameEvent(GameEventType::GameCurrentWaveMessage), finalWave(isFinalWave) {}
    bool finalWave;
};

class GameLogEvent : public GameEvent {
  public:
    GameLogEvent(std::int32_t eventLogType, std::int32_t eventParameter)
        : GameEvent(GameEventType::GameLog), logType(eventLogType), parameter(eventParameter) {}
    std::int32_t logType;
    std::int32_t parameter;
};

class GameMessageEvent : public GameEvent {
  public:
    GameMessageEvent(std::int32_t eventCharacterId, std::string eventText)
        : GameEvent(GameEventType::GameMessage), characterId(eventCharacterId), text(std::move(eventText)) {}
    std::int32_t characterId;
    std::string text;
};

class GamePopupMessageEvent : public GameEvent {
  public:
    explicit GamePopupMessageEvent(std::string eventText)
        : GameEvent(GameEventType::GamePopupMessage), text(std::move(eventText)) {}
    std::string text;
};

// The battle driver fills the fields before it sends the event.
class GameMissionEndedEvent : public GameEvent {
  public:
    GameMissionEndedEvent() : GameEvent(GameEventType::MissionEnded) {}
    std::int32_t winnerTeam = 0;
};

class GameRestartLevelEvent : public GameEvent {
  public:
    explicit GameRestartLevelEvent(GameEventType eventId) : GameEvent(eventId) {}
};

class GameTutorialEvent : public GameEvent {
  public:
    GameTutorialEvent(bool eventShow, std::int32_t eventTutorialType, std::int32_t eventUnitId,
                      std::int32_t eventCellI, std::int32_t eventCellJ)
        : GameEvent(GameEventType::ShowTutorial),
          show(eventShow),
          tutorialType(eventTutorialType),
          unitId(eventUnitId),
          cellI(eventCellI),
          cellJ(eventCellJ) {}
    bool show;
    std::int32_t tutorialType;
    std::int32_t unitId;
    std::int32_t cellI;
    std::int32_t cellJ;
};

class GameUnitSpawnEvent : public GameEvent {
  public:
    explicit GameUnitSpawnEvent(std::int32_t eventUnitId)
        : GameEvent(GameEventType::SpawnedUnit), unitId(eventUnitId) {}
    std::int32_t unitId;
};

class PlayActionEffectOnUnitEvent : public GameEvent {
  public:
    PlayActionEffectOnUnitEvent(ServerUnit* eventUnit, std::shared_ptr<const Actions::Action> eventAction)
        : GameEvent(GameEventType::PlayActionEffectOnUnit), unit(eventUnit), action(std::move(eventAction)) {}
    ServerUnit* unit;
    std::shared_ptr<const Actions::Action> action;
};

}  // namespace GameEvents
}  // namespace BrasskeepServer
