// Played battles on every packaged mission: each move of the battle camera rig ends with the rig's
// root inside the level's bounds. The battle's logics leave the rig where it is, so the check moves
// it to every unit whose turn comes, as a camera that follows the turns would.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/driver/game_logic.h"
#include "battle/views/i_unit.h"
#include "platform/core/engine.h"
#include "platform/scene/transform.h"
#include "presentation/camera/camera_movement.h"
#include "tests/app/headless/headless_fixture.h"

namespace BrasskeepApp {
namespace {

struct Shard {
    std::int32_t missionId;
    std::uint64_t firstSeed;
    int battles;
};

class CameraBoundsCheck : public BrasskeepTest::HeadlessSuite, public ::testing::WithParamInterface<Shard> {};

TEST_P(CameraBoundsCheck, EveryCameraMoveEndsInsideTheLevelsBounds) {
    const Shard shard = GetParam();
    int movesEnded = 0;
    for (int k = 0; k < shard.battles; ++k) {
        BattleOptions options;
        options.missionId = shard.missionId;
        options.seed = shard.firstSeed + static_cast<std::uint64_t>(k);
        options.variedPlayer = k % 2 == 1;
        options.fast = true;
        bool moving = false;
        std::int32_t followed = -1;
        options.onFrame = [&] {
            if (!Platform::Engine::HasCurrent()) {
                return;
            }
            auto* rig = Platform::Engine::Current().FindObjectOfType<BrasskeepClient::CameraMovement>();
            if (rig == nullptr) {
                return;
            }
            if (moving && !rig->IsMove()) {
                ++movesEnded;
                const Platform::Vector3 at = rig->transform().position();
                if (!rig->IsInsideBox(at)) {
                    throw BattleCheckFailure("seed " + std::to_string(options.seed) + ": a move ended at (" +
                                             std::to_string(at.x) + ", " + std::to_string(at.z) +
                                             "), outside the bounds");
                }
            }
            BrasskeepClient::IUnit* unit = BrasskeepClient::GameLogic::IsExists()
                                               ? BrasskeepClient::GameLogic::Instance()->GetCurrentUnit()
                                               : nullptr;
            if (unit != nullptr && unit->GetId() != followed && !rig->IsMove()) {
                followed = unit->GetId();
                rig->MoveTo(unit->GetTransform().position(), false, true);
            }
            moving = rig->IsMove();
        };
        try {
            PlayBattle(Game(), options);
        } catch (const BattleCheckFailure& e) {
            FAIL() << "mission " << shard.missionId << ": " << e.what();
        }
    }
    EXPECT_GT(movesEnded, 0);
}

// 200 battles on every mission and on the arena, in shards of 25 run as tests of their own.
std::vector<Shard> Shards() {
    std::vector<Shard> shards;
    for (const std::int32_t mission : {1, 2, 3, 4, 5, 6, 1069}) {
        for (int k = 0; k < 8; ++k) {
            shards.push_back({mission, 3000 + static_cast<std::uint64_t>(k) * 25, 25});
        }
    }
    return shards;
}

INSTANTIATE_TEST_SUITE_P(SeededBattles, CameraBoundsCheck, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& param) {
                             return "mission" + std::to_string(param.param.missionId) + "_seeds" +
                                    std::to_string(param.param.firstSeed);
                         });

}  // namespace
}  // namespace BrasskeepApp
