/*
 * Checks how the speed component moves the engine's time scale between normal and fast play. The
 * tests start a change, step frames while the component is enabled, and read the time scale back.
 * A change needs those frames to progress, while a reset takes effect within the call.
 */
#include "battle/driver/game_speed.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepClient {
namespace {

class GameSpeedTest : public ::testing::Test {
  protected:
    BrasskeepTest::ScopedDataDir data_;
    // Members are built in declaration order: the engine needs the path of data_, and speed_ needs
    // the engine.
    Platform::Engine engine_{
        Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}}};
    GameSpeed& speed_ = engine_.CreateObject("Speed").AddComponent<GameSpeed>();

    // Frames of 0.02 s of real time until the change is over; how many it took.
    int RunChange() {
        int frames = 0;
        // The cap turns a change that never ends into a count of 1000, which a test can reject,
        // instead of a hang.
        while (speed_.enabled() && frames < 1000) {
            engine_.Step(0.02f);
            ++frames;
        }
        return frames;
    }
};

TEST_F(GameSpeedTest, AChangeEasesToTheTargetAndSnapsOnItsLastStep) {
    EXPECT_FALSE(speed_.enabled()) << "off until a change starts";
    speed_.IncreaseSpeed();
    EXPECT_EQ(speed_.GetTargetSpeed(), 2);
    engine_.Step(0.02f);
    const float first = engine_.time().timeScale();
    EXPECT_GT(first, 1.0f);
    EXPECT_LT(first, 2.0f);
    const int frames = RunChange();
    EXPECT_LT(frames, 1000);
    // Exact equality relies on the last step setting the target itself; easing alone could stop
    // just short of 2.
    EXPECT_EQ(engine_.time().timeScale(), 2.0f);
    EXPECT_FALSE(speed_.IsSpeedNormal());

    speed_.DecreaseSpeed();
    RunChange();
    EXPECT_EQ(engine_.time().timeScale(), 1.0f);
    EXPECT_TRUE(speed_.IsSpeedNormal());
}

TEST_F(GameSpeedTest, RepeatingTheCurrentStateChangesNothing) {
    struct Case {
        const char* name;
        bool increaseFirst;
    };
    for (const Case c : {Case{"fast twice", true}, Case{"normal after a reset", false}}) {
        SCOPED_TRACE(c.name);
        // 1.5 differs from the 1.0 that ResetSpeed(true) sets, so a decrease that wrongly started
        // a change would show.
        speed_.normalSpeed = 1.5f;
        speed_.ResetSpeed(true);
        if (c.increaseFirst) {
            speed_.IncreaseSpeed();
            RunChange();
            speed_.IncreaseSpeed();
        } else {
            speed_.DecreaseSpeed();
        }
        EXPECT_FALSE(speed_.enabled());
        EXPECT_EQ(engine_.time().timeScale(), c.increaseFirst ? 2.0f : 1.0f);
    }
}

TEST_F(GameSpeedTest, AResetIsAtOnceAndReportsTheTimeScaleAsTheTarget) {
    speed_.IncreaseSpeed();
    engine_.Step(0.02f);
    speed_.normalSpeed = 1.5f;
    // With false the reset lands on normalSpeed, here 1.5; with true, below, it lands on 1
    // whatever normalSpeed holds.
    speed_.ResetSpeed(false);
    EXPECT_FALSE(speed_.enabled());
    EXPECT_EQ(engine_.time().timeScale(), 1.5f);
    EXPECT_EQ(speed_.GetTargetSpeed(), 1) << "the time scale, cut toward zero";
    speed_.ResetSpeed(true);
    EXPECT_EQ(engine_.time().timeScale(), 1.0f);
    EXPECT_TRUE(speed_.IsSpeedNormal());
}

TEST_F(GameSpeedTest, TowardFastPlayTheChangeSpeedsUpAsTheScaledTimeGrows) {
    // The spring runs on scaled time: steps grow with the scale it has reached, so the way up
    // ends sooner than the way down from the same distance.
    speed_.IncreaseSpeed();
    const int up = RunChange();
    speed_.DecreaseSpeed();
    const int down = RunChange();
    EXPECT_LT(up, down);
}

}  // namespace
}  // namespace BrasskeepClient
