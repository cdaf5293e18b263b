/*
 * Plays one round of a two-team battle on the server logic, with a recording user for team 0 and
 * the computer's user for team 1. Both are registered before EndRegistration, then the level is
 * read by Init and the battle begins with Start. Ending team 0's turn makes the computer take and
 * end its own turn within the same call.
 */
#include "battle/ai/ai_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/units_db.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;

// Team 0: unit 1; team 1: unit 2, which has nothing to do but end its turn.
constexpr const char* kLevel = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [4, 0], "team": 1, "unit": 7}]})";

class AIUserTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // The level below places units of type 7, so that type has to be in the table before Init
        // reads the level.
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(7)});
        account.level = 1;
    }

    AccountData account;
};

TEST_F(AIUserTest, TheComputerPlaysOnlyItsTeamsTurnsAndHandsTheTurnBack) {
    BrasskeepTest::ScopedRandom random{500};
    ServerGameLogic driver(BrasskeepTest::MakeMission(7), false);
    auto player = std::make_unique<BrasskeepTest::RecordingUser>(&account);
    // The driver takes ownership on registration, so the plain pointer is taken first; it is good
    // only while the driver lives.
    BrasskeepTest::RecordingUser* human = player.get();
    driver.RegisterUser(std::move(player), true);
    // Registered as human: the driver sends events only to human teams.
    driver.RegisterUser(std::make_unique<AIUser>(driver), true);
    driver.EndRegistration();
    EXPECT_TRUE(driver.isAi(1));
    EXPECT_EQ(driver.GetAccountByTeam(1), nullptr);
    const std::vector<std::uint8_t> level = BrasskeepTest::LevelBytes(kLevel);
    BinaryReader reader(level);
    driver.Init(reader, nullptr, nullptr);
    driver.Start();
    ASSERT_EQ(driver.GetCurrentUnit()->id, 1);  // team 0's report left alone

    EndTurnRequest end;
    // When Execute returns, the turn has already gone to unit 2 and come back, so unit 1 is
    // current again without any step in between.
    end.Execute(driver);
    EXPECT_EQ(driver.GetCurrentUnit()->id, 1);
    EXPECT_EQ(driver.GetLevel()->FindUnit(2)->GetOverwatchState(), ServerUnit::OverwatchState::Ready);
    const std::vector<std::string> lines = human->Lines();
    ASSERT_GE(lines.size(), 2u);
    // Only the last two lines are compared, since earlier events do not matter here. The turn
    // passes to unit 2 within the same phase, and its return to team 0 opens the next one.
    EXPECT_EQ(lines[lines.size() - 2], "UnitTurn unit 2, team 1, nextPhase false");
    EXPECT_EQ(lines.back(), "UnitTurn unit 1, team 0, nextPhase true");
}

}  // namespace
}  // namespace BrasskeepClient
