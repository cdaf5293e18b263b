/*
 * Feeds hand-made input frames to an engine and checks what game code would read from them after
 * each step. One queued frame is taken per Step, so the tests queue first, step, and then query or
 * let a component record the state in its Update. The touch tests do the same with generated
 * gestures, comparing one text line per frame. Only the rectangle test uses an Input without an
 * engine, since it needs no frames.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"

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
    // A frame describes the whole held state, not a change. This one releases the mouse button and
    // the escape key simply by leaving them out.
    InputFrame release;
    release.touches = {{3, {12, 20}, {2, 0}, TouchPhase::Ended}};
    release.scroll = 1.5f;
    release.mousePosition = {130, 40, 0};

    engine.Step(0.016f);
    // A reference, so the same name shows the new state after each later Step.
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
    // With no new frame a touch that had just begun stays down but turns Stationary, so Began is
    // seen for one step only.
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);

    engine.input().Queue(release);
    engine.Step(0.016f);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_TRUE(in.GetKeyUp("escape"));
    EXPECT_FLOAT_EQ(in.scrollDelta(), 1.5f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse ScrollWheel"), 1.5f);
    // The mouse axes are the movement since the last position: 130 - 100 = 30 and 40 - 50 = -10.
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 30.0f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), -10.0f);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);

    // An ended touch is reported for one step and then dropped, and the scroll does not carry
    // over.
    engine.Step(0.016f);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_FLOAT_EQ(in.scrollDelta(), 0.0f);
}

TEST(Input, UiElementsCoverTheirRectangleUntilRemovedAndTheirFarEdgesAreOutside) {
    Input input;
    const int bar = input.AddUiElement({0, 0, 100, 20});
    const int button = input.AddUiElement({50, 10, 10, 10});
    EXPECT_NE(bar, button);
    EXPECT_TRUE(input.IsOverUiElement({0, 0}));
    // The bar spans x from 0 up to but not including 100, so x = 100 is already outside. At y = 19
    // the point below is inside both rectangles, whose far edge is y = 20.
    EXPECT_FALSE(input.IsOverUiElement({100, 5}));
    EXPECT_TRUE(input.IsOverUiElement({55, 19}));
    input.RemoveUiElement(bar);
    EXPECT_TRUE(input.IsOverUiElement({55, 19}));  // still under the button
    EXPECT_FALSE(input.IsOverUiElement({5, 5}));
    input.RemoveUiElement(bar);  // twice: nothing
    input.RemoveUiElement(button);
    EXPECT_FALSE(input.IsOverUiElement({55, 15}));
    EXPECT_NE(input.AddUiElement({0, 0, 1, 1}), button);  // ids are not reused
}

// Reads the touches in Update, as the game's input code does, one line per frame.
class TouchReader : public Component {
  public:
    // One entry per Update. A frame without touches adds an empty string, so the entries also
    // count the frames.
    std::vector<std::string> frames;
    Vector2 twoFingerTravel;  // the fingers' mean movement while both move

    void Update() override {
        const Input& in = engine().input();
        std::string line;
        for (int i = 0; i < in.touchCount(); ++i) {
            const Touch& t = in.GetTouch(i);
            // Indexed by the value of the phase, so the names must stay in the order of the
            // TouchPhase enumerators.
            static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
            line += (i > 0 ? " " : "") + std::to_string(t.fingerId) + ":" +
                    kPhases[static_cast<int>(t.phase)] + "@" +
                    std::to_string(static_cast<int>(t.position.x)) + "," +
                    std::to_string(static_cast<int>(t.position.y));
        }
        frames.push_back(line);
        // Frames in which either finger begins, rests or lifts are left out of the sum.
        if (in.touchCount() == 2 && in.GetTouch(0).phase == TouchPhase::Moved &&
            in.GetTouch(1).phase == TouchPhase::Moved) {
            twoFingerTravel += (in.GetTouch(0).deltaPosition + in.GetTouch(1).deltaPosition) * 0.5f;
        }
    }
};

TEST(TouchFrames, ATapIsOneFrameDownAndOneUpAtTheSamePoint) {
    Engine engine;
    TouchReader& reader = engine.CreateObject("reader").AddComponent<TouchReader>();
    TouchFrames::Queue(engine.input(), TouchFrames::Tap({120, 340}, 4));
    // Two frames carry the tap. The third step shows that the touch is gone afterwards.
    engine.StepFrames(3, 0.016f);
    EXPECT_EQ(reader.frames, (std::vector<std::string>{"4:Began@120,340", "4:Ended@120,340", ""}));
}

TEST(TouchFrames, TwoFingerDragMovesBothFingersInStepsThenLiftsThem) {
    Engine engine;
    TouchReader& reader = engine.CreateObject("reader").AddComponent<TouchReader>();
    TouchFrames::Queue(engine.input(),
                       TouchFrames::Drag({{0, {100, 100}, {100, 160}}, {1, {200, 100}, {200, 160}}}, 3));
    // Three steps over 60 units move each finger by 20 a frame: y = 120, 140, 160. With the frames
    // for Began and Ended that makes five, and the sixth is empty.
    engine.StepFrames(6, 0.016f);
    EXPECT_EQ(reader.frames, (std::vector<std::string>{
                                 "0:Began@100,100 1:Began@200,100",
                                 "0:Moved@100,120 1:Moved@200,120",
                                 "0:Moved@100,140 1:Moved@200,140",
                                 "0:Moved@100,160 1:Moved@200,160",
                                 "0:Ended@100,160 1:Ended@200,160",
                                 "",
                             }));
    EXPECT_NEAR(reader.twoFingerTravel.x, 0.0f, 1e-4f);
    // Both fingers move alike, so their mean is 20 per moved frame, and three such frames give 60.
    EXPECT_NEAR(reader.twoFingerTravel.y, 60.0f, 1e-4f);
}

}  // namespace
}  // namespace Platform
