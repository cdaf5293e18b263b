/*
 * Drives animators through an Engine in fixed time steps and checks states, blends, clip events,
 * parameters and IK goals after each step. Controllers are read from JSON text, so the expected
 * times follow from the clip lengths, exit times and durations written there. Setting a parameter
 * changes no state by itself; the next engine step evaluates it. Components on the same object
 * record the calls they receive, which shows on which frame an event fired or which layer asked
 * for IK. The last test checks the messages for controllers that can't be read.
 */
#include "platform/animation/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"

namespace Platform {
namespace {

using BrasskeepTest::CaptureLog;
using BrasskeepTest::ErrorOf;

// A rifleman: idles on a 1 s loop with a footstep at its middle, shoots on "Attack" (the hit at
// 0.4 s of a 1.2 s clip), blends back to idle when the shot ends, dies on the "Death" trigger from
// any state.
constexpr const char* kRifleman = R"({
  "parameters": [{"name": "Attack", "type": "bool"}, {"name": "Death", "type": "trigger"},
                 {"name": "Health", "type": "float", "default": 100}, {"name": "WeaponType", "type": "int"}],
  "clips": [{"name": "Idle", "length": 1.0, "loop": true, "events": [{"time": 0.5, "function": "OnStep"}]},
            {"name": "Shoot", "length": 1.2,
             "events": [{"time": 0.4, "function": "OnHit", "int": 7}, {"time": 0.1, "function": "OnFlash"}]},
            {"name": "Die", "length": 2.0}],
  "layers": [{"name": "Base Layer", "defaultState": "Idle",
              "states": [{"name": "Shoot", "tag": "Attack", "clip": "Shoot"},
                         {"name": "Idle", "tag": "Idle", "clip": "Idle"},
                         {"name": "Die", "tag": "Death", "clip": "Die"}],
              "transitions": [{"from": "Idle", "to": "Shoot", "conditions": [{"parameter": "Attack", "mode": "if"}]},
                              {"from": "Shoot", "to": "Idle", "exitTime": 1.0, "duration": 0.25}],
              "anyStateTransitions": [{"to": "Die", "conditions": [{"parameter": "Death", "mode": "if"}]}]},
             {"name": "Upper", "weight": 0.5, "states": [{"name": "Aim", "tag": "Aim"}]}]
})";

class Listener : public Component {
  public:
    // Ties the function names used in the clip events to handlers. OnHit takes an int and so
    // receives the event's "int" value, 7; the other two take nothing.
    Listener() {
        AnswerMessage("OnHit", &Listener::OnHit);
        AnswerMessage("OnStep", &Listener::OnStep);
        AnswerMessage("OnFlash", &Listener::OnFlash);
    }
    std::vector<std::string> heard;

  private:
    void OnHit(int value) { heard.push_back("hit " + std::to_string(value) + " at frame " + Frame()); }
    void OnStep() { heard.push_back("step at frame " + Frame()); }
    void OnFlash() { heard.push_back("flash at frame " + Frame()); }
    // The count is already 1 while the first Step runs, so "frame 4" means during the fourth step.
    std::string Frame() const { return std::to_string(engine().time().frameCount()); }
};

class AnimatedUnit : public ::testing::Test {
  protected:
    // The references are bound in the order the members are declared, so engine has to stay first:
    // the object and its components are created from it.
    AnimatedUnit()
        : unit(engine.CreateObject("Rifleman")),
          animator(unit.AddComponent<Animator>()),
          listener(unit.AddComponent<Listener>()) {
        animator.SetController(std::make_shared<const AnimatorController>(
            AnimatorControllerFormat::Read(kRifleman, "Rifleman.json")));
    }
    // Asks anew each time, so a call after a Step shows the state after that step.
    AnimatorStateInfo Current() const { return animator.GetCurrentAnimatorStateInfo(0); }

    Engine engine;
    GameObject& unit;
    Animator& animator;
    Listener& listener;
};

