/*
 * Runs SmoothValue components from a start to a target value and checks both the values sent to
 * the callback and the state they end in. Some tests let the engine step the frames, others call
 * Step directly to control time exactly. The start is set before the target, because setting the
 * target begins the run and can also finish it at once.
 */
#include "foundation/client/smooth_value.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace {

class Values : public ::testing::Test {
  protected:
    SmoothValue& Make() {
        SmoothValue& v = engine.CreateObject("value").AddComponent<SmoothValue>();
        v.Init([this](float x) { reported.push_back(x); });
        return v;
    }
    // Declared before the engine so that it is destroyed after it: the components hold a callback
    // that writes here.
    std::vector<float> reported;
    Platform::Engine engine;
};

TEST_F(Values, LinearRunReportsEachStepAndEnds) {
    SmoothValue& v = Make();
    v.duration = 1.0f;
    v.SetStartValue(0.0f);
    v.SetTargetValue(10.0f);
    engine.StepFrames(2, 0.25f);
    v.SetTargetValue(20.0f);  // moves the end point of the run under way
    engine.StepFrames(2, 0.25f);
    // The two zeros come before the first frame. The new target keeps the start and the elapsed
    // time, so at 0.75 s the value is 20 * 0.75 = 15, a jump from 5.
    EXPECT_EQ(reported, (std::vector<float>{0, 0, 2.5f, 5.0f, 15.0f, 20.0f}));
    EXPECT_TRUE(v.IsEnd());
    EXPECT_FALSE(v.enabled());
}

TEST_F(Values, ZeroDurationJumpsAndDelayHoldsTheStart) {
    SmoothValue& v = Make();
    v.duration = 0.0f;
    v.SetTargetValue(3.0f);
    // No step is needed: with no duration the value jumps inside SetTargetValue.
    EXPECT_FLOAT_EQ(v.GetCurrentValue(), 3.0f);
    EXPECT_EQ(v.state(), SmoothValue::State::None);

    SmoothValue& d = Make();
    d.delay = 0.3f;
    d.SetStartValue(1.0f);
    d.SetTargetValue(2.0f);
    EXPECT_EQ(d.state(), SmoothValue::State::Delay);
    d.Step(0.2f);
    // The delay is over at 0.4 s, and the 0.1 s beyond 0.3 is not carried into the run.
    d.Step(0.2f);  // ends the delay, does not advance
    EXPECT_EQ(d.state(), SmoothValue::State::Update);
    EXPECT_FLOAT_EQ(d.GetCurrentValue(), 1.0f);
}

TEST_F(Values, FixedVelocityConvergesDownwardsAndEndsAtOnceWhenThereIsNoDistance) {
    SmoothValue& down = Make();
    down.useFixedVelocity = true;
    down.fixedVelocity = 2.0f;
    // Has no effect on the pace here: at 2 per second the value is 3 after one second, where a 10
    // s run would still be at 4.6.
    down.duration = 10.0f;
    down.SetStartValue(5.0f);
    down.SetTargetValue(1.0f);
    down.Step(1.0f);
    EXPECT_FLOAT_EQ(down.GetCurrentValue(), 3.0f);
    down.Step(1.0f);
    EXPECT_TRUE(down.IsEnd());
    EXPECT_FLOAT_EQ(down.GetCurrentValue(), 1.0f);

    SmoothValue& same = Make();
    same.useFixedVelocity = true;
    same.SetStartValue(4.0f);
    same.SetTargetValue(4.0f);
    // Ended before any Step, since there is no distance to cover.
    EXPECT_TRUE(same.IsEnd());
    EXPECT_FLOAT_EQ(same.GetCurrentValue(), 4.0f);
}

TEST_F(Values, LoopRestartsWithoutEndingAndElasticCanEndEarly) {
    SmoothValue& v = Make();
    v.loop = true;
    v.SetStartValue(0.0f);
    v.SetTargetValue(1.0f);
    for (int i = 0; i < 12; ++i) {
        v.Step(0.25f);
        EXPECT_FALSE(v.IsEnd());
    }
    EXPECT_LT(SmoothValue::EaseInOutElastic(0.5f, 1.0f) - 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(SmoothValue::EaseInOutCubic(0.5f, 1.0f), 0.5f);
    bool overshoots = false;
    for (float t = 0.5f; t < 1.0f; t += 0.01f) {
        // The elastic curve reaches the target value before its time is up, so reaching the value
        // does not mean the time has run out.
        overshoots |= SmoothValue::EaseInOutElastic(t, 1.0f) >= 1.0f;
    }
    EXPECT_TRUE(overshoots);
}

}  // namespace
