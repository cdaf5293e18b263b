/*
 * Checks behaviour that rule actions share: how card data is modified before use, where an action
 * reads its numbers from, how power scales them and what its record looks like. The tests drive an
 * action in a fixed order: create it, bind user, card, data type and target cell with SetData, add
 * parameters, shared data or power, then call Use. Use calculates the record and applies it to the
 * level, so outcomes are read from the record, the target's health or the shared data.
 */
#include "rules/actions/action.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "rules/actions/action_factory.h"
#include "rules/actions/modify_param_action.h"
#include "rules/actions/unit_actions.h"
#include "tests/rules/support/action_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer::Actions {
namespace {

using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::PlaceUnit;
using BrasskeepTest::UseCardAction;
using DataType = Action::DataType;
using Param = ModifyParamAction::ParamName;
using Modifier = ModifyParamAction::ModifierType;

// Two units stand side by side on a one-row level. The level is built after the base tables and
// released before them; user and target are plain pointers that the fixture never deletes.
class ActionTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        level = BrasskeepTest::MakeLevel("...");
        user = PlaceUnit(*level, MakeUnitData(1), 0, 0, 0);
        target = PlaceUnit(*level, MakeUnitData(2), 0, 1, 0);
        // Low health leaves room for healing, so a heal of 4 shows up as 5 and one of 9 as 10.
        target->health = 1;
    }
    void TearDown() override {
        level.reset();
        RulesTables::TearDown();
    }

    // One modification of the data, as a card use applies its custom modifiers.
    void Modify(const std::shared_ptr<CardActionMutableData>& data, Param param, Modifier modifier, int val) {
        const std::shared_ptr<Action> action = ActionFactory::Create(ActionType::ModifyParam);
        // No user, card or cell is bound: the modifier works on the shared data alone, so its
        // three numbers are handed over directly instead of coming from a card.
        action->SetData(nullptr, nullptr, DataType::Normal, nullptr);
        action->SetCardActionParameters(
            ModifyParamAction::CreateParameters(static_cast<int>(param), static_cast<int>(modifier), val));
        // Must be set before Use, which writes into this object. The caller holds the same
        // pointer, so successive modifications build on each other.
        action->SetCardActionMutableData(data);
        action->Use(*level);
    }

    std::unique_ptr<LevelData> level;
    ServerUnit* user = nullptr;
    ServerUnit* target = nullptr;
};

TEST_F(ActionTest, ModificationsReferToTheInitialValueUnlessReplaced) {
    struct Step {
        Modifier modifier;
        int val;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<int> values;  // the maximum after each step
    };
    // Percentages are taken of the initial value, not the current one: from 10, adding 50 per cent
    // twice gives 15 and 20, not 22. Replace moves that base, so after 12 the same step gives 18.
    // With the base still 10, 13 less 50 per cent is 8. The modifier cast from 9 changes nothing.
    const Case cases[] = {
        {{{Modifier::AddPercent, 50}, {Modifier::AddPercent, 50}}, {15, 20}},
        {{{Modifier::Replace, 12}, {Modifier::AddPercent, 50}}, {12, 18}},
        {{{Modifier::Add, 3}, {Modifier::SubPercent, 50}}, {13, 8}},
        {{{Modifier::Sub, 4}, {static_cast<Modifier>(9), 4}}, {6, 6}},
    };
    GameData::CardData card = MakeCard(5);
    card.actionParameters = {4, 10, 0};
    for (const Case& c : cases) {
        const auto data = std::make_shared<CardActionMutableData>(&card, card.actionParameters);
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            Modify(data, Param::Param2, c.steps[k].modifier, c.steps[k].val);
            EXPECT_EQ(data->parameters[1], c.values[k]) << "step " << k;
        }
        // The neighbouring parameter must not be touched by a change to Param2.
        EXPECT_EQ(data->parameters[0], 4);
    }
}

TEST_F(ActionTest, AccuracyLoweredBelowZeroStopsAtZero) {
    GameData::CardData card = MakeCard(5);
    card.accuracy = 30;
    const auto data = std::make_shared<CardActionMutableData>(&card, card.actionParameters);
    // 30 - 45 would be -15, which is held at 0; the initial accuracy is not lowered along with it.
    Modify(data, Param::Accuracy, Modifier::Sub, 45);
    EXPECT_EQ(data->accuracy, 0);
    EXPECT_EQ(data->initialAccuracy, 30);
}

// The data handed over starts with 50 while the card's trigger numbers say 4, so the outcome shows
// which source was read. The heal drops the data, leaving its pointer null, and heals 1 + 4 = 5.
// The trigger modifier works on the data and turns 50 into 52.
TEST_F(ActionTest, ATriggerHealReadsItsOwnCardButATriggerModifierChangesTheGivenData) {
    GameData::CardData card = MakeCard(6);
    card.isTrigger = true;
    card.triggerParameters = std::array<std::int32_t, 4>{};
    card.triggerAction = ActionType::Heal;
    card.triggerActionParameters = std::array<std::int32_t, 3>{4, 0, 0};
    card.actionParameters = {50, 0, 0};
    GameData::CardData modifier = MakeCard(7);
    modifier.isTrigger = true;
    modifier.triggerParameters = std::array<std::int32_t, 4>{};
    modifier.triggerAction = ActionType::ModifyParam;
    modifier.triggerActionParameters =
        std::array<std::int32_t, 3>{static_cast<int>(Param::Param1), static_cast<int>(Modifier::Add), 2};
    GameData::CardsDB::SetItems({card, modifier});

    const auto data = std::make_shared<CardActionMutableData>(&card, card.actionParameters);
    const auto heal = UseCardAction(*level, 6, DataType::Trigger, user, target->GetCell(), data);
    EXPECT_EQ(heal->GetCardMutableData(), nullptr);
    EXPECT_EQ(BrasskeepTest::Entry(*heal, HealAction::Heal), 4);
    EXPECT_EQ(target->health, 5);

    UseCardAction(*level, 7, DataType::Trigger, user, target->GetCell(), data);
    EXPECT_EQ(data->parameters[0], 52);
}

TEST_F(ActionTest, PowerBelowOneIsRefused) {
    const std::shared_ptr<Action> action = ActionFactory::Create(ActionType::Heal);
    try {
        action->SetPower(0);
        FAIL() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Power should be >= 1");
    }
    // The exception leaves the action as it was, with its starting power of 1.
    EXPECT_EQ(action->GetPower(), 1);
}

TEST_F(ActionTest, PowerMultipliesTheHeal) {
    GameData::CardData card = MakeCard(8);
    card.actionType = ActionType::Heal;
    card.actionParameters = {3, 0, 0};
    GameData::CardsDB::SetItems({card});
    const std::shared_ptr<Action> action = ActionFactory::Create(ActionType::Heal);
    action->SetData(user, GameData::CardsDB::Get(8), DataType::Normal, target->GetCell());
    // Power has to be set before Use, which fixes the amounts: 3 * 3 = 9 and 1 + 9 = 10. In the
    // printed record 8 is the card id, (1, 0) the target cell and 9 the heal after multiplication.
    action->SetPower(3);
    action->Use(*level);
    EXPECT_EQ(target->health, 10);
    EXPECT_EQ(action->ToString(),
              "(type: Heal; data_type: Normal; params: (1, 8, 1, 0, 9, 0); p_calculated: True;)");
}

// SetDataFromParameters restores the binding from a calculated record, and an action that was not
// used yet has none. It then logs and leaves user and target as SetData put them.
TEST_F(ActionTest, RebindingWithoutARecordLogsAndKeepsTheBinding) {
    const std::shared_ptr<Action> action = ActionFactory::Create(ActionType::Heal);
    action->SetData(user, nullptr, DataType::Normal, target->GetCell());
    BrasskeepTest::CaptureLog log;
    action->SetDataFromParameters(*level);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Params not calculated!"}));
    EXPECT_EQ(action->GetUser(), user);
    EXPECT_EQ(action->GetTarget(), target->GetCell());
}

}  // namespace
}  // namespace BrasskeepServer::Actions