TEST_F(AnimatedUnit, BoolParameterTakesTheTransitionOnTheNextEvaluation) {
    EXPECT_TRUE(Current().IsName("Idle"));
    // The hash covers the layer and the state, "Base Layer.Idle", while IsName above also accepts
    // the bare state name.
    EXPECT_EQ(Current().fullPathHash, Animator::StringToHash("Base Layer.Idle"));
    engine.Step(0.1f);
    EXPECT_TRUE(Current().IsTag("Idle"));

    animator.SetBool(Animator::StringToHash("Attack"), true);
    EXPECT_TRUE(animator.GetBool("Attack"));
    engine.Step(0.1f);
    EXPECT_EQ(Current().fullPathHash, Animator::StringToHash("Base Layer.Shoot"));
    EXPECT_EQ(Current().tagHash, Animator::StringToHash("Attack"));
    // The transition has no duration, so Shoot is current at once with no blend. It starts at 0 on
    // that frame; the 0.1 s of the step is not added to it.
    EXPECT_FLOAT_EQ(Current().normalizedTime, 0.0f);
    EXPECT_FLOAT_EQ(Current().length, 1.2f);
    EXPECT_FALSE(Current().loop);
    EXPECT_FALSE(animator.IsInTransition(0));
    // The second layer plays on by itself.
    EXPECT_EQ(animator.layerCount(), 2);
    // This layer names no default state, and its single state is the one playing.
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(1).IsName("Upper.Aim"));
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(1), 0.5f);
}

// With steps of 0.1 s, OnFlash at 0.1 s falls on frame 1 and OnHit at 0.4 s on frame 4, although
// the controller lists OnHit first.
TEST_F(AnimatedUnit, ClipEventsReachEveryAnsweringComponentOnTheFrameTheirTimeIsReached) {
    Listener& second = unit.AddComponent<Listener>();
    animator.Play("Shoot");
    engine.StepFrames(3, 0.1f);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"flash at frame 1"}));
    engine.Step(0.1f);  // 0.4 s into the clip: the hit moment
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"flash at frame 1", "hit 7 at frame 4"}));
    EXPECT_EQ(second.heard, listener.heard);
    // Ten steps in all bring the clip to 1.0 s. That is short of the 1.2 s where the blend to Idle
    // would begin, so no footstep can add to the count.
    engine.StepFrames(6, 0.1f);  // on to the end of the shot: nothing fires twice
    EXPECT_EQ(listener.heard.size(), 2u);
}

// Ten steps of 0.25 s make 2.5 s, or 2.5 passes of the 1 s clip. The footstep at 0.5 s is reached
// at 0.5, 1.5 and 2.5 s, which are steps 2, 6 and 10. Quarters are exact in binary, so the last
// step lands right on its event.
TEST_F(AnimatedUnit, LoopingClipRunsPastOneAndFiresOncePerPassInScaledTime) {
    engine.StepFrames(10, 0.25f);
    EXPECT_TRUE(Current().loop);
    EXPECT_FLOAT_EQ(Current().normalizedTime, 2.5f);
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"step at frame 2", "step at frame 6", "step at frame 10"}));

    engine.time().SetTimeScale(0.0f);
    // Frames still pass at time scale 0, but the clip stands still.
    engine.StepFrames(4, 0.25f);
    EXPECT_FLOAT_EQ(Current().normalizedTime, 2.5f);
    engine.time().SetTimeScale(2.0f);
    animator.speed = 0.5f;
    // Time scale and animator speed multiply: 0.25 s * 2 * 0.5 moves the clip by 0.25, from 2.5 to
    // 2.75.
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(Current().normalizedTime, 2.75f);

    // A single long frame fires every pass it covered, in order.
    listener.heard.clear();
    animator.speed = 1.0f;
    engine.time().SetTimeScale(1.0f);
    // The clip runs from 2.75 to 5.75 and passes the footsteps at 3.5, 4.5 and 5.5.
    engine.Step(3.0f);
    EXPECT_EQ(listener.heard.size(), 3u);
}

TEST_F(AnimatedUnit, ExitTimeTransitionBlendsIntoTheNextStateThenSettles) {
    animator.Play("Shoot");
    // The exit time counts in clip lengths: 1.0 of a 1.2 s clip is 1.2 s, or twelve steps.
    engine.StepFrames(12, 0.1f);  // the shot has ended: the blend back to idle begins
    ASSERT_TRUE(animator.IsInTransition(0));
    // While a blend runs, the state being left is still the current one and the target is reported
    // as the next.
    EXPECT_TRUE(Current().IsTag("Attack"));
    EXPECT_TRUE(animator.GetNextAnimatorStateInfo(0).IsTag("Idle"));
    engine.Step(0.1f);
    // Shoot does not loop, yet its time runs on past 1 during the blend instead of stopping at the
    // end.
    EXPECT_GT(Current().normalizedTime, 1.0f);
    EXPECT_FLOAT_EQ(animator.GetNextAnimatorStateInfo(0).normalizedTime, 0.1f);
    // 0.1 + 0.15 s fills the 0.25 s blend. Idle becomes current and keeps the time it gained while
    // blending in, so it stands at 0.25 and not at 0.
    engine.Step(0.15f);
    EXPECT_FALSE(animator.IsInTransition(0));
    EXPECT_TRUE(Current().IsName("Idle"));
    EXPECT_FLOAT_EQ(Current().normalizedTime, 0.25f);
    // With no blend running, the next state's info is empty and its hash is 0.
    EXPECT_EQ(animator.GetNextAnimatorStateInfo(0).fullPathHash, 0);
}

TEST_F(AnimatedUnit, AnyStateTriggerIsUsedUpAndDoesNotRestartItsOwnState) {
    animator.Play("Shoot");
    animator.SetTrigger("Death");
    engine.Step(0.1f);
    EXPECT_TRUE(Current().IsTag("Death"));
    // GetBool also reads triggers; false here means the transition used it up.
    EXPECT_FALSE(animator.GetBool("Death"));
    engine.Step(0.5f);
    // Die is now at 0.5 s. The second trigger must not send it back to the start: after another
    // 0.5 s it is at 1.0 s of 2.0, so 0.5, where a restart would give 0.
    animator.SetTrigger("Death");
    engine.Step(0.5f);
    EXPECT_TRUE(Current().IsName("Die"));
    EXPECT_FLOAT_EQ(Current().normalizedTime, 0.5f);
    // The trigger stays set while nothing uses it.
    EXPECT_TRUE(animator.GetBool("Death"));
}

TEST_F(AnimatedUnit, ParametersByNameOrHashAndWarningsForUnknownOrMistypedOnes) {
    // No call has set Health yet, so this is the default from the controller.
    EXPECT_FLOAT_EQ(animator.GetFloat("Health"), 100.0f);
    animator.SetFloat(Animator::StringToHash("Health"), 40.0f);
    animator.SetInteger("WeaponType", 2);
    EXPECT_FLOAT_EQ(animator.GetFloat(Animator::StringToHash("Health")), 40.0f);
    EXPECT_EQ(animator.GetInteger(Animator::StringToHash("WeaponType")), 2);

    CaptureLog log;
    animator.SetBool("Missing", true);
    // Reading an unknown parameter gives false and does not throw.
    EXPECT_FALSE(animator.GetBool("Missing"));
    // Attack is a bool. The mistyped call is logged and leaves the value as it was.
    animator.SetFloat("Attack", 1.0f);
    EXPECT_FALSE(animator.GetBool("Attack"));
    animator.SetInteger(Animator::StringToHash("Missing"), 1);
    EXPECT_TRUE(log.Contains("Parameter 'Missing' does not exist. (Rifleman)"));
    // A call by hash has no name to report, so the warning shows the number.
    EXPECT_TRUE(log.Contains("Parameter hash " + std::to_string(Animator::StringToHash("Missing")) +
                             " does not exist. (Rifleman)"));
    EXPECT_TRUE(log.Contains("Parameter 'Attack' is not a Float. (Rifleman)"));
    // Emptied first, so that the check below sees only what is logged after warnings are switched
    // off.
    log.Clear();
    animator.logWarnings = false;
    animator.SetBool("Missing", true);
    animator.Play("Nowhere");
    EXPECT_TRUE(log.Lines().empty());
    // A layer that does not exist is an error, not a warning, so logWarnings does not silence it.
    EXPECT_EQ(ErrorOf([&] { animator.GetCurrentAnimatorStateInfo(2); }), "Animator Rifleman has no layer 2");
}

TEST_F(AnimatedUnit, ACopyStartsAfreshAndPlaysOnItsOwn) {
    animator.SetBool("Attack", true);
    // The original enters Shoot before it is copied, so a copy that took over the running state or
    // the parameter would show it below.
    engine.Step(0.3f);
    GameObject& copy = engine.Instantiate(unit);
    Animator& copied = *copy.GetComponent<Animator>();
    EXPECT_TRUE(copied.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FALSE(copied.GetBool("Attack"));
    // The copy stays in Idle through a step of its own, since its Attack is still false.
    engine.Step(0.1f);
    EXPECT_TRUE(Current().IsName("Shoot"));
    EXPECT_TRUE(copied.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

// Aiming (a 1 s clip) turns into firing (a 2 s loop) at three quarters of the aim, over 0.5 s.
constexpr const char* kAimThenFire = R"({
  "clips": [{"name": "Aim", "length": 1.0}, {"name": "Fire", "length": 2.0, "loop": true}],
  "layers": [{"name": "Base Layer", "defaultState": "Aim", "ikPass": true,
              "states": [{"name": "Aim", "tag": "Aiming", "clip": "Aim"}, {"name": "Fire", "tag": "Firing", "clip": "Fire"}],
              "transitions": [{"from": "Aim", "to": "Fire", "exitTime": 0.75, "duration": 0.5}]},
             {"name": "Face", "states": [{"name": "Blank"}]}]
})";

TEST(AnimatorExitTime, TheTransitionStartsAtItsExitTimeWithTheStateInfoOfBothSides) {
    Engine engine;
    GameObject& gunner = engine.CreateObject("Gunner");
    Animator& animator = gunner.AddComponent<Animator>();
    animator.SetController(std::make_shared<const AnimatorController>(
        AnimatorControllerFormat::Read(kAimThenFire, "Gunner.json")));
    struct State {
        const char* name;
        const char* tag;
        float normalizedTime;
        float length;
        bool loop;
    };
    struct Frame {
        const char* what;
        State current;
        std::optional<State> next;
    };
    // Null name and tag with zeros elsewhere: what the next state's info should look like when no
    // blend runs.
    const State none{};
    // Each row is the result of one 0.25 s step, so the rows depend on their order. Aim lasts 1 s
    // and reaches its exit time 0.75 on the third step. The 0.5 s blend takes two more steps, in
    // which Fire, 2 s long, gains 0.25 / 2 = 0.125 each, so it becomes current at 0.25.
    const Frame frames[] = {
        {"aiming", {"Aim", "Aiming", 0.25f, 1, false}, std::nullopt},
        {"still short of the exit time", {"Aim", "Aiming", 0.5f, 1, false}, std::nullopt},
        {"the exit time: the blend begins",
         {"Aim", "Aiming", 0.75f, 1, false},
         State{"Fire", "Firing", 0, 2, true}},
        {"both play while it blends",
         {"Aim", "Aiming", 1.0f, 1, false},
         State{"Fire", "Firing", 0.125f, 2, true}},
        {"the blend is over", {"Fire", "Firing", 0.25f, 2, true}, std::nullopt},
        {"firing on", {"Fire", "Firing", 0.375f, 2, true}, std::nullopt},
    };
    // A null name or tag stands for hash 0, so the same check serves real states and the empty
    // one.
    auto expectState = [](const AnimatorStateInfo& info, const State& s) {
        EXPECT_EQ(info.fullPathHash,
                  s.name != nullptr ? Animator::StringToHash(std::string("Base Layer.") + s.name) : 0);
        EXPECT_EQ(info.tagHash, s.tag != nullptr ? Animator::StringToHash(s.tag) : 0);
        EXPECT_FLOAT_EQ(info.normalizedTime, s.normalizedTime);
        EXPECT_FLOAT_EQ(info.length, s.length);
        EXPECT_EQ(info.loop, s.loop);
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        engine.Step(0.25f);
        expectState(animator.GetCurrentAnimatorStateInfo(0), f.current);
        // The next state's info is compared even outside a blend, so a leftover from a finished
        // blend would fail.
        EXPECT_EQ(animator.IsInTransition(0), f.next.has_value());
        expectState(animator.GetNextAnimatorStateInfo(0), f.next.value_or(none));
    }
}

// Holds a hand on a target while switched on, as IK components do.
class HandOnTarget : public Component, public AnimatorIKReceiver {
  public:
    bool active = true;
    std::vector<int> layers;
    void OnAnimatorIK(int layerIndex) override {
        layers.push_back(layerIndex);
        Animator& animator = *GetComponent<Animator>();
        animator.SetIKPosition(AvatarIKGoal::RightHand, {1, 2, 3});
        animator.SetIKPositionWeight(AvatarIKGoal::RightHand, active ? 0.8f : 0.0f);
        // 7 lies outside the range of a weight on purpose; the test below expects to read back 1.
        animator.SetIKRotationWeight(AvatarIKGoal::RightHand, active ? 7.0f : 0.0f);
        animator.SetLookAtPosition({0, 1.7f, 5});
        // When inactive, the look-at weight is not set to 0 but left alone, unlike the hand
        // weights above. The test relies on this to see that a weight nobody sets falls back by
        // itself.
        if (active) {
            animator.SetLookAtWeight(0.6f, 0.1f);
        }
    }
};

TEST(AnimatorIK, TheLayersWithAnIKPassAskForGoalsEachFrameAndUnsetWeightsFallToZero) {
    Engine engine;
    GameObject& gunner = engine.CreateObject("Gunner");
    Animator& animator = gunner.AddComponent<Animator>();
    HandOnTarget& hand = gunner.AddComponent<HandOnTarget>();
    animator.SetController(std::make_shared<const AnimatorController>(
        AnimatorControllerFormat::Read(kAimThenFire, "Gunner.json")));
    engine.Step(0.1f);
    // One step gives one call, for layer 0 only: the "Face" layer of this controller has no
    // "ikPass".
    EXPECT_EQ(hand.layers, std::vector<int>{0});
    // Held by reference and read again after the next step, so it has to show the new values
    // without another GetIKGoal call.
    const IKGoalRecord& right = animator.GetIKGoal(AvatarIKGoal::RightHand);
    EXPECT_EQ(right.position, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(right.positionWeight, 0.8f);
    EXPECT_FLOAT_EQ(right.rotationWeight, 1.0f);
    EXPECT_FLOAT_EQ(animator.lookAt().weight, 0.6f);
    EXPECT_FLOAT_EQ(animator.lookAt().bodyWeight, 0.1f);
    // The component passes only two look-at weights; the head weight it leaves out is 1.
    EXPECT_FLOAT_EQ(animator.lookAt().headWeight, 1.0f);

    hand.active = false;
    engine.Step(0.1f);
    EXPECT_FLOAT_EQ(right.positionWeight, 0.0f);
    EXPECT_FLOAT_EQ(animator.lookAt().weight, 0.0f);
    EXPECT_EQ(animator.lookAt().position, Vector3(0, 1.7f, 5));  // positions are still set

    animator.SetEnabled(false);
    engine.Step(0.1f);
    // Two calls came from the first two steps, and the step with the animator disabled adds none.
    EXPECT_EQ(hand.layers.size(), 2u);
}

TEST(AnimatorControllerFormat, BadControllersFailNamingTheEntry) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text has one fault that must be reported first. The cases with a bad event time or a
    // repeated parameter have no layers at all, yet the message names the clip or parameter, so
    // those are checked before the lack of layers is.
    const Case cases[] = {
        {R"([1])", "c.json: controller: expected an object"},
        {R"({"layers": []})", "c.json: layers: a controller needs a layer"},
        {R"({"layers": [{"name": "L", "states": []}]})", "c.json: layer \"L\": a layer needs a state"},
        {R"({"clips": [{"name": "A", "length": 0}], "layers": [{"name": "L", "states": [{"name": "S"}]}]})",
         "c.json: clip \"A\": \"length\" must be a number from 0.001 to 100000"},
        {R"({"clips": [{"name": "A", "events": [{"time": 2, "function": "F"}]}]})",
         "c.json: clip \"A\" event \"F\": \"time\" must be a number from 0 to 1"},
        {R"({"layers": [{"name": "L", "states": [{"name": "S", "clip": "B"}]}]})",
         "c.json: state \"L.S\": no clip \"B\""},
        {R"({"layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S"}]}]})",
         "c.json: layer \"L\" transition from \"S\": a transition without conditions needs an exit time"},
        {R"({"parameters": [{"name": "P", "type": "bool"}], "layers": [{"name": "L", "states": [{"name": "S"}],
             "anyStateTransitions": [{"to": "S", "conditions": [{"parameter": "P", "mode": "greater"}]}]}]})",
         "c.json: layer \"L\" any-state transition: the condition's mode does not fit parameter \"P\""},
        {R"({"parameters": [{"name": "P", "type": "bool"}, {"name": "P", "type": "int"}]})",
         "c.json: parameter \"P\": named twice"},
        {R"({"layers": [{"name": "L", "defaultState": "X", "states": [{"name": "S"}]}]})",
         "c.json: layer \"L\": no state \"X\""},
    };
    for (const Case& c : cases) {
        // The whole message is compared, including the file name passed to Read, and the
        // controller text is shown when a case fails.
        EXPECT_EQ(ErrorOf([&] { AnimatorControllerFormat::Read(c.text, "c.json"); }), c.message) << c.text;
    }
}

}  // namespace
}  // namespace Platform
