#pragma once
// QuestEvent: one rule of a level's quest script: conditions that must all hold at once and
// effects carried out, in order, the moment they do. It owns its conditions and effects; they
// look back at it. An event can be inactive, armed or complete; an infinite one re-arms after it
// fires.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quests/quest_condition.h"
#include "quests/quest_effect.h"
#include "rules/gameevents/game_event.h"

namespace BrasskeepServer {
class LevelData;
}  // namespace BrasskeepServer

namespace BrasskeepServer::QuestEvents {

class QuestEvent {
  public:
    // Arms itself at once (SetActive(true)); level is null only for a template copy.
    QuestEvent(std::string eventName, std::int32_t id, LevelData* level);
    QuestEvent(const QuestEvent&) = delete;
    QuestEvent& operator=(const QuestEvent&) = delete;

    // True when a condition reported a change or the event fired. Inline: the dispatch offers
    // every level event to every quest event.
    bool OnGameEvent(const GameEvents::GameEvent& e) {
        if (!IsListening()) {
            return false;
        }
        bool changed = false;
        bool all = true;
        for (const auto& condition : _conditions) {
            changed |= condition->OnGameEvent(e);
            all &= condition->IsComplete();
            condition->OnChecked();
        }
        _isComplete = all;
        if (!all) {
            return changed;
        }
        Fire();
        return true;
    }
    // OnGameEvent does nothing, and answers false, unless it listens. In line with it: the
    // dispatch offers every event to every quest event.
    bool IsListening() const { return !_isComplete && _isActive; }
    void SetActive(bool value);
    bool IsActive() const { return _isActive; }
    void Reactivate();

    // Null is ignored.
    void AddCondition(std::unique_ptr<QuestCondition> condition);
    void AddEffect(std::unique_ptr<QuestEffect> effect);
    void RemoveCondition(std::size_t index);
    void RemoveEffect(std::size_t index);

    std::int32_t GetId() const { return _id; }
    std::int32_t GetActivationTurn() const { return _activationTurn; }
    LevelData* GetLevel() const { return _level; }
    bool IsChallenge() const { return challengeId > 0; }
    bool IsReusable() const { return isReusable; }
    bool IsComplete() const { return _isComplete; }
    const std::string& GetTextId() const { return _textId; }
    void SetTextId(std::string textId) { _textId = std::move(textId); }
    const std::vector<std::unique_ptr<QuestCondition>>& GetConditions() const { return _conditions; }
    const std::vector<std::unique_ptr<QuestEffect>>& GetEffects() const { return _effects; }
    bool IsVictoryQuest() const;
    // The unresolved reward lines of its Reward effects; none when it has no line.
    std::optional<GameData::RewardLines> GetRewards() const;
    bool HasRewardCards() const { return GetRewardCardsNum() > 0; }
    std::int32_t GetRewardCardsNum() const;

    std::unique_ptr<QuestEvent> TemplateClone() const;

    std::string name;
    bool isShowAsObjective = false;
    std::int32_t challengeId = 0;
    bool isInfinite = false;
    bool isReusable = false;

  private:
    friend struct QuestEventsFile;
    friend class QuestEventManager;

    // All conditions hold: the effects, the completed list, then the re-arm or the challenge event.
    void Fire();

    std::int32_t _id = 0;
    std::vector<std::unique_ptr<QuestCondition>> _conditions;
    std::vector<std::unique_ptr<QuestEffect>> _effects;
    LevelData* _level = nullptr;
    bool _isComplete = false;
    std::string _textId;
    std::int32_t _activationTurn = 1;
    bool _isActive = false;
};

}  // namespace BrasskeepServer::QuestEvents
