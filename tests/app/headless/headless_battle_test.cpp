#include "app/headless/headless_battle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/headless/replica_check.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "rules/level/level_data.h"
#include "tests/app/headless/headless_fixture.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scoped_env.h"

namespace BrasskeepApp {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

using HeadlessBattleTest = BrasskeepTest::HeadlessSuite;

// The tutorial mission on seed 7, word for word, as the battle driver played it frame by frame,
// and the frames it took. When the rules or the content change on purpose, write the file again:
// BRASSKEEP_UPDATE_EXPECTED=1 and run this test.
TEST_F(HeadlessBattleTest, TheTutorialOnAFixedSeedPlaysAsTheStoredTranscript) {
    std::ostringstream transcript;
    BattleOptions options;
    options.missionId = 1;
    options.seed = 7;
    options.transcript = &transcript;
    const BattleOutcome outcome = PlayBattle(Game(), options);
    const std::string path = std::string(BRASSKEEP_EXPECTED_DIR) + "/tutorial_seed_7.txt";
    if (std::getenv("BRASSKEEP_UPDATE_EXPECTED") != nullptr) {
        std::ofstream(path, std::ios::binary) << transcript.str();
    }
    ASSERT_GT(outcome.frames, 0);
    EXPECT_EQ(transcript.str(), ReadFile(path));
    EXPECT_TRUE(transcript.str().ends_with("Frames: " + std::to_string(outcome.frames) + "\n"));
}

// The fast path is the phone path with the time taken out: the same battle, told the same, in
// fewer frames, its copy checked throughout without a draw. Mission 1 seed 8 has a death card
// playing beside its killer's logic; on mission 2 seed 2 a long walk sets off a mine on its way.
TEST_F(HeadlessBattleTest, TheFastPathTellsThePhonePathsBattleInFewerFrames) {
    struct Case {
        std::int32_t missionId;
        std::uint64_t seed;
        bool varied;
    };
    struct Played {
        std::string text;
        long long frames = 0;
    };
    const auto play = [](const Case& c, bool fast) {
        std::ostringstream transcript;
        BattleOptions options;
        options.missionId = c.missionId;
        options.seed = c.seed;
        options.variedPlayer = c.varied;
        options.fast = fast;
        options.transcript = &transcript;
        ReplicaCheck check;
        check.Arm(options);
        const BattleOutcome outcome = PlayBattle(Game(), options);
        EXPECT_GT(check.Comparisons(), 0);
        EXPECT_EQ(check.ClientDraws(), 0);
        const std::string text = transcript.str();
        return Played{text.substr(0, text.rfind("Frames: ")), outcome.frames};
    };
    for (const Case c : {Case{1, 8, false}, Case{1, 3, true}, Case{2, 2, false}}) {
        const Played phone = play(c, false);
        const Played fast = play(c, true);
        EXPECT_EQ(fast.text, phone.text) << "mission " << c.missionId << ", seed " << c.seed;
        EXPECT_LT(fast.frames, phone.frames) << "mission " << c.missionId << ", seed " << c.seed;
    }
}

TEST_F(HeadlessBattleTest, TheSameSeedPlaysTheSameBattleAndAnotherSeedAnother) {
    const auto play = [](std::uint64_t seed) {
        std::ostringstream transcript;
        BattleOptions options;
        options.seed = seed;
        options.transcript = &transcript;
        PlayBattle(Game(), options);
        return transcript.str();
    };
    const std::string first = play(21);
    EXPECT_EQ(play(21), first);
    EXPECT_NE(play(22), first);
}

TEST_F(HeadlessBattleTest, ABattleStopsAtTheRoundLimit) {
    BattleOptions options;
    options.seed = 7;
    options.roundLimit = 1;
    const BattleOutcome outcome = PlayBattle(Game(), options);
    EXPECT_TRUE(outcome.roundLimitReached || outcome.rounds <= 1);
    EXPECT_LE(outcome.rounds, 2);
}

// The moments are the driver's sync answers, in the order of the rounds.
TEST_F(HeadlessBattleTest, EveryMomentSeesBothCopies) {
    BattleOptions options;
    options.seed = 7;
    int moments = 0;
    std::int32_t lastRound = 0;
    options.onMoment = [&](const BattleMoment& moment) {
        EXPECT_NE(&moment.authority, &moment.replica);
        EXPECT_EQ(moment.what, "sync");
        EXPECT_GE(moment.round, lastRound);
        lastRound = moment.round;
        ++moments;
    };
    const BattleOutcome outcome = PlayBattle(Game(), options);
    EXPECT_GT(moments, outcome.rounds);
    EXPECT_EQ(lastRound, outcome.rounds);
}

TEST_F(HeadlessBattleTest, AnUnknownMissionIsRefused) {
    BattleOptions options;
    options.missionId = 999;
    try {
        PlayBattle(Game(), options);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown mission 999");
    }
}

// A run of battles goes on past one that fails half way (a reward that cannot be worked out, say):
// that battle is logged and told as stopped by an error; a check's finding still reaches the caller.
TEST_F(HeadlessBattleTest, AFailureHalfWayStopsThatBattleOfTheRunAloneButACheckFindingStillReachesTheCaller) {
    BattleOptions options;
    options.seed = 7;
    options.onMoment = [](const BattleMoment&) { throw std::runtime_error("no reward"); };
    {
        const BrasskeepTest::CaptureLog log;
        const BattleOutcome stopped = PlayBattleOfRun(Game(), options);
        EXPECT_TRUE(stopped.stoppedByError);
        EXPECT_FALSE(stopped.ended);
        EXPECT_FALSE(stopped.roundLimitReached);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0].rfind("The battle on seed 7 stopped", 0), 0u) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find("no reward"), std::string::npos) << log.Errors()[0];
    }
    options.onMoment = [](const BattleMoment&) { throw BattleCheckFailure("a difference"); };
    EXPECT_THROW(PlayBattleOfRun(Game(), options), BattleCheckFailure);
    options.onMoment = nullptr;
    const BattleOutcome next = PlayBattleOfRun(Game(), options);
    EXPECT_FALSE(next.stoppedByError);
    EXPECT_TRUE(next.ended || next.roundLimitReached);
}

