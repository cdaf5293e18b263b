/*
 * Carries a quest event from arming to completion. The inline OnGameEvent in the header marks the
 * event complete before it calls Fire, so events sent by its effects cannot fire it a second time.
 * Fire applies the effects, reports to the level's manager, then either re-arms the event or
 * announces its challenge. SetActive stamps the activation turn and restarts the conditions, but
 * does not clear completion.
 */
#include "quests/quest_event.h"

#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"

namespace BrasskeepServer::QuestEvents {

QuestEvent::QuestEvent(std::string eventName, std::int32_t id, LevelData* level)
    : name(std::move(eventName)), _id(id), _level(level) {
    SetActive(true);
}

void QuestEvent::Fire() {
    for (const auto& effect : _effects) {
        effect->Apply(_level);
    }
    if (QuestEventManager* manager = QuestEventManager::Of(_level)) {
        manager->OnEventComplete(*this);
    }
    if (_isComplete) {
        if (isInfinite) {
            for (const auto& condition : _conditions) {
                condition->Reset();
            }
            // An effect may have deactivated this event while Fire ran. Its conditions are still
            // reset, but it is not armed again.
            if (_isActive) {
                SetActive(true);
            }
            _isComplete = false;
        } else if (challengeId >= 1 && _level != nullptr) {
            _level->SendGameEvent(std::make_shared<GameEvents::GameRewardEvent>(
                GameEvents::GameEventType::ChallengeComplete, -1, challengeId, std::nullopt));
        }
    }
}

// Without a level only the flag changes, and the activation turn keeps its initial 1.
void QuestEvent::SetActive(bool value) {
    _isActive = value;
    if (value && _level != nullptr) {
        _activationTurn = _level->GetCurrentTurn();
        for (const auto& condition : _conditions) {
            condition->OnActivate();
        }
    }
}

// Conditions added after the constructor armed the event have missed OnActivate; this runs it for
// them and stamps the current turn.
void QuestEvent::Reactivate() {
    if (_isActive) {
        SetActive(true);
    }
}

void QuestEvent::AddCondition(std::unique_ptr<QuestCondition> condition) {
    if (condition != nullptr) {
        condition->SetOwner(this);
        _conditions.push_back(std::move(condition));
    }
}

void QuestEvent::AddEffect(std::unique_ptr<QuestEffect> effect) {
    if (effect != nullptr) {
        effect->SetOwner(this);
        _effects.push_back(std::move(effect));
    }
}

// The index must be below the number of conditions; erasing at the end is undefined.
void QuestEvent::RemoveCondition(std::size_t index) {
    _conditions.erase(_conditions.begin() + static_cast<std::ptrdiff_t>(index));
}

void QuestEvent::RemoveEffect(std::size_t index) {
    _effects.erase(_effects.begin() + static_cast<std::ptrdiff_t>(index));
}

bool QuestEvent::IsVictoryQuest() const {
    for (const auto& effect : _effects) {
        if (effect->GetType() == QuestEffect::Type::WinMission) {
            return true;
        }
    }
    return false;
}

std::optional<GameData::RewardLines> QuestEvent::GetRewards() const {
    GameData::RewardLines lines;
    for (const auto& effect : _effects) {
        if (effect->IsReward()) {
            for (auto& line : effect->GetRewards()) {
                lines.push_back(std::move(line));
            }
        }
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    return lines;
}

// Counts reward lines, not cards given: two effects with one card line each make 2.
std::int32_t QuestEvent::GetRewardCardsNum() const {
    std::int32_t count = 0;
    for (const auto& effect : _effects) {
        if (effect->IsReward()) {
            for (const auto& line : effect->GetRewards()) {
                count += line->IsCard() ? 1 : 0;
            }
        }
    }
    return count;
}

std::unique_ptr<QuestEvent> QuestEvent::TemplateClone() const {
    // With a null level SetActive calls no OnActivate, so the copy stays a plain description.
    auto copy = std::make_unique<QuestEvent>(name, 1, nullptr);
    copy->SetActive(_isActive);
    copy->isShowAsObjective = isShowAsObjective;
    copy->isInfinite = isInfinite;
    copy->_textId = _textId;
    copy->isReusable = isReusable;
    for (const auto& condition : _conditions) {
        copy->AddCondition(condition->TemplateClone());
    }
    for (const auto& effect : _effects) {
        copy->AddEffect(effect->TemplateClone());
    }
    return copy;
}

}  // namespace BrasskeepServer::QuestEvents
