/*
 * Plays clips on an Animation component and checks their time and playing state after simulated
 * frames. The fixture gives a fresh engine one object with three clips, one for each wrap mode
 * under test. A test starts a clip by name, lets the engine's frames advance it, then reads the
 * result through IsPlaying and GetState.
 */
#include "platform/animation/legacy_animation.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace Platform {
namespace {

class Box : public ::testing::Test {
  protected:
    Box() : animation(engine.CreateObject("Box").AddComponent<Animation>()) {
        animation.clips = {{"Open", 1.0f, WrapMode::Once},
                           {"Spin", 0.5f, WrapMode::Loop},
                           {"Hold", 0.5f, WrapMode::ClampForever}};
    }
    // Must stay declared before the reference below: members are initialized in declaration order,
    // and the reference is bound to a component created through this engine.
    Engine engine;
    Animation& animation;
};

TEST_F(Box, AClipPlaysOnceInScaledTimeOrLoopsOrHoldsByItsWrapMode) {
    struct Case {
        const char* clip;
        bool unscaled;
        float timeScale;
        int frames;  // of 0.25 s
        bool playing;
        float time;
    };
    // Time is frames times 0.25 s, then shaped by the wrap mode. Spin runs 1.25 s, which is two
    // loops of 0.5 s plus 0.25. Hold runs 1.5 s but stays at its 0.5 s end and still counts as
    // playing, while a finished Open goes back to 0.
    const Case cases[] = {
        {"Open", false, 1.0f, 3, true, 0.75f}, {"Open", false, 1.0f, 4, false, 0.0f},
        {"Open", false, 0.0f, 8, true, 0.0f},  {"Open", true, 0.0f, 4, false, 0.0f},
        {"Spin", false, 1.0f, 5, true, 0.25f}, {"Hold", false, 1.0f, 6, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " over " + std::to_string(c.frames) + " frames");
        animation.unscaledTime = c.unscaled;
        engine.time().SetTimeScale(c.timeScale);
        ASSERT_TRUE(animation.Play(c.clip));
        engine.StepFrames(c.frames, 0.25f);
        EXPECT_EQ(animation.IsPlaying(c.clip), c.playing);
        EXPECT_FLOAT_EQ(animation.GetState(c.clip)->time, c.time);
    }
}

TEST_F(Box, PlayingOneClipStopsTheOthersAndStatesFollowTheClipOrder) {
    EXPECT_EQ(animation.GetClipCount(), 3);
    ASSERT_NE(animation.GetState(0), nullptr);
    EXPECT_EQ(animation.GetState(0)->name, "Open");
    EXPECT_EQ(animation.GetState(3), nullptr);
    EXPECT_FALSE(animation.Play("Missing"));
    EXPECT_FALSE(animation.isPlaying());

    animation.Play("Spin");
    engine.Step(0.1f);
    animation.Play();  // the first clip, when none is named
    EXPECT_TRUE(animation.IsPlaying("Open"));
    EXPECT_FALSE(animation.IsPlaying("Spin"));
    // Code may drive a state itself.
    AnimationState& open = *animation.GetState("Open");
    open.SetNormalizedTime(0.5f);
    EXPECT_FLOAT_EQ(open.time, 0.5f);
    animation.Stop();
    EXPECT_FALSE(animation.isPlaying());
}

}  // namespace
}  // namespace Platform
