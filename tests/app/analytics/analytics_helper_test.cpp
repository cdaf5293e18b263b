// Analytics events: the debug line of each, the social SDK stand-in's file of app events, and the
// events of a played tutorial battle handed over by the battle driver.

#include "app/analytics/analytics_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/headless/headless_battle.h"
#include "platform/core/engine.h"
#include "platform/social/social_sdk.h"
#include "rules/gameevents/game_event.h"
#include "tests/app/headless/headless_fixture.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepApp {
namespace {

namespace GameEvents = BrasskeepServer::GameEvents;
using GameEvents::GameEventType;

// The SDK up, its events in a folder of the test's own, for the test's length.
class SdkUp {
  public:
    // The SDK is one shared instance, so what an earlier test left is dropped first; the folder is
    // set before Init so that events land there from the start.
    SdkUp() {
        Platform::SocialSdk::Instance().Reset();
        Platform::SocialSdk::Instance().Configure(folder_.Path());
        Platform::SocialSdk::Instance().Init(nullptr, nullptr);
    }
    // The body runs before folder_ is destroyed, so the SDK lets go of the folder while it still
    // exists.
    ~SdkUp() { Platform::SocialSdk::Instance().Reset(); }
    // A copy's destructor would reset the shared SDK while the first object still relies on it.
    SdkUp(const SdkUp&) = delete;
    SdkUp& operator=(const SdkUp&) = delete;

    // Each app event as "name {parameters}".
    std::vector<std::string> Events() const {
        // The file is read afresh on each call, so a test can ask again after more events. With no
        // file yet, getline fails at once and the list is empty. ordered_json keeps the parameters
        // in the order they were written, which the exact string comparisons need.
        std::vector<std::string> events;
        std::ifstream file(folder_.Path() / Platform::SocialSdk::EVENTS_FILE);
        for (std::string line; std::getline(file, line);) {
            const nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
            events.push_back(json["event"].get<std::string>() + " " + json["parameters"].dump());
        }
        return events;
    }

  private:
    BrasskeepTest::TempDir folder_;
};

class AnalyticsHelperTest : public ::testing::Test {
  protected:
    // The helper is a singleton, so its state is dropped on both sides of a test. Both bodies run
    // while engine_ is alive: members are built before the constructor's body and destroyed after
    // the destructor's.
    AnalyticsHelperTest() { AnalyticsHelper::ResetSingletonState(); }
    ~AnalyticsHelperTest() override { AnalyticsHelper::ResetSingletonState(); }

    // Keeps the analytics lines alone, so whatever else is logged meanwhile does not upset an
    // exact comparison.
    static std::vector<std::string> LogLines(const BrasskeepTest::CaptureLog& log) {
        std::vector<std::string> lines;
        for (const auto& line : log.Lines()) {
            if (line.text.starts_with("LOG ")) {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    // Must stay declared before engine_, whose initialiser takes this folder's path; it also
    // outlives the engine, since members are destroyed in reverse order.
    BrasskeepTest::TempDir data_;
    Platform::Engine engine_{
        Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}}};
};

TEST_F(AnalyticsHelperTest, EachEventGoesToTheLogAndToTheSdkOnceItIsUp) {
    BrasskeepTest::CaptureLog log;
    AnalyticsHelper& helper = *AnalyticsHelper::Instance();
    // Sent before the SDK is up: the log gets this line, the event file does not, hence two
    // mission_start lines below against one fb_mission_start.
    helper.OnGameEvent(std::make_shared<GameEvents::GameEvent>(GameEventType::MissionStart));
    const SdkUp sdk;
    helper.OnGameEvent(std::make_shared<GameEvents::GameEvent>(GameEventType::MissionStart));
    // The first number picks the event (0 a tutorial zone, 1 a shown message) and the second
    // becomes its index parameter.
    helper.OnGameEvent(std::make_shared<GameEvents::GameLogEvent>(0, 3));
    helper.OnGameEvent(std::make_shared<GameEvents::GameLogEvent>(1, 7));
    helper.OnGameEvent(std::make_shared<GameEvents::GameLogEvent>(9, 7));  // no such log type
    helper.OnGameEvent(std::make_shared<GameEvents::GameEvent>(GameEventType::RestartLevel));
    // A game event with no analytics counterpart; it must appear in neither list.
    helper.OnGameEvent(std::make_shared<GameEvents::GameEvent>(GameEventType::UnitCreated));
    helper.OnFeedbackClick();
    helper.OnSocialClick();
    EXPECT_EQ(LogLines(log),
              (std::vector<std::string>{"LOG mission_start", "LOG mission_start",
                                        "LOG enter_tutorial_zone index:3", "LOG show_game_message index:7",
                                        "LOG restart_level", "LOG feedback_click", "LOG social_click"}));
    // The file's names and parameter keys carry the fb_ prefix, which the log lines lack.
    EXPECT_EQ(sdk.Events(),
              (std::vector<std::string>{"fb_mission_start {}", R"(fb_enter_tutorial_zone {"fb_index":3})",
                                        R"(fb_show_game_message {"fb_index":7})", "fb_restart_level {}",
                                        "fb_feedback_click {}", "fb_social_click {}"}));
}

TEST_F(AnalyticsHelperTest, AnOddParameterListLogsItsErrorAndSendsNothing) {
    const SdkUp sdk;
    BrasskeepTest::CaptureLog log;
    AnalyticsHelper::LogMessage("odd", {std::string("index")});
    // The count is even here, but the first item of the pair is a number where a string key is
    // needed, so this is the second of the two errors.
    AnalyticsHelper::LogMessage("keyless", {std::int64_t{1}, std::int64_t{2}});
    // Stops the test on a wrong count, as the next line indexes the list.
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0], "AnalyticsHelper: Can't use 1 parameters! Count must be even!");
    EXPECT_TRUE(LogLines(log).empty());
    EXPECT_TRUE(sdk.Events().empty());
}

