/*
 * Parses small quest scripts and inspects the manager that QuestsFromJson builds from them.
 * Scripts refer to events and parameters by name, while the result holds their positions, so the
 * order of both lists is part of what is tested. The second test feeds scripts with one mistake
 * apiece and compares the complete error text.
 */
#include "tools/quests/quest_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BrasskeepTools {
namespace {

using BrasskeepServer::QuestEvents::QuestCondition;
using BrasskeepServer::QuestEvents::QuestEffect;
using nlohmann::json;

TEST(QuestJson, NamesBecomeIndexesAndKeysTheirValues) {
    // The first event activates "later", which is defined after it, so a name must resolve even
    // when its event comes further down.
    const json script = json::parse(R"({
        "parameters": [{"name": "frags", "value": 2}, {"name": "alarm"}],
        "events": [
          {"name": "start", "objective": true, "text_id": "go",
           "conditions": [{"type": "NewTurn", "turn_delay": 2, "text_id": "wait"}],
           "effects": [{"type": "ActivateQuestEvent", "event": "later"},
                       {"type": "AddToGlobalParameter", "parameter": "alarm", "value": 1},
                       {"type": "SpawnUnits", "quest_object_id": 120, "delay": 1.5}]},
          {"name": "later", "active": false, "infinite": true, "challenge": 4,
           "effects": [{"type": "GameMessage", "character_id": 1, "text": "Hello"}]}
        ]})");

    const auto manager = QuestsFromJson(script, "test.json");

    EXPECT_EQ(manager->GetGlobalParameterNames(), (std::vector<std::string>{"frags", "alarm"}));
    // "alarm" has no value in the script and starts at 0.
    EXPECT_EQ(manager->GetGlobalParameters(), (std::vector<std::int32_t>{2, 0}));
    ASSERT_EQ(manager->GetEvents().size(), 2u);
    const auto& start = *manager->GetEvents()[0];
    EXPECT_TRUE(start.isShowAsObjective);
    EXPECT_EQ(start.GetTextId(), "go");
    EXPECT_EQ(start.GetConditions()[0]->Get(QuestCondition::KEY_TURN_DELAY), 2);
    EXPECT_EQ(start.GetConditions()[0]->GetTextId(), "wait");
    // Positions count from 0, so "later", the second event, is 1. The next line also expects 1,
    // but for "alarm" in the parameter list.
    EXPECT_EQ(start.GetEffects()[0]->Get(QuestEffect::KEY_EVENT_ID), 1);
    EXPECT_EQ(start.GetEffects()[1]->Get(QuestEffect::KEY_GLOBAL_PARAMETER_INDEX), 1);
    // The delay is read through its own getter, not as one of the keyed parameters.
    EXPECT_EQ(start.GetEffects()[2]->GetDelay(), 1.5f);
    const auto& later = *manager->GetEvents()[1];
    EXPECT_FALSE(later.IsActive());
    EXPECT_TRUE(later.isInfinite);
    EXPECT_EQ(later.challengeId, 4);
    EXPECT_EQ(later.GetEffects()[0]->GetText(QuestEffect::KEY_STR_TEXT), "Hello");
}

TEST(QuestJson, BadEntriesNameTheFileAndTheEntry) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The path counts from 0 and goes as deep as the fault: a duplicate name is reported at the
    // second event, events[1], a bad value at its own key. A delay of 2 is refused on GameMessage,
    // although SpawnUnits above accepts one. The misspelt "turns" is an error and is not skipped.
    const std::vector<Case> cases = {
        {R"({"events": [{"name": "a", "conditions": [{"type": "Sometimes"}]}]})",
         "bad.json: events[0].conditions[0].type: unknown type \"Sometimes\""},
        {R"({"events": [{"name": "a", "effects": [{"type": "ActivateQuestEvent", "event": "b"}]}]})",
         "bad.json: events[0].effects[0].event: no event named \"b\""},
        {R"({"events": [{"name": "a", "effects": [{"type": "GameMessage", "text": 3}]}]})",
         "bad.json: events[0].effects[0].text: not a text"},
        {R"({"events": [{"name": "a", "effects": [{"type": "GameMessage", "delay": 2}]}]})",
         "bad.json: events[0].effects[0].delay: a number on a type that takes a delay"},
        {R"({"events": [{"name": "a", "conditions": [{"type": "NewTurn", "turns": 2}]}]})",
         "bad.json: events[0].conditions[0].turns: unknown parameter"},
        {R"({"events": [{"name": "a"}, {"name": "a"}]})", "bad.json: events[1]: a second event named \"a\""},
    };
    for (const Case& c : cases) {
        try {
            QuestsFromJson(json::parse(c.script), "bad.json");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.script << ": no error";
        } catch (const QuestJsonError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace BrasskeepTools
