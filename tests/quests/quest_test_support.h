#pragma once
// Small quest scripts for the quest tests: events with conditions and effects built in code, on a
// level whose quest manager is installed first on its bus.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"
#include "tests/rules/support/rules_fixtures.h"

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

// Four cells in a row, (0,0) to (3,0); trigger zone 40 holds the first two.
inline std::unique_ptr<BrasskeepServer::LevelData> LevelWithZone() {
    BrasskeepServer::LevelFile file;
    file.cellNumI = 4;
    file.cellNumJ = 1;
    for (std::uint8_t i = 0; i < 4; ++i) {
        file.cells.push_back({i, 0, false, BrasskeepServer::CoverType::None, false});
    }
    file.zones.push_back({40, false, {{0, 0}, {1, 0}}});
    auto level = std::make_unique<BrasskeepServer::LevelData>(true);
    level->Init(file, false);
    return level;
}

// A level of three cells with its quest manager first on the bus and a recorder after it, where
// the battle driver would listen.
class QuestLevelTest : public RulesTables {
  protected:
    QuestLevelTest() : level(MakeLevel("...")) {
        manager = &QuestEventManager::InstallOn(*level, nullptr);
        level->AddGameEventsListener(&driver);
    }

    void Send(BrasskeepServer::GameEvents::GameEventType id) {
        level->SendGameEvent(std::make_shared<BrasskeepServer::GameEvents::GameEvent>(id));
    }

    std::unique_ptr<BrasskeepServer::LevelData> level;
    QuestEventManager* manager = nullptr;
    RecordingEvents driver;
};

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