// A set-up that fails must leave the process as it found it: the corrected folder then loads, and
// the loader keeps no pointer to the failed set-up's settings store or text table.
TEST(HeadlessSetupTest, AFailedSetUpPutsBackWhatItChangedAndTheRightFolderThenLoads) {
    using BrasskeepServer::StoragePaths;
    using BrasskeepServer::GameData::GameDataManager;
    const BrasskeepTest::ScopedDataDir data;
    const std::filesystem::path packaged = StoragePaths::PackagedPath();
    // Tables a set-up loaded before must not pass for a load from the wrong folder.
    { const HeadlessSetup earlier; }
    {
        const BrasskeepTest::TempDir empty;
        const BrasskeepTest::ScopedEnv wrong("BRASSKEEP_PACKAGED_DIR", empty.Path().c_str());
        const BrasskeepTest::CaptureLog log;  // the loader reports the missing files
        try {
            const HeadlessSetup setup;
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "The packaged tables did not load; is BRASSKEEP_PACKAGED_DIR right?");
        }
        EXPECT_EQ(StoragePaths::PersistentDataPath(), data.Path());
        GameDataManager::LoadTranslations();  // reads the loader's settings store and text table
        EXPECT_EQ(GameDataManager::SetSettingsStore(nullptr), nullptr);
        EXPECT_EQ(GameDataManager::SetLocalizationTable(nullptr), nullptr);
    }
    ASSERT_EQ(StoragePaths::PackagedPath(), packaged);
    {
        const HeadlessSetup setup;
        EXPECT_GT(BrasskeepServer::GameData::CardsDB::Count(), 0);
        BattleOptions options;
        options.seed = 7;
        EXPECT_GT(PlayBattle(setup, options).rounds, 0);
    }
    EXPECT_EQ(StoragePaths::PackagedPath(), packaged);
    EXPECT_EQ(StoragePaths::PersistentDataPath(), data.Path());
    EXPECT_EQ(GameDataManager::SetSettingsStore(nullptr), nullptr);
    EXPECT_EQ(GameDataManager::SetLocalizationTable(nullptr), nullptr);
}

}  // namespace
}  // namespace BrasskeepApp
