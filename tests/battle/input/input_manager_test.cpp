/*
 * Feeds scripted touch and mouse frames to an InputManager inside a stepped engine and checks the
 * state it reports and the notifications it sends. Tests queue frames through Play, which steps
 * the engine once per frame and records a Sample after each step, while the Recorder logs press
 * and unpress calls in order. The manager keeps its state from one Play to the next within a test,
 * so a gesture can be split over several calls, and has to be ended by lifting the fingers before
 * an unrelated one starts.
 */
#include "battle/input/input_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"

namespace BrasskeepClient {
namespace {

using Platform::InputFrame;
using Platform::Touch;
using Platform::TouchPhase;
using Platform::Vector2;

struct Recorder : InputManager::IListener {
    std::vector<std::string> calls;
    void OnPress() override { calls.push_back("press"); }
    void OnUnpress() override { calls.push_back("unpress"); }
};

// What the manager reports after each frame, one line per frame.
struct Sample {
    bool pressed;
    bool clicked;
    bool drag;
};

class Pointer : public ::testing::Test {
  protected:
    explicit Pointer(Platform::RuntimePlatform platform = Platform::RuntimePlatform::Android) {
        engine.input().SetPlatform(platform);  // 1280 pixels wide: a touch drags past 38.4
        manager = &engine.CreateObject("Input").AddComponent<InputManager>();
        manager->Subscribe(&recorder);
    }
    // Members are destroyed in reverse order, the recorder before the engine that owns the
    // manager, so the listener is removed while both still exist.
    ~Pointer() override { manager->Unsubscribe(&recorder); }

    // Sample k is the state after frame k. The extra frames run with nothing queued, which shows
    // one-frame flags such as the click dropping again. Passing 0 leaves the fingers down, so the
    // next call continues the same gesture.
    std::vector<Sample> Play(const std::vector<InputFrame>& frames, int extraFrames = 1) {
        Platform::TouchFrames::Queue(engine.input(), frames);
        std::vector<Sample> samples;
        for (std::size_t k = 0; k < frames.size() + static_cast<std::size_t>(extraFrames); ++k) {
            engine.Step(0.016f);
            samples.push_back({manager->IsPressed(), manager->IsClicked(), manager->IsDrag()});
        }
        return samples;
    }

    static InputFrame Fingers(std::vector<Touch> touches) {
        InputFrame frame;
        frame.touches = std::move(touches);
        return frame;
    }

    Platform::Engine engine;
    // Belongs to the engine's object, so it is valid only as long as the engine.
    InputManager* manager = nullptr;
    Recorder recorder;
};

TEST_F(Pointer, ATapShorterThanThreePercentOfTheWidthClicksForOneFrameALongerOneDrags) {
    struct Case {
        float travel;
        bool clicks;
    };
    // 38 and 39 pixels sit on either side of the 38.4 limit. The cases share one manager, so state
    // left by one would show in the next.
    for (const Case c : {Case{0.0f, true}, Case{38.0f, true}, Case{39.0f, false}, Case{300.0f, false}}) {
        SCOPED_TRACE(c.travel);
        recorder.calls.clear();
        // Down, one move, up where the move ended, then a frame with no finger.
        const std::vector<Sample> s =
            Play(Platform::TouchFrames::Drag({{0, {400, 300}, {400 + c.travel, 300}}}, 1));
        ASSERT_EQ(s.size(), 4u);
        EXPECT_TRUE(s[0].pressed);
        EXPECT_FALSE(s[0].drag);
        EXPECT_EQ(s[1].drag, !c.clicks);
        EXPECT_FALSE(s[1].clicked);
        EXPECT_EQ(s[2].clicked, c.clicks);
        EXPECT_FALSE(s[2].pressed);
        EXPECT_FALSE(s[2].drag);
        EXPECT_FALSE(s[3].clicked);  // one frame only
        // A drag notifies just as a click does; only the flags tell them apart.
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"press", "unpress"}));
        EXPECT_EQ(manager->GetTouchCount(), 0);
    }
}

TEST_F(Pointer, APressOverTheSecondUiSystemReachesNothingUntilTheUpdateAfterItsRelease) {
    const int button = engine.input().AddUiElement({100, 100, 200, 80});
    const std::vector<Sample> s = Play(Platform::TouchFrames::Tap({150, 120}));
    for (const Sample& sample : s) {
        EXPECT_FALSE(sample.pressed || sample.clicked || sample.drag);
    }
    EXPECT_TRUE(recorder.calls.empty());

    // The same tap beside the element is an ordinary click, and so is one after the element went.
    Play(Platform::TouchFrames::Tap({350, 120}));
    engine.input().RemoveUiElement(button);
    const std::vector<Sample> after = Play(Platform::TouchFrames::Tap({150, 120}));
    EXPECT_TRUE(after[1].clicked);
    // The log was never cleared: the first pair comes from the tap beside the element, the second
    // from the tap after its removal, and the covered tap added nothing.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"press", "unpress", "press", "unpress"}));
}

TEST_F(Pointer, AFourthFingerIsIgnoredAndThePositionStaysWithTheFirstAfterAllLift) {
    Play({Fingers({{0, {10, 10}, {}, TouchPhase::Began},
                   {1, {20, 10}, {}, TouchPhase::Began},
                   {2, {30, 10}, {}, TouchPhase::Began},
                   {3, {40, 10}, {}, TouchPhase::Began}})},
         0);
    EXPECT_EQ(manager->GetTouchCount(), 3);
    // One press for each tracked finger, none for the fourth.
    EXPECT_EQ(recorder.calls.size(), 3u);
    Play({Fingers({{0, {15, 12}, {5, 2}, TouchPhase::Ended},
                   {1, {20, 10}, {}, TouchPhase::Ended},
                   {2, {30, 10}, {}, TouchPhase::Ended},
                   {3, {40, 10}, {}, TouchPhase::Ended}})});
    EXPECT_EQ(manager->GetTouchCount(), 0);
    EXPECT_EQ(manager->GetPosition(), Vector2(15, 12));
}

