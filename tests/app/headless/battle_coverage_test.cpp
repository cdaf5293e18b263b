/*
 * Checks the tally of which battle event kinds and card action types have been played, and which
 * are still gaps. One suite builds a small level with scripted hands, puts it in place of mission
 * 1 in a copy of the packaged folder and plays seeded battles there until no gap should be left.
 * The other feeds a hand-made turn to the counter and reads back the counts and the printed
 * report. The yard's level, scene and quest script have to be in the folder before the game set-up
 * reads it.
 */
#include "app/headless/battle_coverage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless/replica_check.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/io/binary_writer.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/battle_requests.h"
#include "quests/quest_event_manager.h"
#include "tests/app/headless/headless_fixture.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scoped_env.h"
#include "tools/level/level_json.h"
#include "tools/level/level_scene.h"
#include "tools/quests/quest_json.h"

namespace BrasskeepApp {
namespace {

using namespace BrasskeepServer;
using BattleCoverageTest = BrasskeepTest::HeadlessSuite;

// A yard where the squad (quest-object id 200) is dealt, every third turn, cards of ours that no
// packaged battle puts in a hand: a teleport jump, action points and a clockwork hound; a status,
// a long gun and its sight; a flamer, a knife that heals its user and a bomb; a heal, a leap over
// the fences and a brace (the computer's units, played by the battle driver, never brace). A
// tripwire lies on the way and a barrel beside the enemies.
// The mission is won on turn 13.
constexpr const char* kYard = R"({
    "cells": ["........", "..J..J..", "........", "...LL...", "........", "..J..J..", "........", "........"],
    "spawners": [{"quest_object_id": 100, "team": 0, "player_spawn": true, "units_quest_object_id": 200,
                  "cells": [[3, 0, "Up"], [4, 0, "Up"], [2, 0, "Up"], [5, 0, "Up"]],
                  "units": [{"unit": 101}, {"unit": 201}]}],
    "units": [{"quest_object_id": 300, "cell": [2, 7], "team": 1, "unit": 301, "direction": "Down"},
              {"quest_object_id": 300, "cell": [5, 7], "team": 1, "unit": 302, "direction": "Down"},
              {"quest_object_id": 301, "cell": [4, 6], "team": 2, "unit": 501},
              {"quest_object_id": 302, "cell": [3, 2], "team": 1, "unit": 404}]})";

// Builds one quest event that hands cards to the squad when its condition is met. The position in
// the list is the equipment slot, so {4, 17, 19} puts card 4 in slot 0, 17 in slot 1 and 19 in
// slot 2.
nlohmann::json Deal(const char* name, const char* condition, int turnDelay, std::vector<int> cards) {
    nlohmann::json effects = nlohmann::json::array();
    for (std::size_t slot = 0; slot < cards.size(); ++slot) {
        effects.push_back({{"type", "EquipCardWithObjectId"},
                           {"quest_object_id", 200},
                           {"value", cards[slot]},
                           {"equipment_slot_id", static_cast<int>(slot)}});
    }
    nlohmann::json when = {{"type", condition}};
    // The key is left out when there is no delay, as for the hand dealt at the mission's start.
    if (turnDelay > 0) {
        when["turn_delay"] = turnDelay;
    }
    // The braces around the condition make a one-element array, the shape the conditions list
    // needs.
    return {{"name", name}, {"conditions", {when}}, {"effects", effects}};
}

// The binary level and the JSON scene below both come from kYard, so the two descriptions of the
// yard cannot drift apart.
std::vector<std::uint8_t> YardLevel() {
    BinaryWriter writer;
    BrasskeepTools::LevelFromJson(nlohmann::json::parse(kYard), "proving yard").Write(writer);
    return writer.Take();
}

std::string YardScene() {
    return BrasskeepTools::LevelSceneFromJson(nlohmann::json::parse(kYard), "proving yard").dump() + "\n";
}

std::vector<std::uint8_t> YardQuests() {
    // A delay of 12 is the win on turn 13, so by the same count the later hands come on turns 4, 7
    // and 10. Each hand has three cards for slots 0 to 2.
    const nlohmann::json script = {{"events",
                                    {Deal("first hand", "MissionStart", 0, {4, 17, 19}),
                                     Deal("second hand", "NewTurn", 3, {18, 10, 23}),
                                     Deal("third hand", "NewTurn", 6, {11, 25, 12}),
                                     Deal("fourth hand", "NewTurn", 9, {15, 3, 16}),
                                     {{"name", "won"},
                                      {"conditions", {{{"type", "NewTurn"}, {"turn_delay", 12}}}},
                                      {"effects", {{{"type", "WinMission"}, {"value", 0}}}}}}}};
    BinaryWriter writer;
    BrasskeepTools::QuestsFromJson(script, "proving yard")->Save(writer);
    return writer.Take();
}

// A copy of the packaged folder where mission 1's level file, quest script and level scene are the
// yard's, so that its battles run the whole path from the scene on.
class ProvingYardTest : public ::testing::Test {
  protected:
    // The order matters: scene name, copy, replaced files, environment variable, set-up. The
    // set-up finds the yard only if the variable already points at the finished folder.
    static void SetUpTestSuite() {
        std::string scene;
        {
            // A short-lived set-up on the real packaged folder, needed just to learn mission 1's
            // scene name; it is gone before the folder is switched.
            const HeadlessSetup probe;
            scene = GameData::MissionsDB::GetShared(1)->sceneName;
        }
        folder_ = std::make_unique<BrasskeepTest::TempDir>();
        // Copies before the yard's files are put in, as a copy without an overwrite option fails
        // on files that already exist. The packaged folder itself stays untouched.
        std::filesystem::copy(StoragePaths::PackagedPath(), folder_->Path(),
                              std::filesystem::copy_options::recursive);
        folder_->Put("Export/" + scene, YardLevel());
        folder_->Put("Export/" + scene + "_events", YardQuests());
        folder_->Put("Scenes/" + scene + ".json", YardScene());
        packaged_ =
            std::make_unique<BrasskeepTest::ScopedEnv>("BRASSKEEP_PACKAGED_DIR", folder_->Path().c_str());
        setup_ = std::make_unique<HeadlessSetup>();
    }
    static void TearDownTestSuite() {
        // Undone in reverse: the set-up goes first, then the variable returns to its old value,
        // and the folder is deleted once nothing points at it.
        setup_.reset();
        packaged_.reset();
        folder_.reset();
    }
    // Valid only between the suite's set-up and tear-down; outside them the pointer is null.
    static const HeadlessSetup& Game() { return *setup_; }

  private:
    // Static, so the folder is copied and the tables loaded once for the suite and not for each
    // test.
    inline static std::unique_ptr<BrasskeepTest::TempDir> folder_;
    inline static std::unique_ptr<BrasskeepTest::ScopedEnv> packaged_;
    inline static std::unique_ptr<HeadlessSetup> setup_;
};

TEST_F(ProvingYardTest, TheCheckedBattlesPlayEveryKindOurContentCanProduce) {
    // Lives outside the loop, since the kinds may be spread over the eight battles; the replica
    // check is new for each.
    BattleCoverage coverage;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        BattleOptions options;
        options.missionId = 1;
        options.seed = seed;
        // Leaves room beyond turn 13, so the scripted win ends the battle before the limit does.
        options.roundLimit = 16;
        options.variedPlayer = true;
        ReplicaCheck check;
        check.Arm(options);
        coverage.Arm(options);
        try {
            // A difference between the two copies leaves the test through FAIL, so the gaps are
            // never judged on a battle cut short.
            PlayBattle(Game(), options);
        } catch (const ReplicaDifference& e) {
            FAIL() << e.what();
        }
    }
    std::ostringstream report;
    coverage.Print(report);
    // Compared with an empty list, so that a failure prints the gaps by name.
    EXPECT_EQ(coverage.Gaps(), std::vector<std::string>{}) << report.str();
}

TEST_F(BattleCoverageTest, WhatWasPlayedIsCountedAndWhatNeverWasIsAGap) {
    BattleCoverage coverage;
    // The turn wraps two inner events, and one Count has to reach all three: the turn, the used
    // card and the kill.
    UnitTurnEvent turn;
    auto use = std::make_shared<CardUsedEvent>();
    use->cardId = 3;  // a jump card, moved with
    use->action = UseCardRequest::ACTION_MOVE;
    turn.triggeredEvents =
        std::vector<std::shared_ptr<AbstractGameEvent>>{use, std::make_shared<KillUnitsEvent>()};
    coverage.Count(turn);
    // Counted a second time to show that the numbers add up and are more than a mark of having
    // been seen.
    coverage.Count(turn);

    EXPECT_EQ(coverage.Events().at(EventId::UnitTurn), 2);
    EXPECT_EQ(coverage.Events().at(EventId::CardUsed), 2);
    // Neither the card nor the request names a jump by itself; card 3 used with the move action is
    // tallied as one.
    EXPECT_EQ(coverage.Actions().at(BattleCoverage::ActionType::Jump), 2);
    std::ostringstream report;
    coverage.Print(report);
    const std::string text = report.str();
    // The line break closes the pattern, so a further kind listed after KillUnits would fail.
    EXPECT_NE(text.find("event kinds played: UnitTurn 2, CardUsed 2, KillUnits 2\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("card action types played: Jump 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("gaps: event "), std::string::npos) << text;
    EXPECT_NE(text.find(", event UnitChangedDirection, "), std::string::npos) << text;
    EXPECT_NE(text.find(", action Damage"), std::string::npos) << text;
    // The line of played types reads "types played: Jump", so this pattern could match only in the
    // gaps.
    EXPECT_EQ(text.find("action Jump"), std::string::npos) << text;
}

}  // namespace
}  // namespace BrasskeepApp
