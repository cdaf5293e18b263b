// Headless battles played online, against the game server on 127.0.0.1 through the connection
// flow and the real networking client: the same seed prints the same battle as offline, and the
// checked copy never differs from the server's level.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/headless/headless_battle.h"
#include "app/headless/online_link.h"
#include "app/headless/replica_check.h"
#include "tests/app/headless/headless_fixture.h"

namespace BrasskeepApp {
namespace {

class OnlineBattleTest : public BrasskeepTest::HeadlessSuite {
  protected:
    static void SetUpTestSuite() {
        HeadlessSuite::SetUpTestSuite();
        link_ = std::make_unique<OnlineLink>();
    }
    static void TearDownTestSuite() {
        link_.reset();
        HeadlessSuite::TearDownTestSuite();
    }

    static std::string Transcript(std::int32_t missionId, std::uint64_t seed, OnlineLink* online) {
        std::ostringstream transcript;
        BattleOptions options;
        options.missionId = missionId;
        options.seed = seed;
        options.transcript = &transcript;
        options.online = online;
        PlayBattle(Game(), options);
        return transcript.str();
    }

    inline static std::unique_ptr<OnlineLink> link_;
};

TEST_F(OnlineBattleTest, TheSameSeedPrintsTheSameBattleOnlineAsOffline) {
    for (const std::int32_t mission : {1, 3}) {
        SCOPED_TRACE(mission);
        const std::string offline = Transcript(mission, 7, nullptr);
        EXPECT_EQ(Transcript(mission, 7, link_.get()), offline);
    }
}

TEST_F(OnlineBattleTest, ACheckedOnlineBattleFindsTheCopyAlwaysEqualToTheServersLevel) {
    BattleOptions options;
    options.missionId = 3;
    options.seed = 5;
    options.online = link_.get();
    ReplicaCheck check;
    check.Arm(options);
    int moments = 0;
    const auto checked = options.onMoment;
    options.onMoment = [&](const BattleMoment& moment) {
        ++moments;
        checked(moment);
    };
    const BattleOutcome outcome = PlayBattle(Game(), options);
    EXPECT_TRUE(outcome.ended);
    EXPECT_GT(moments, 10);
}

}  // namespace
}  // namespace BrasskeepApp
