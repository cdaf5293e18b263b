#pragma once
// Small quest scripts for the quest tests: events with conditions and effects built in code, on a
// level whose quest manager is installed first on its bus.

#include <memory>
#include <string>

#include "rules/level/level_data.h"
#include "rules/quests/quest_event_manager.h"

namespace BrasskeepTest {

using BrasskeepServer::QuestEvents::QuestCondition;
using BrasskeepServer::QuestEvents::QuestEffect;
using BrasskeepServer::QuestEvents::QuestEvent;
using BrasskeepServer::QuestEvents::QuestEventManager;

inline std::unique_ptr<QuestCondition> Condition(QuestCondition::Type type,
                                                 std::initializer_list<std::pair<int, int>> pairs = {}) {
    auto condition = std::make_unique<QuestCondition>(type);
    for (const auto& [key, value] : pairs) {
        condition->Set(key, value);
    }
    return condition;
}

inline std::unique_ptr<QuestEffect> Effect(
    QuestEffect::Type type, std::initializer_list<std::pair<int, QuestEffect::Value>> pairs = {}) {
    auto effect = std::make_unique<QuestEffect>(type);
    for (const auto& [key, value] : pairs) {
        effect->Set(key, value);
    }
    return effect;
}

// Appends an event to the manager and returns it.
inline QuestEvent& AddEvent(QuestEventManager& manager, const std::string& name, bool active = true) {
    auto e =
        std::make_unique<QuestEvent>(name, static_cast<int>(manager.GetEvents().size()), manager.GetLevel());
    e->SetActive(active);
    QuestEvent& added = *e;
    manager.AddEvent(std::move(e));
    return added;
}

}  // namespace BrasskeepTest
