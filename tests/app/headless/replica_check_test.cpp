#include "app/headless/replica_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/game_utils.h"
#include "rules/cells/cell_data.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/level/level_data.h"
#include "tests/app/headless/headless_fixture.h"

namespace BrasskeepApp {
namespace {

using ReplicaCheckTest = BrasskeepTest::HeadlessSuite;

// Seeded battles on every packaged level, the client copy compared with the authority after every
// sync answer, its frames forbidden to draw. Shards run as tests of their own, in parallel.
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
// then 40 on each later mission and on the arena. Every other shard's player units are played by
// the varied player (the computer's by the battle driver).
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

// The check's finding when seed 7 is played with `damage` done to the client copy after the third
// moment: its message (none when the battle ran to its end) and the moments compared.
struct Finding {
    std::optional<std::string> text;
    int moments = 0;
};

Finding PlayDamaged(const HeadlessSetup& game,
                    const std::function<void(BrasskeepServer::LevelData&)>& damage) {
    BattleOptions options;
    options.seed = 7;
    ReplicaCheck check;
    check.Arm(options);
    const auto compare = options.onMoment;
    Finding finding;
    options.onMoment = [&](const BattleMoment& moment) {
        ++finding.moments;
        compare(moment);
        if (finding.moments == 3) {
            damage(moment.replica);
        }
    };
    try {
        PlayBattle(game, options);
    } catch (const ReplicaDifference& e) {
        finding.text = e.what();
    }
    return finding;
}

// The client's frames play the server's events back between their deliveries; a draw there (a
// listener of the copy's own events, which fire as its logics play) is the replay's, while the
// local server executing requests inside the same frames draws freely.
TEST_F(ReplicaCheckTest, AClientDrawWhileAFramePlaysTheEventsBackIsCaught) {
    // A delivery is the client-side call that follows an event heard.
    struct Deliveries {
        bool heard = false;
        int open = 0;
    } deliveries;
    class DrawingListener final : public BrasskeepServer::GameEvents::IGameEventsListener {
      public:
        explicit DrawingListener(const Deliveries& deliveries) : deliveries_(deliveries) {}
        void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>&) override {
            if (deliveries_.open == 0) {
                ++draws;
                BrasskeepServer::GameUtils::Random(6);
            }
        }
        int draws = 0;

      private:
        const Deliveries& deliveries_;
    } drawing(deliveries);

    BattleOptions options;
    options.seed = 7;
    ReplicaCheck check;
    check.Arm(options);
    const auto compare = options.onMoment;
    bool listening = false;
    options.onMoment = [&](const BattleMoment& moment) {
        compare(moment);
        if (!listening) {
            moment.replica.AddGameEventsListener(&drawing);  // the copy goes with the battle
            listening = true;
        }
    };
    options.onServerEvent = [&](const BrasskeepServer::AbstractEvent&) { deliveries.heard = true; };
    const auto guarded = options.clientSide;
    options.clientSide = [&](const std::function<void()>& work) {
        struct Open {
            Deliveries& d;
            const bool delivery = std::exchange(d.heard, false);
            Open(Deliveries& deliveries) : d(deliveries) { d.open += delivery; }
            ~Open() { d.open -= delivery; }
        } open(deliveries);
        guarded(work);
    };
    try {
        PlayBattle(Game(), options);
        FAIL() << "the client's draw went unnoticed";
    } catch (const ReplicaDifference& e) {
        EXPECT_NE(std::string(e.what()).find("seed 7: the client's replay drew from the generator"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_GT(drawing.draws, 0);
    EXPECT_GT(check.ClientDraws(), 0);
}

TEST_F(ReplicaCheckTest, ADamagedClientCopyIsCaughtAtTheNextMomentWithTheUnitAndFieldNamed) {
    std::int32_t damagedId = 0;
    const Finding finding = PlayDamaged(Game(), [&](BrasskeepServer::LevelData& replica) {
        BrasskeepServer::ServerUnit* unit = replica.GetUnits().back();
        damagedId = unit->id;
        unit->health -= 1;
    });
    ASSERT_TRUE(finding.text) << "the damage went unnoticed";
    const std::string& text = *finding.text;
    EXPECT_EQ(finding.moments, 4);
    EXPECT_NE(text.find("seed 7, round "), std::string::npos) << text;
    EXPECT_NE(text.find("unit " + std::to_string(damagedId) + " ("), std::string::npos) << text;
    EXPECT_NE(text.find("): health "), std::string::npos) << text;
}

// The cheap comparison that proves most moments equal must still let every kind of damage through to
// the named comparison: a unit's field beside a field the check leaves out, a cell's own state and
// what stands on it. A field left out by design alone ends nothing.
TEST_F(ReplicaCheckTest, EveryKindOfDamageToTheClientCopyIsNamedWithItsFieldAndAnUnkeptFieldIsNot) {
    using BrasskeepServer::CellData;
    using BrasskeepServer::LevelData;
    struct Case {
        const char* name;
        std::function<std::string(LevelData&)> damage;  // answers what the message must hold
        bool caught;
    };
    const auto firstCell = [](LevelData& level) -> CellData& {
        for (CellData* cell : level.map.Slots()) {
            if (cell != nullptr) {
                return *cell;
            }
        }
        throw std::logic_error("a level without cells");
    };
    const std::vector<Case> cases = {
        {"a unit's health beside its spawner index",
         [](LevelData& level) {
             BrasskeepServer::ServerUnit* unit = level.GetUnits().back();
             unit->spawnerUnitIndex += 5;
             unit->health -= 1;
             return "unit " + std::to_string(unit->id) + " (";
         },
         true},
        {"a cell's cover",
         [&](LevelData& level) {
             CellData& cell = firstCell(level);
             cell.SetCoverType(cell.GetCoverType() == BrasskeepServer::CoverType::Full
                                   ? BrasskeepServer::CoverType::None
                                   : BrasskeepServer::CoverType::Full);
             return "cell " + cell.ToString() + ": cover type ";
         },
         true},
        {"a cell made always busy",
         [&](LevelData& level) {
             CellData& cell = firstCell(level);
             cell.SetAlwaysBusy(!cell.IsAlwaysBusy());
             return "cell " + cell.ToString() + ": always busy ";
         },
         true},
        {"a unit's spawner index alone",
         [](LevelData& level) {
             level.GetUnits().back()->spawnerUnitIndex += 5;
             return std::string();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        const Finding finding =
            PlayDamaged(Game(), [&](LevelData& replica) { expected = c.damage(replica); });
        if (!c.caught) {
            EXPECT_EQ(finding.text, std::nullopt);
            EXPECT_GT(finding.moments, 4);
            continue;
        }
        if (!finding.text) {
            ADD_FAILURE() << "the damage went unnoticed";
            continue;
        }
        EXPECT_EQ(finding.moments, 4);
        EXPECT_NE(finding.text->find(expected), std::string::npos) << *finding.text;
    }
}

}  // namespace
}  // namespace BrasskeepApp