TEST_F(AnalyticsHelperTest, TheMissionsEndIsSentOnTheNextFrame) {
    const SdkUp sdk;
    AnalyticsHelper& helper = *AnalyticsHelper::Instance();
    helper.OnGameEvent(std::make_shared<GameEvents::GameEvent>(GameEventType::MissionWon));
    // Nothing is sent inside the event call itself; the helper waits for the engine's next step.
    EXPECT_TRUE(sdk.Events().empty());
    engine_.Step(0.05f);
    EXPECT_EQ(sdk.Events(),
              (std::vector<std::string>{R"(fb_mission_won {"fb_frags":0,"fb_controls":"Drag"})"}));
}

TEST_F(AnalyticsHelperTest, AFrameRateSampleIsSentAfterItsDelayAndFiveSeconds) {
    const SdkUp sdk;
    AnalyticsHelper& helper = *AnalyticsHelper::Instance();
    // Level 1 is what the sample must report as "Medium".
    engine_.quality().qualityLevel = 1;
    // Log type 2 asks for a frame rate sample; its value, 3, is the delay in seconds before
    // sampling begins.
    helper.OnGameEvent(std::make_shared<GameEvents::GameLogEvent>(2, 3));
    int frames = 0;
    // The cap of 400 frames, well over the 256 expected, ends the loop when no sample ever comes,
    // and the frame count check then fails.
    while (sdk.Events().empty() && frames < 400) {
        // 1/32 is exact in binary floating point, so the summed time does not drift and the
        // reported rate is a whole 32.
        engine_.Step(1.0f / 32.0f);
        ++frames;
    }
    // 3 s of delay, then 5 s of samples: about 8 s at 32 frames a second.
    EXPECT_NEAR(frames, 256, 3);
    EXPECT_EQ(
        sdk.Events(),
        (std::vector<std::string>{R"(fb_fps {"fb_device":"headless","fb_fps":32,"fb_quality":"Medium"})"}));
}

class PlayedBattleAnalyticsTest : public BrasskeepTest::HeadlessSuite {};

TEST_F(PlayedBattleAnalyticsTest, ATutorialBattlesFileHoldsItsMilestonesKillsAndZonesInOrder) {
    // This suite does not derive from AnalyticsHelperTest, so it clears the singleton itself.
    AnalyticsHelper::ResetSingletonState();
    const SdkUp sdk;
    // Hooks the helper up to the battle's events; it has to happen before PlayBattle, or the
    // opening events would be missed.
    AnalyticsHelper::Install();
    BattleOptions options;
    options.missionId = 1;
    // Mission and seed together fix the course of the battle, and the exact list below depends on
    // both.
    options.seed = 7;
    const BattleOutcome outcome = PlayBattle(Game(), options);
    // Comes before the assertion, which would leave the test at once and keep the helper installed
    // for later tests.
    AnalyticsHelper::Uninstall();
    ASSERT_TRUE(outcome.ended);
    // The level's quest manager hears each event before the driver: the welcome's zone comes
    // before the start it answers. The frag count is the one of the last quest change.
    EXPECT_EQ(sdk.Events(), (std::vector<std::string>{
                                R"(fb_enter_tutorial_zone {"fb_index":1})",
                                "fb_mission_start {}",
                                R"(fb_unit_killed {"fb_card_id":6,"fb_total":0})",
                                R"(fb_enter_tutorial_zone {"fb_index":3})",
                                R"(fb_unit_killed {"fb_card_id":6,"fb_total":1})",
                                R"(fb_enter_tutorial_zone {"fb_index":4})",
                                R"(fb_enter_tutorial_zone {"fb_index":2})",
                                R"(fb_unit_killed {"fb_card_id":6,"fb_total":2})",
                                R"(fb_mission_won {"fb_frags":2,"fb_controls":"Click"})",
                            }));
}

}  // namespace
}  // namespace BrasskeepApp
