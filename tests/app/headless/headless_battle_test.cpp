#include "app/headless/headless_battle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rules/level/level_data.h"
#include "tests/app/headless/headless_fixture.h"

namespace BrasskeepApp {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

using HeadlessBattleTest = BrasskeepTest::HeadlessSuite;

// The tutorial mission on seed 7, word for word. When the rules or the content change on purpose,
// write the file again: BRASSKEEP_UPDATE_EXPECTED=1 and run this test.
TEST_F(HeadlessBattleTest, TheTutorialOnAFixedSeedPlaysAsTheStoredTranscript) {
    std::ostringstream transcript;
    BattleOptions options;
    options.missionId = 1;
    options.seed = 7;
    options.transcript = &transcript;
    PlayBattle(Game(), options);
    const std::string path = std::string(BRASSKEEP_EXPECTED_DIR) + "/tutorial_seed_7.txt";
    if (std::getenv("BRASSKEEP_UPDATE_EXPECTED") != nullptr) {
        std::ofstream(path, std::ios::binary) << transcript.str();
    }
    EXPECT_EQ(transcript.str(), ReadFile(path));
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

TEST_F(HeadlessBattleTest, EveryMomentSeesBothCopies) {
    BattleOptions options;
    options.seed = 7;
    int cardUses = 0;
    int turns = 0;
    options.onMoment = [&](const BattleMoment& moment) {
        EXPECT_NE(&moment.authority, &moment.replica);
        (moment.what == "card use" ? cardUses : turns) += 1;
    };
    const BattleOutcome outcome = PlayBattle(Game(), options);
    EXPECT_EQ(cardUses, outcome.cardUses);
    EXPECT_GT(turns, 1);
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

}  // namespace
}  // namespace BrasskeepApp
