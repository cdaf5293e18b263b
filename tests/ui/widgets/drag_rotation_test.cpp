#include "ui/widgets/drag_rotation.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"
#include "platform/physics/collider.h"

namespace BrasskeepClient {
namespace {

class DragRotation : public ::testing::Test {
  protected:
    DragRotation() {
        engine.screen() = {1280, 720, 160.0f};
        Platform::GameObject& root = engine.CreateObject("Root");
        root.AddComponent<Platform::Ui::UiRoot>();
        root.AddComponent<Platform::Ui::UiCamera>();
        card = &root.AddChild("Card");
        card->AddComponent<Platform::BoxCollider>().size = {200, 300, 1};
    }
    float Yaw() const { return card->transform().localEulerAngles().y; }
    void Drag(float dx, int steps) {
        Platform::TouchFrames::Queue(engine.input(),
                                     Platform::TouchFrames::Drag({{0, {640, 360}, {640 + dx, 360}}}, steps));
    }
    Platform::Engine engine;
    Platform::GameObject* card = nullptr;
};

TEST_F(DragRotation, ATouchDragPastTheMaximumTurnsOneStepWithASnapAndTheRestOfTheGestureIsIgnored) {
    auto& rotate = card->AddComponent<UIFixedRotate>();
    // Four moves of 10 pixels to the left: 2.8125 degrees each, past 10 at the fourth.
    Drag(-40, 4);
    engine.StepFrames(4, 0.02f);  // down (the drag begins past 5 pixels) and three moves
    EXPECT_NEAR(Yaw(), 8.4375f, 1e-3f);
    engine.Step(0.02f);  // the fourth: 11.25, the snap starts toward 180
    EXPECT_TRUE(rotate.isUpdating());
    engine.Step(0.02f);  // the finger lifts while the snap runs: ignored
    engine.StepFrames(10, 0.02f);
    EXPECT_FALSE(rotate.isUpdating());
    EXPECT_NEAR(Yaw(), 180.0f, 1e-2f);

    // The snap left drags ignored until a press or release it hears; a tap clears it and turns on.
    Platform::TouchFrames::Queue(engine.input(), Platform::TouchFrames::Tap({640, 360}));
    engine.StepFrames(12, 0.02f);
    EXPECT_NEAR(std::fmod(Yaw() + 360.0f, 360.0f), 0.0f, 1e-2f);
}

TEST_F(DragRotation, ARightDragSnapsBackToTheRestBelowAndAShortOneReleasesToTheNextStep) {
    auto& rotate = card->AddComponent<UIFixedRotate>();
    card->transform().SetLocalEulerAngles({0, 180, 0});
    Drag(40, 4);  // to the right: -11.25 from 180 snaps down to 180 - 180 = 0
    engine.StepFrames(20, 0.02f);
    EXPECT_NEAR(std::fmod(Yaw() + 360.0f, 360.0f), 0.0f, 1e-2f);

    Drag(20, 2);  // 5.6 degrees to the right, then release: up to the next step, 360
    engine.StepFrames(20, 0.02f);
    EXPECT_FALSE(rotate.isUpdating());
    EXPECT_NEAR(std::fmod(Yaw() + 360.0f, 360.0f), 0.0f, 1e-2f);
}

TEST_F(DragRotation, ADragBegunOnAnotherObjectIsTakenOverOnceItReachesTheCard) {
    card->AddComponent<UIFixedRotate>();
    Platform::GameObject& button = card->transform().parent()->gameObject().AddChild("Button");
    button.transform().SetLocalPosition({-300, 0, 0});
    button.AddComponent<Platform::BoxCollider>().size = {100, 100, 1};
    // From the button to the right in steps of 40: over the card at x 540 it takes the touch, and
    // the next step (-11.25 degrees) snaps it down to 180.
    Platform::TouchFrames::Queue(engine.input(),
                                 Platform::TouchFrames::Drag({{0, {340, 360}, {740, 360}}}, 10));
    engine.StepFrames(30, 0.02f);
    EXPECT_NEAR(Yaw(), 180.0f, 1e-2f);
}

TEST_F(DragRotation, AClickWithoutRotateOnClickTurnsOnlyTheScrollTwin) {
    auto& rotate = card->AddComponent<UIFixedRotate>();
    rotate.SetRotateOnClick(false);
    Platform::TouchFrames::Queue(engine.input(), Platform::TouchFrames::Tap({640, 360}));
    engine.StepFrames(12, 0.02f);
    EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);

    rotate.SetEnabled(false);
    rotate.RotateToStart();  // disabled: nothing
    EXPECT_FALSE(rotate.isUpdating());
    card->AddComponent<UIFixedScroll>();
    Platform::TouchFrames::Queue(engine.input(), Platform::TouchFrames::Tap({640, 360}));
    engine.StepFrames(12, 0.02f);
    EXPECT_NEAR(Yaw(), 180.0f, 1e-2f);
}

TEST_F(DragRotation, AFreeRotatorSpinsOnWithMomentumOnlyWhenAsked) {
    auto& slide = card->AddComponent<UISlideObjectRotate>();
    slide.addMomentum = false;
    Drag(-32, 2);
    engine.StepFrames(4, 0.02f);
    const float dragged = Yaw();
    EXPECT_NEAR(dragged, 9.0f, 1e-3f);  // two moves of 16 pixels, 4.5 degrees each
    engine.StepFrames(5, 0.02f);
    EXPECT_EQ(Yaw(), dragged);

    slide.addMomentum = true;
    Drag(-32, 2);
    engine.StepFrames(4, 0.02f);
    const float released = Yaw();
    engine.StepFrames(3, 0.02f);
    EXPECT_GT(Yaw(), released);
    engine.StepFrames(60, 0.02f);
    EXPECT_FALSE(slide.isUpdating());
}

}  // namespace
}  // namespace BrasskeepClient
