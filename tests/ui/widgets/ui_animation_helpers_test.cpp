/*
 * Tests small interface helpers: flicker, clip player, alpha tween, press and click switches,
 * start-up helpers and the key that hides the interface. Each test owns a fresh engine, attaches
 * the helper to an object, and either calls its handler directly or steps frames to let its
 * updates run. The results are read from the object or component the helper acts on, so no state
 * passes between tests.
 */
#include "ui/widgets/ui_animation_helpers.h"

#include <gtest/gtest.h>

#include "platform/animation/legacy_animation.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

TEST(AnimationHelpers, ARandomFlickerWithoutAWidgetDisablesItselfAndWithZeroJitterOnlyDipsTheAlpha) {
    Platform::Engine engine;
    Platform::GameObject& o = engine.CreateObject("Icon");
    auto& idle = o.AddComponent<RandomAnimation>();
    EXPECT_FALSE(idle.enabled());

    auto& widget = o.AddComponent<Platform::Ui::Widget>();
    o.transform().SetLocalPosition({5, 6, 7});
    auto& flicker = o.AddComponent<RandomAnimation>();
    // Created without a widget, the component has already switched itself off. It therefore needs
    // Awake again to pick up the widget, and then enabling by hand, before any frame can animate
    // it.
    flicker.widget = &o;
    flicker.rndDelayBetweenAnimations = false;
    flicker.Awake();  // the widget was set after creation
    flicker.SetEnabled(true);
    float lowest = 1.0f;
    for (int i = 0; i < 30; ++i) {
        engine.Step(0.02f);
        // The lowest alpha over 0.6 seconds is kept because the dip may fall on any frame; the
        // position is compared on each one, since zero jitter must not move the object even
        // briefly.
        lowest = std::min(lowest, widget.alpha());
        EXPECT_EQ(o.transform().localPosition(), Platform::Vector3(5, 6, 7));
    }
    EXPECT_LT(lowest, 0.3f);
    EXPECT_NEAR(RandomAnimation::AnimateFunction(0.15f, 1.0f, 0.15f, 0.15f), 0.15f, 1e-6f);
}

TEST(AnimationHelpers, AClipPlaysOnceOnRealTimeAlsoWhenTheGameIsPaused) {
    Platform::Engine engine;
    Platform::GameObject& o = engine.CreateObject("Rage");
    auto& anim = o.AddComponent<Platform::Animation>();
    anim.clips = {{"click", 0.5f}, {"idle", 1.0f}};
    // With automatic play off, a running clip can only have been started by the player.
    anim.playAutomatically = false;
    auto& player = o.AddComponent<AnimationPlayer>();
    // Two clips give the indices 0 and 1, so 2 is out of range and must start nothing.
    player.PlayAnimation(2);
    EXPECT_FALSE(player.isPlaying);
    engine.time().SetTimeScale(0.0f);
    player.PlayAnimation(0);
    EXPECT_TRUE(anim.GetState(0)->enabled);
    engine.StepFrames(2, 0.1f);
    // Two frames of 0.1 are 0.2 of a 0.5 second clip, hence 0.4, although the time scale is zero.
    // Three more reach the full length and end it.
    EXPECT_NEAR(anim.GetState(0)->normalizedTime(), 0.4f, 1e-5f);
    engine.StepFrames(3, 0.1f);
    EXPECT_FALSE(player.isPlaying);
    EXPECT_FALSE(anim.GetState(0)->enabled);
}

TEST(AnimationHelpers, AnAlphaTweenOfNoDurationSetsTheMaterialsOwnCopyAtOnce) {
    Platform::Engine engine;
    Platform::GameObject& o = engine.CreateObject("Glow");
    auto shared = std::make_shared<Platform::Material>();
    o.AddComponent<Platform::Renderer>().sharedMaterials = {shared};
    // No engine step follows, so a duration of zero has to apply the value inside Begin and leave
    // the tween disabled.
    auto& tween = AnimAdditiveTweenAlpha::Begin(o, 0.0f, 0.25f);
    EXPECT_FLOAT_EQ(tween.value(), 0.25f);
    EXPECT_FALSE(tween.enabled());
    EXPECT_FLOAT_EQ(shared->color.a, 1.0f);  // the shared asset keeps its colour

    // The capture starts after the first tween, so the message can only come from the object
    // without a renderer.
    BrasskeepTest::CaptureLog log;
    Platform::GameObject& bare = engine.CreateObject("Bare");
    AnimAdditiveTweenAlpha::Begin(bare, 0.0f, 0.5f);
    EXPECT_TRUE(log.Contains("AnimAdditiveTweenAlpha: renderer not fount or shader doesn't have Main Color"));
}

TEST(AnimationHelpers, APressSwitchShowsOrHidesItsTargetWhileHeld) {
    Platform::Engine engine;
    Platform::GameObject& button = engine.CreateObject("Button");
    Platform::GameObject& target = engine.CreateObject("Target");
    auto& sw = button.AddComponent<UIButtonPressSwitch>();
    sw.target = &target;
    sw.state = false;
    // The target takes the value of state while pressed and the opposite on release, so false
    // hides it during the press.
    sw.OnPress(true);
    EXPECT_FALSE(target.activeSelf());
    sw.OnPress(false);
    EXPECT_TRUE(target.activeSelf());

    auto& activate = button.AddComponent<UIButtonActivateExtended>();
    activate.target = &target;
    activate.state = false;
    // The release above left the target shown, so the click has something to hide.
    activate.OnClick();
    EXPECT_FALSE(target.activeSelf());
}

TEST(AnimationHelpers, StartUpHelpersHideAndMoveOnce) {
    Platform::Engine engine;
    Platform::GameObject& o = engine.CreateObject("Hint");
    auto& show = o.AddComponent<UIShowHide>();
    show.isActivated = true;
    o.AddComponent<HideOnStart>();
    auto& move = o.AddComponent<UITranslateObject>();
    move.translate = {0, 10, 0};
    engine.StepFrames(3, 0.02f);
    EXPECT_FALSE(show.isActivated);
    EXPECT_TRUE(o.activeSelf());  // UIShowHide never deactivates by itself
    // Three frames were stepped, so a move repeated each frame would have ended at 30.
    EXPECT_EQ(o.transform().localPosition(), Platform::Vector3(0, 10, 0));
}

TEST(AnimationHelpers, TheUKeySwitchesTheInterfaceCameraOffAndOn) {
    Platform::Engine engine;
    Platform::GameObject& root = engine.CreateObject("Root");
    root.AddComponent<Platform::Ui::UiRoot>();
    auto& camera = root.AddComponent<Platform::Ui::UiCamera>();
    auto& hide = engine.CreateObject("Keys").AddComponent<HideUI>();
    for (const bool cameraOn : {false, true}) {
        Platform::InputFrame down;
        down.keysHeld = {"u"};
        engine.input().Queue(down);
        // The empty frame releases the key. Without it the second pass would continue the same
        // press, and the camera would not switch back on.
        engine.input().Queue({});
        engine.StepFrames(2, 0.02f);
        EXPECT_EQ(camera.enabled(), cameraOn);
        EXPECT_EQ(hide.isActive(), cameraOn);
    }
}

}  // namespace
}  // namespace BrasskeepClient