TEST_F(Pointer, ATwoFingerTwistRotatesOnlyPastTenDegreesWithTheSignedAngleFromItsStart) {
    struct Case {
        float degrees;
        bool rotates;
    };
    for (const Case c : {Case{9.0f, false}, Case{11.0f, true}, Case{-25.0f, true}}) {
        SCOPED_TRACE(c.degrees);
        const float rad = c.degrees * 3.14159265f / 180.0f;
        // The second finger circles the first at a radius of 100 pixels, starting straight to its
        // right, so the line between them turns by exactly the case's angle.
        const Vector2 turned{500 + 100 * std::cos(rad), 300 + 100 * std::sin(rad)};
        Play({Fingers({{0, {500, 300}, {}, TouchPhase::Began}, {1, {600, 300}, {}, TouchPhase::Began}}),
              Fingers({{0, {500, 300}, {}, TouchPhase::Stationary}, {1, turned, {}, TouchPhase::Moved}})},
             0);
        EXPECT_EQ(manager->IsRotating(), c.rotates);
        // The angle is reported below the threshold too: at 9 degrees it reads 9 while IsRotating
        // stays false.
        EXPECT_NEAR(manager->GetRotationAngle(), c.degrees, 1e-3f);
        // Both fingers lift so that the next case measures from a new starting line.
        Play({Fingers({{0, {500, 300}, {}, TouchPhase::Ended}, {1, turned, {}, TouchPhase::Ended}})});
        EXPECT_FALSE(manager->IsRotating());
    }
}

TEST_F(Pointer, PinchingScrollsOnlyOnceItsSumReachesTheMinimumAndLiftingAFingerStartsAgain) {
    // Both fingers drag side by side (no pinch), then part by 0.4 pixels a frame: a pinch of
    // 0.4 / 1280 * 10 = 0.003125 each, so the fourth frame's sum passes 0.01.
    auto twoFingers = [this](int second, float spread) {
        // The shared 60-pixel move exceeds the drag limit while the fingers stay 200 pixels apart,
        // so it adds nothing to the pinch sum.
        Play({Fingers({{0, {400, 300}, {}, TouchPhase::Began}, {second, {600, 300}, {}, TouchPhase::Began}}),
              Fingers({{0, {400, 360}, {}, TouchPhase::Moved}, {second, {600, 360}, {}, TouchPhase::Moved}})},
             0);
        std::vector<float> scroll;
        for (int k = 1; k <= 4; ++k) {
            // The offset counts from the starting points, so each finger moves by one spread per
            // frame and the gap grows by two.
            const float d = spread * static_cast<float>(k);
            Play({Fingers({{0, {400 - d, 360}, {}, TouchPhase::Moved},
                           {second, {600 + d, 360}, {}, TouchPhase::Moved}})},
                 0);
            scroll.push_back(manager->GetScrollDelta());
        }
        return scroll;
    };
    std::vector<float> scroll = twoFingers(1, 0.2f);
    EXPECT_FLOAT_EQ(scroll[0], 0.0f);
    // Three frames sum to 0.009375, still under 0.01; the fourth brings 0.0125.
    EXPECT_FLOAT_EQ(scroll[2], 0.0f);
    // What is reported is that frame's own pinch, not the accumulated sum.
    EXPECT_NEAR(scroll[3], 0.003125f, 1e-4f);
    EXPECT_TRUE(manager->IsScrolled());

    // Down to one finger, then a new second one: the sum starts from nothing.
    Play(
        {Fingers({{0, {399.2f, 360}, {}, TouchPhase::Stationary}, {1, {600.8f, 360}, {}, TouchPhase::Ended}}),
         Fingers({{0, {399.2f, 360}, {}, TouchPhase::Ended}})});
    scroll = twoFingers(5, 0.2f);
    // Had the earlier 0.0125 been kept, this third frame would already scroll.
    EXPECT_FLOAT_EQ(scroll[2], 0.0f);
}

class MousePointer : public Pointer {
  protected:
    MousePointer() : Pointer(Platform::RuntimePlatform::Desktop) {}
    // A negative heldButton means that no button is down, which is how a release is played.
    static InputFrame Mouse(Vector2 at, int heldButton) {
        InputFrame frame;
        frame.mousePosition = {at.x, at.y, 0};
        if (heldButton >= 0) {
            frame.mouseHeld[static_cast<std::size_t>(heldButton)] = true;
        }
        return frame;
    }
};

TEST_F(MousePointer, ADragReleasedWithoutMovementClicksAndEveryButtonNotifies) {
    const std::vector<Sample> s =
        Play({Mouse({100, 100}, 0), Mouse({200, 100}, 0), Mouse({200, 100}, 0), Mouse({200, 100}, -1)});
    EXPECT_TRUE(s[1].drag);
    EXPECT_FALSE(s[2].drag);  // the drag flag follows each frame's movement
    // The pointer rested for one frame before the release, which is enough for the earlier
    // 100-pixel drag to end as a click.
    EXPECT_TRUE(s[3].clicked);
    EXPECT_FALSE(s[4].clicked);

    recorder.calls.clear();
    // Button 1 this time, with the log cleared so that button 0's calls cannot satisfy the check.
    Play({Mouse({200, 100}, 1), Mouse({200, 100}, -1)});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"press", "unpress"}));
}

}  // namespace
}  // namespace BrasskeepClient
