#include "app/headless/replica_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/level/level_data.h"
#include "tests/app/headless/headless_fixture.h"

namespace BrasskeepApp {
namespace {

using ReplicaCheckTest = BrasskeepTest::HeadlessSuite;

// Seeded battles on every packaged level, the client copy compared with the authority after every
// card use and turn, its replay forbidden to draw. Shards run as tests of their own, in parallel.
struct Shard {
    std::int32_t missionId;
    std::uint64_t firstSeed;
    int battles;
    bool varied;  // played by the varied player: jumps, chosen facings, the other cards
};

class ReplicaAgreementTest : public ReplicaCheckTest, public ::testing::WithParamInterface<Shard> {};

TEST_P(ReplicaAgreementTest, TheClientCopyEqualsTheAuthorityThroughoutAndNeverDraws) {
    const Shard shard = GetParam();
    for (int k = 0; k < shard.battles; ++k) {
        BattleOptions options;
        options.missionId = shard.missionId;
        options.seed = shard.firstSeed + static_cast<std::uint64_t>(k);
        options.variedPlayer = shard.varied;
        ReplicaCheck check;
        check.Arm(options);
        try {
            PlayBattle(Game(), options);
        } catch (const ReplicaDifference& e) {
            FAIL() << "mission " << shard.missionId << ": " << e.what();
        }
        EXPECT_GT(check.Comparisons(), 0);
        EXPECT_EQ(check.ClientDraws(), 0);
    }
}

// 200 battles on the two first missions: 150 on the tutorial's small level, 50 on the large one;
// then 40 on each later mission and on the arena. Every other shard is played by the varied player.
std::vector<Shard> Shards() {
    std::vector<Shard> shards;
    for (int k = 0; k < 15; ++k) {
        shards.push_back({1, 1000 + static_cast<std::uint64_t>(k) * 10, 10, k % 2 == 1});
    }
    for (int k = 0; k < 10; ++k) {
        shards.push_back({2, 5000 + static_cast<std::uint64_t>(k) * 5, 5, k % 2 == 1});
    }
    for (const std::int32_t mission : {3, 4, 5, 6, 1069}) {
        for (int k = 0; k < 4; ++k) {
            shards.push_back({mission, 7000 + static_cast<std::uint64_t>(k) * 10, 10, k % 2 == 1});
        }
    }
    return shards;
}

INSTANTIATE_TEST_SUITE_P(SeededBattles, ReplicaAgreementTest, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& param) {
                             return "mission" + std::to_string(param.param.missionId) + "_seeds" +
                                    std::to_string(param.param.firstSeed) +
                                    (param.param.varied ? "_varied" : "");
                         });

TEST_F(ReplicaCheckTest, ADamagedClientCopyIsCaughtAtTheNextMomentWithTheUnitAndFieldNamed) {
    BattleOptions options;
    options.seed = 7;
    ReplicaCheck check;
    check.Arm(options);
    const auto compare = options.onMoment;
    int moments = 0;
    std::int32_t damagedId = 0;
    options.onMoment = [&](const BattleMoment& moment) {
        ++moments;
        compare(moment);
        if (moments == 3) {
            BrasskeepServer::ServerUnit* unit = moment.replica.GetUnits().back();
            damagedId = unit->id;
            unit->health -= 1;
        }
    };
    try {
        PlayBattle(Game(), options);
        FAIL() << "the damage went unnoticed";
    } catch (const ReplicaDifference& e) {
        const std::string text = e.what();
        EXPECT_EQ(moments, 4);
        EXPECT_NE(text.find("seed 7, round "), std::string::npos) << text;
        EXPECT_NE(text.find("unit " + std::to_string(damagedId) + " ("), std::string::npos) << text;
        EXPECT_NE(text.find("): health "), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace BrasskeepApp
