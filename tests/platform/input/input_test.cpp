#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace Platform {
namespace {

TEST(Input, FedFramesGiveDownHeldUpAndTouchesThatSettle) {
    Engine engine;
    InputFrame press;
    press.mouseHeld[0] = true;
    press.mousePosition = {100, 50, 0};
    press.keysHeld = {"escape"};
    press.touches = {{3, {10, 20}, {}, TouchPhase::Began}};
    engine.input().Queue(press);
    InputFrame release;
    release.touches = {{3, {12, 20}, {2, 0}, TouchPhase::Ended}};
    release.scroll = 1.5f;

    engine.Step(0.016f);
    const Input& in = engine.input();
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButtonDown(1));
    EXPECT_TRUE(in.GetKeyDown("escape"));
    EXPECT_EQ(in.mousePosition(), Vector3(100, 50, 0));
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).fingerId, 3);

    engine.Step(0.016f);  // nothing fed: the state holds
    EXPECT_TRUE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    EXPECT_FALSE(in.GetKeyDown("escape"));
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);

    engine.input().Queue(release);
    engine.Step(0.016f);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_TRUE(in.GetKeyUp("escape"));
    EXPECT_FLOAT_EQ(in.scrollDelta(), 1.5f);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);

    engine.Step(0.016f);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_FLOAT_EQ(in.scrollDelta(), 0.0f);
}

}  // namespace
}  // namespace Platform
