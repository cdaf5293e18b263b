// The animator-driven unit animation and its event player, frame by frame on a small scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "presentation/animation/animator_events.h"
#include "presentation/animation/disappear.h"
#include "presentation/animation/turn_rule.h"
#include "presentation/animation/unit_mecanim_animation.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

// One turn between two yaws in degrees, with the type and the seconds expected for it.
struct TurnCase {
    float fromYaw;
    float toYaw;
    TurnType type;
    float time;
};

// The rule takes d = from - to without wrapping it to the shorter way round, so 350 to 30 gives d
// = 320 and a left turn although the right turn would be shorter. A quarter turn takes 0.45 s and
// smaller ones their share, as 40 degrees take 0.45 * 40 / 90 = 0.2 s. Larger left or right turns
// stay at 0.45 s, and a turn around has its own time of 0.56 s.
TEST(TurnRuleTest, AnglesGiveTheTurnTypeAndItsShareOfTheTurnTime) {
    const TurnCase cases[] = {
        {10, 50, TurnType::Right, 0.45f * 40 / 90},  // d = -40
        {50, 10, TurnType::Left, 0.45f * 40 / 90},
        {350, 30, TurnType::Left, 0.45f},  // d = 320: past the right-hand band
        {30, 300, TurnType::Left, 0.45f},  // d = -270: in no band, so left
        {0, 180, TurnType::Back, 0.56f},
        {0, 135, TurnType::Left, 0.45f},  // the bounds of a turn around are strict
        {0, 225, TurnType::Left, 0.45f},
        {270, 0, TurnType::Right, 0.45f},  // d = 270: the far right band
        {0, 4.9f, TurnType::None, 0.0f},
        {0, 5.0f, TurnType::Right, 0.45f * 5 / 90},
        {0, 90.0f, TurnType::Right, 0.45f},
        {0, 89.9f, TurnType::Right, 0.45f * 89 / 90},  // whole degrees only
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromYaw) + " -> " + std::to_string(c.toYaw));
        const TurnChoice choice = GetTurnTypeAndTimeFromYaws(c.fromYaw, c.toYaw, 0.45f, 0.56f);
        EXPECT_EQ(choice.type, c.type);
        EXPECT_NEAR(choice.time, c.time, 1e-4f);
    }
}

// The rotations must come back as the same whole degrees they were built from: one degree is worth
// 0.005 s, so a tolerance of 0.001 s still catches a degree lost in the conversion. The second
// pair is half a turn apart and gives Back.
TEST(TurnRuleTest, RotationsAreComparedByTheirYaws) {
    const TurnChoice right = GetTurnTypeAndTime(Platform::Quaternion::Euler(0, 10, 0),
                                                Platform::Quaternion::Euler(0, 50, 0), 0.45f, 0.56f);
    EXPECT_EQ(right.type, TurnType::Right);
    EXPECT_NEAR(right.time, 0.2f, 1e-3f);
    const TurnChoice back = GetTurnTypeAndTime(Platform::Quaternion::Euler(0, 100, 0),
                                               Platform::Quaternion::Euler(0, -80, 0), 0.45f, 0.56f);
    EXPECT_EQ(back.type, TurnType::Back);
    EXPECT_FLOAT_EQ(back.time, 0.56f);
}

// Records the frame at which each message of the animation data arrived.
class MomentRecorder final : public Platform::Component {
  public:
    MomentRecorder() { Answer(); }
    // A copied recorder registers its handlers itself, just as a newly made one does.
    MomentRecorder(const MomentRecorder& other) : Platform::Component(other) { Answer(); }
    std::vector<std::string> log;
    // Counts this component's own updates. A message is stamped with the count at its arrival, so
    // the stamp depends on whether the recorder updates before or after the sender within a step.
    int frame = 0;
    void Update() override { ++frame; }

  private:
    // The strings must match the method names in the event entries exactly, since messages are
    // found by name. Hide is the one that takes a parameter.
    void Answer() {
        AnswerMessage("OnHit", &MomentRecorder::Hit);
        AnswerMessage("OnJump", &MomentRecorder::Jump);
        AnswerMessage("OnDeathDisappearEffect", &MomentRecorder::Disappear);
        AnswerMessage("OnHideObjectWithDuration", &MomentRecorder::Hide);
    }
    void Hit() { log.push_back("hit@" + std::to_string(frame)); }
    void Jump() { log.push_back("jump@" + std::to_string(frame)); }
    void Disappear() { log.push_back("disappear@" + std::to_string(frame)); }
    // to_string writes six decimals, so 1.5 is logged as "hide 1.500000".
    void Hide(float seconds) { log.push_back("hide " + std::to_string(seconds)); }
};

// A small controller with known timing. Attack lasts 0.5 s and Jump 0.4 s, and both return to Idle
// when their clip ends. Death can start from any state, but only while AfterDeath is not set;
// otherwise a body in its final pose would start dying again, as both flags stay set. No
// transition leaves AfterDeath, and no state takes up TakeDamage, which a test below relies on.
constexpr const char* kController = R"({
  "parameters": [
    {"name": "Walk", "type": "bool"}, {"name": "Attack", "type": "bool"}, {"name": "AimSwitch", "type": "bool"},
    {"name": "TakeDamage", "type": "bool"}, {"name": "Death", "type": "bool"}, {"name": "AfterDeath", "type": "bool"},
    {"name": "Jump", "type": "bool"}, {"name": "Revive", "type": "bool"}, {"name": "Spawn", "type": "bool"},
    {"name": "Idle", "type": "bool"}, {"name": "TurnLeft", "type": "bool"}, {"name": "TurnRight", "type": "bool"},
    {"name": "TurnBack", "type": "bool"}, {"name": "WeaponType", "type": "int"}, {"name": "FoeWeaponType", "type": "int"},
    {"name": "DamageType", "type": "int"}, {"name": "DamageSide", "type": "int"}, {"name": "IdleType", "type": "int"},
    {"name": "UnitType", "type": "int"}, {"name": "Aim", "type": "float"}, {"name": "Health", "type": "float"},
    {"name": "PrevHealth", "type": "float"}],
  "clips": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Attack", "length": 0.5},
            {"name": "Jump", "length": 0.4}, {"name": "Death", "length": 0.5},
            {"name": "AfterDeath", "length": 1, "loop": true}],
  "layers": [{"name": "Base Layer", "defaultState": "Idle",
    "states": [{"name": "Idle", "tag": "Idle", "clip": "Idle"}, {"name": "Attack", "tag": "Attack", "clip": "Attack"},
               {"name": "Jump", "tag": "Jump", "clip": "Jump"}, {"name": "Death", "tag": "Death", "clip": "Death"},
               {"name": "AfterDeath", "tag": "AfterDeath", "clip": "AfterDeath"}],
    "transitions": [
      {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "Attack", "mode": "if"}]},
      {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "if"}]},
      {"from": "Attack", "to": "Idle", "exitTime": 1},
      {"from": "Jump", "to": "Idle", "exitTime": 1},
      {"from": "Death", "to": "AfterDeath", "exitTime": 1, "conditions": [{"parameter": "AfterDeath", "mode": "if"}]}],
    "anyStateTransitions": [{"to": "Death", "conditions": [{"parameter": "Death", "mode": "if"},
                                                           {"parameter": "AfterDeath", "mode": "ifNot"}]}]}]
})";

// Builds an entry that sends a message. The state name needs its layer in front, and the time is a
// fraction of the state's length: 0.5 in the 0.5 s attack means 0.25 s after it starts.
AnimEvent Message(std::string state, float at, std::string method) {
    AnimEvent e;
    e.stateName = "Base Layer." + std::move(state);
    e.fireTime = at;
    e.MethodCall = std::move(method);
    return e;
}

// Sets up a unit with an animator, an animation and a recorder, and keeps the event table on a
// separate object that serves as the prefab. Each test starts after one step, with an empty log
// and the frame count back at 0, so frame 1 is the first step of the test itself.
class UnitAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::GameObject& prefab = engine_.CreateObject("SoldierEvents");
        auto& table = prefab.AddComponent<AnimatorEvents>();
        table.Events = {Message("Attack", 0.5f, "OnHit"), Message("Jump", 0.5f, "OnJump"),
                        Message("Death", 0.8f, "OnDeathDisappearEffect")};
        // Every entry goes through Init before its table is played; the tests that fill a table
        // themselves do the same.
        for (AnimEvent& e : table.Events) {
            e.Init();
        }
        Platform::GameObject& unit = engine_.CreateObject("Soldier");
        recorder_ = &unit.AddComponent<MomentRecorder>();
        animator_ = &unit.AddComponent<Platform::Animator>();
        animator_->SetController(std::make_shared<Platform::AnimatorController>(
            Platform::AnimatorControllerFormat::Read(kController, "soldier")));
        animation_ = &unit.AddComponent<UnitMecanimAnimation>();
        // A random start would make the frame numbers differ from run to run.
        animation_->randomizeAnimationOnStart = false;
        animation_->eventsPrefab = &table;
        engine_.Step(kDt);  // the first frame makes the unit's own event player
        recorder_->log.clear();
        recorder_->frame = 0;
    }

    // Tries the state names of kController one after another, because the state info can only be
    // asked whether it has a given name. A state added to the controller must be added here too,
    // or it reads as "?".
    std::string State() const {
        const auto info = animator_->GetCurrentAnimatorStateInfo(0);
        for (const char* name : {"Idle", "Attack", "Jump", "Death", "AfterDeath"}) {
            if (info.IsName(name)) {
                return name;
            }
        }
        return "?";
    }

    // At this step a 0.5 s clip fills five frames, which is how the expected lists below are
    // counted.
    static constexpr float kDt = 0.1f;
    Platform::Engine engine_{Platform::EngineConfig{}};
    MomentRecorder* recorder_ = nullptr;
    Platform::Animator* animator_ = nullptr;
    UnitMecanimAnimation* animation_ = nullptr;
};

TEST_F(UnitAnimationTest, AnAttackRunsUntilItsStateEndsAndItsHitComesAtTheAnimatedMoment) {
    ASSERT_NE(animation_->GetEvents(), nullptr);
    animation_->Attack();
    EXPECT_TRUE(animation_->IsAttack());  // the pending request counts before the state is reached
    std::vector<std::string> frames;
    for (int f = 1; f <= 8; ++f) {
        engine_.Step(kDt);
        // Each entry reads as the state, then + or - for what the animation reports, then A while
        // the request is still set in the animator.
        frames.push_back(State() + (animation_->IsAttack() ? "+" : "-") +
                         (animator_->GetBool("Attack") ? "A" : ""));
    }
    // Frame 1 takes the request, frame 2 clears it; 0.5 s of attack then back to idle.
    EXPECT_EQ(frames, (std::vector<std::string>{"Attack+A", "Attack+", "Attack+", "Attack+", "Attack+",
                                                "Idle-", "Idle-", "Idle-"}));
    // The attack is entered at 0 in frame 1 and stands at 0.6 of its length after frame 4, the
    // first value past 0.5. The event player sees the state left by the frame before, so the hit
    // comes in frame 5.
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"hit@5"}));
}

TEST_F(UnitAnimationTest, AJumpClearsItsRequestOnceReachedAndSendsItsMomentOnce) {
    animation_->Jump();
    EXPECT_TRUE(animation_->IsJump());
    std::vector<std::string> frames;
    for (int f = 1; f <= 7; ++f) {
        engine_.Step(kDt);
        // No J ever shows up in the expected list: the jump request is already cleared in the
        // frame that reaches the state, whereas an attack request lasts one frame longer.
        frames.push_back(State() + (animation_->IsJump() ? "+" : "-") +
                         (animator_->GetBool("Jump") ? "J" : ""));
    }
    EXPECT_EQ(frames,
              (std::vector<std::string>{"Jump+", "Jump+", "Jump+", "Jump+", "Idle-", "Idle-", "Idle-"}));
    // The 0.4 s jump stands exactly at 0.5 after frame 3, and the message follows one frame later.
    // An entry thus fires when its time is reached, not only when it is passed.
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"jump@4"}));
}

TEST_F(UnitAnimationTest, ADeathKeepsItsRequestsUntilReviveAndDisappearsAtItsMoment) {
    Platform::GameObject& body = engine_.CreateObject("Body");
    // The renderer is on a child while the effect is on the unit itself, so the fade must reach
    // the renderers below its own object.
    body.transform().SetParent(&animation_->transform());
    auto& renderer = body.AddComponent<Platform::Renderer>();
    renderer.SetSharedMaterial(std::make_shared<Platform::Material>());
    auto& fade = animation_->gameObject().AddComponent<DisappearAlpha>();
    fade.disappearTime = 0.4f;
    animation_->onDeathDisappearEffect = &fade;
    animation_->Death();
    std::vector<std::string> frames;
    std::vector<float> alpha;
    for (int f = 1; f <= 14; ++f) {
        engine_.Step(kDt);
        frames.push_back(State());
        // The material is fetched anew in each frame because the effect swaps in its own; a
        // pointer kept from before the fade would go on showing 1.
        alpha.push_back(renderer.sharedMaterial()->color.a);
    }
    // The disappear moment comes in frame 6; the body fades from the next frame over 0.4 s and
    // keeps the effect material.
    const std::vector<float> expected = {1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0, 0, 0, 0, 0};
    // At 0.1 s per frame a fade of 0.4 s loses 0.25 per frame, so it runs from 0.75 in frame 7 to
    // 0 in frame 10.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(alpha[i], expected[i], 1e-4f) << "frame " << i + 1;
    }
    // The fade has ended and switched itself off, but the body still wears the effect material, so
    // there is something left to restore.
    EXPECT_TRUE(fade.CanRestore());
    EXPECT_FALSE(fade.enabled());
    EXPECT_TRUE(animator_->GetBool("Death"));
    EXPECT_TRUE(animator_->GetBool("AfterDeath"));
    EXPECT_TRUE(animation_->IsAfterDeath());
    EXPECT_FALSE(animation_->IsDeath());
    // Death plays its 0.5 s and holds until the after-death request 1 s after the death.
    EXPECT_EQ(frames, (std::vector<std::string>{"Death", "Death", "Death", "Death", "Death", "Death", "Death",
                                                "Death", "Death", "AfterDeath", "AfterDeath", "AfterDeath",
                                                "AfterDeath", "AfterDeath"}));
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"disappear@6"}));

    // Reset clears the death request and asks for a revive. The states cannot be checked here
    // because kController has no way out of AfterDeath; the packaged controller test covers the
    // return to idle.
    animation_->Reset();
    EXPECT_FALSE(animator_->GetBool("Death"));
    EXPECT_TRUE(animator_->GetBool("AfterDeath"));  // only a new death sets the pose again
    EXPECT_TRUE(animator_->GetBool("Revive"));
}

// The request is still set after 0.05 s and gone after 0.11 s. Without this limit a controller
// lacking the state would keep it set, and the unit would go on reporting damage.
TEST_F(UnitAnimationTest, TakeDamageRequestTheAnimatorNeverTakesUpIsDroppedAfterItsWait) {
    animation_->TakeDamage();  // this controller has no take-damage state
    EXPECT_TRUE(animation_->IsTakeDamage());
    engine_.Step(0.05f);
    EXPECT_TRUE(animator_->GetBool("TakeDamage"));
    engine_.Step(0.06f);
    EXPECT_FALSE(animator_->GetBool("TakeDamage"));
}

TEST_F(UnitAnimationTest, TurnsSetOneParameterAndEndTurnClearsAll) {
    animation_->Turn(TurnType::None);
    EXPECT_FALSE(animator_->GetBool("TurnLeft") || animator_->GetBool("TurnRight") ||
                 animator_->GetBool("TurnBack"));
    // Turn only sets its own parameter and does not clear the one before, so Back and Right are
    // both set here. A caller that changes direction has to call EndTurn first.
    animation_->Turn(TurnType::Back);
    animation_->Turn(TurnType::Right);
    EXPECT_TRUE(animator_->GetBool("TurnBack"));
    EXPECT_TRUE(animator_->GetBool("TurnRight"));
    animation_->EndTurn();
    EXPECT_FALSE(animator_->GetBool("TurnLeft") || animator_->GetBool("TurnRight") ||
                 animator_->GetBool("TurnBack"));
    // The angle is stored as a fraction of 90 degrees, so 90 becomes 1.
    animation_->SetAttackAngle(90.0f);
    EXPECT_FLOAT_EQ(animator_->GetFloat("Aim"), 1.0f);
    // No weapon is a valid input and gives damage type 1.
    animation_->SetDamageWeapon(nullptr);
    EXPECT_EQ(animator_->GetInteger("DamageType"), 1);
}

// Both objects have the same name and both receive requests, yet the log holds one warning, since
// it is given once per name. The queries must answer false and not touch the missing animator.
TEST(UnitAnimationWithoutAnimatorTest, EveryRequestIsANoOpWithOneWarningPerTemplate) {
    BrasskeepTest::CaptureLog log;
    Platform::Engine engine{Platform::EngineConfig{}};
    for (int copy = 0; copy < 2; ++copy) {
        auto& animation = engine.CreateObject("Statue").AddComponent<UnitMecanimAnimation>();
        animation.Attack();
        animation.Jump();
        animation.Death();
        EXPECT_FALSE(animation.IsAttack() || animation.IsJump() || animation.IsDeath() || animation.IsWalk());
    }
    engine.Step(0.1f);
    int warnings = 0;
    for (const auto& line : log.Lines()) {
        warnings += line.text.find("Can't find animationController: Statue") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
}

// The content controller of a unit answers each request with the state whose tag the queries read.
TEST(PackagedUnitControllerTest, EveryRequestReachesItsTaggedStateAndEnds) {
    Platform::Engine engine{Platform::EngineConfig{}};
    Platform::GameObject& unit = engine.CreateObject("Soldier");
    auto& animator = unit.AddComponent<Platform::Animator>();
    // This is the packaged controller and not kController, so the test also fails when the content
    // no longer fits the states and tags that the animation code asks for.
    animator.SetController(engine.animatorControllers().Load("Animators/Soldier"));
    auto& animation = unit.AddComponent<UnitMecanimAnimation>();
    animation.randomizeAnimationOnStart = false;
    engine.Step(0.05f);
    struct Request {
        const char* name;
        // Plain function pointers are enough, because the lambdas below capture nothing and get
        // the animation passed in.
        void (*start)(UnitMecanimAnimation&);
        bool (*running)(const UnitMecanimAnimation&);
    };
    const Request requests[] = {
        {"Attack", [](UnitMecanimAnimation& a) { a.Attack(); },
         [](const UnitMecanimAnimation& a) { return a.IsAttack(); }},
        {"TakeDamage", [](UnitMecanimAnimation& a) { a.TakeDamage(); },
         [](const UnitMecanimAnimation& a) { return a.IsTakeDamage(); }},
        {"Jump", [](UnitMecanimAnimation& a) { a.Jump(); },
         [](const UnitMecanimAnimation& a) { return a.IsJump(); }},
        {"Walk", [](UnitMecanimAnimation& a) { a.Walk(true); },
         [](const UnitMecanimAnimation& a) { return a.IsWalk(); }},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        r.start(animation);
        // Three steps of 0.05 s give the animator time to take up the request, so that running()
        // reads the state itself.
        engine.StepFrames(3, 0.05f);
        EXPECT_TRUE(r.running(animation));
        // Walk is a lasting flag and goes on until it is switched off; the other requests end by
        // themselves within the 2 s that follow.
        if (std::string(r.name) == "Walk") {
            animation.Walk(false);
        }
        engine.StepFrames(40, 0.05f);
        EXPECT_FALSE(r.running(animation));
        EXPECT_TRUE(animation.IsIdle());
    }
    animation.Death();
    // After 0.5 s the unit is still dying. The next 1.5 s go well past the after-death request,
    // which comes 1 s after the death.
    engine.StepFrames(10, 0.05f);
    EXPECT_TRUE(animation.IsDeath());
    engine.StepFrames(30, 0.05f);
    EXPECT_TRUE(animation.IsAfterDeath());
    animation.Reset();
    engine.StepFrames(10, 0.05f);
    EXPECT_TRUE(animation.IsIdle());
}

// A table on a looping state fires once per pass; a message on a finished one-shot state only once.
TEST(AnimatorEventsTest, EntriesFireOncePerPassAndReArmWhenTheirStateIsLeft) {
    Platform::Engine engine{Platform::EngineConfig{}};
    Platform::GameObject& unit = engine.CreateObject("Soldier");
    auto& recorder = unit.AddComponent<MomentRecorder>();
    auto& animator = unit.AddComponent<Platform::Animator>();
    animator.SetController(std::make_shared<Platform::AnimatorController>(
        Platform::AnimatorControllerFormat::Read(kController, "soldier")));
    auto& events = unit.AddComponent<AnimatorEvents>();
    // The two entries are listed in the opposite order of their times; the log shows that they
    // fire by time and not by place in the table.
    AnimEvent loop = Message("Idle", 0.5f, "OnHit");
    AnimEvent hide = Message("Idle", 0.2f, "OnHideObjectWithDuration");
    // The parameter type has to be set along with the value, since the method called takes a
    // float.
    hide.paramType = AnimEvent::ParamType::Float;
    hide.SetFunctionParam(1.5f);
    events.Events = {loop, hide};
    for (AnimEvent& e : events.Events) {
        e.Init();
    }
    // No unit animation is there to wire up the player, so the test gives it its animator and the
    // object that receives the messages.
    events.SetAnimator(&animator);
    events.SetTarget(&unit.transform());
    engine.StepFrames(26, 0.1f);  // 2.5 passes of the looping idle, re-armed by nothing
    // The idle loop lasts 1 s, or ten steps. It stands at 0.5 after frame 5, so the first hit
    // comes in frame 6, and each further one ten frames later. The entry at 0.2 comes before it in
    // every pass.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"hide 1.500000", "hit@6", "hide 1.500000", "hit@16",
                                                      "hide 1.500000", "hit@26"}));
}

TEST_F(UnitAnimationTest, AMessageOnAOneShotStateFiresOncePerVisitAndReArmsWhenLeft) {
    auto& events = *animation_->GetEvents();
    events.Events = {Message("Attack", 0.0f, "OnHit")};
    events.Events[0].Init();
    // The table was replaced after the player had been set up, so the target is set again for the
    // new entry.
    events.SetTarget(&animation_->transform());
    // Play enters the state before the step, so the player already sees it in frame 1, unlike
    // after a request, which is taken up during the step.
    animator_->Play("Attack", 0, 0.0f);
    engine_.Step(kDt);
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"hit@1"}));
    // Firing moves the entry's time from 0 to 10, far beyond a single pass of the clip, so holding
    // the state does not fire it again.
    EXPECT_FLOAT_EQ(events.Events[0].fireTime, 10.0f);  // a one-shot state: once per visit
    animator_->Play("Idle", 0, 0.0f);
    engine_.Step(kDt);
    // Leaving the state puts the original time back, which arms the entry for the next visit.
    EXPECT_FLOAT_EQ(events.Events[0].fireTime, 0.0f);
}

TEST(AnimatorEventsTest, AnEffectOnTheSurfaceStaysAtItsTargetWhenNothingIsBelow) {
    Platform::Engine engine{Platform::EngineConfig{}};
    Platform::GameObject& effect = engine.CreateObject("Dust");
    Platform::GameObject& unit = engine.CreateObject("Soldier");
    unit.transform().SetPosition({3.0f, 20.0f, 4.0f});
    auto& animator = unit.AddComponent<Platform::Animator>();
    animator.SetController(std::make_shared<Platform::AnimatorController>(
        Platform::AnimatorControllerFormat::Read(kController, "soldier")));
    auto& events = unit.AddComponent<AnimatorEvents>();
    // The empty method name is fine here, because this entry creates an object and sends no
    // message.
    AnimEvent dust = Message("Idle", 0.0f, "");
    dust.eventType = AnimEventType::Instantiate;
    dust.effect = &effect;
    dust.castToSurface = true;
    events.Events = {dust};
    events.Events[0].Init();
    events.SetAnimator(&animator);
    events.SetTarget(&unit.transform());
    engine.Step(0.1f);
    // The copy is found by the name of its source with (Clone) added; the source object itself
    // stays in the scene as Dust.
    const Platform::GameObject* copy = engine.Find("Dust(Clone)");
    ASSERT_NE(copy, nullptr);
    // The scene has no collider below the unit, so the cast hits nothing and the effect keeps the
    // target's height of 20.
    EXPECT_FLOAT_EQ(copy->transform().position().y, 20.0f);
    // Idle loops, so the entry moves on by one pass, from 0 to 1, where a one-shot state would
    // move it by 10.
    EXPECT_FLOAT_EQ(events.Events[0].fireTime, 1.0f);
}

// Holds on to the first material as well as the renderer, so that a test can check that the very
// same object comes back and not merely an equal one.
struct Body {
    Platform::Renderer* renderer;
    std::shared_ptr<Platform::Material> own;
};

Body MakeBody(Platform::Engine& engine) {
    Platform::GameObject& unit = engine.CreateObject("Body");
    auto& renderer = unit.AddComponent<Platform::Renderer>();
    auto own = std::make_shared<Platform::Material>();
    own->name = "skin";
    renderer.SetSharedMaterial(own);
    return {&renderer, own};
}

// The fade loses 0.2 per step of 0.1 s, so it reaches 0 after five steps, or 0.5 s. The materials
// are swapped as soon as it starts, before any step has run.
TEST(DisappearTest, TheFactionFadeRunsAtTwiceThePaceAndItsAppearGivesTheBodyItsMaterialsBack) {
    Platform::Engine engine{Platform::EngineConfig{}};
    Body body = MakeBody(engine);
    auto& fade = body.renderer->gameObject().AddComponent<DisappearOssyan>();
    fade.StartDisappear();
    ASSERT_NE(body.renderer->sharedMaterial(), body.own);
    engine.StepFrames(5, 0.1f);
    EXPECT_NEAR(fade.alpha, 0.0f, 1e-4f);
    EXPECT_NEAR(body.renderer->sharedMaterial()->GetFloat("Alpha"), 0.0f, 1e-4f);
    // A second start must not take the effect materials for the body's own; otherwise Restore
    // would put the wrong ones back.
    fade.StartDisappear();  // the effect materials are on: nothing
    EXPECT_TRUE(fade.CanRestore());
    fade.Restore();
    EXPECT_EQ(body.renderer->sharedMaterial(), body.own);

    // Appearing starts again from 0 and gains 0.2 per step: 0.6 after three steps and full after
    // five. The sixth step leaves room for the end, where the body gets its own material back
    // without a call to Restore.
    fade.RestoreByIndex(0);  // an appear on the visible body
    engine.StepFrames(3, 0.1f);
    EXPECT_NEAR(fade.alpha, 0.6f, 1e-4f);
    engine.StepFrames(3, 0.1f);
    EXPECT_FALSE(fade.CanRestore());
    EXPECT_EQ(body.renderer->sharedMaterial(), body.own);
}

TEST(DisappearTest, ADissolveWritesItsProgressAndSeveralPartsAreAddressedByIndex) {
    Platform::Engine engine{Platform::EngineConfig{}};
    Body first = MakeBody(engine);
    Body second = MakeBody(engine);
    auto& dissolve = first.renderer->gameObject().AddComponent<DisappearDissolve>();
    // The progress is written to the material property named here, so a shader with another name
    // for it needs only this field changed.
    dissolve.shaderTimeKey = "_Burn";
    auto& ossyan = second.renderer->gameObject().AddComponent<DisappearOssyan>();
    auto& parts = engine.CreateObject("Parts").AddComponent<MultipleDisappear>();
    parts.disappearEffects = {&dissolve, &ossyan};
    // The list has two entries, so 2 is the first index past its end. Neither this nor -1 may
    // start an effect or fail.
    parts.StartDisappearByIndex(2);  // outside the list
    parts.StartDisappearByIndex(-1);
    EXPECT_EQ(first.renderer->sharedMaterial(), first.own);
    parts.StartDisappearByIndex(0);
    engine.StepFrames(5, 0.1f);
    // The dissolve counts upward, and after 0.5 s it stands at 0.5. The second body keeps its own
    // material, so the index reached only the first effect.
    EXPECT_NEAR(first.renderer->sharedMaterial()->GetFloat("_Burn"), 0.5f, 1e-4f);
    EXPECT_EQ(second.renderer->sharedMaterial(), second.own);
    // The dissolve gives the material back at once, with no step in between, while the same call
    // on the faction fade above plays an appear first.
    parts.RestoreByIndex(0);
    EXPECT_EQ(first.renderer->sharedMaterial(), first.own);
}

TEST(DisableAnimatorDelayedTest, TheAnimatorStopsAfterTheDelay) {
    Platform::Engine engine{Platform::EngineConfig{}};
    Platform::GameObject& unit = engine.CreateObject("Corpse");
    auto& animator = unit.AddComponent<Platform::Animator>();
    unit.AddComponent<DisableAnimatorDelayed>().delayInSecs = 0.5f;
    // The checks are made at 0.4 s and 0.6 s, one step either side of the delay, so that rounding
    // in the summed steps cannot decide the result.
    engine.StepFrames(4, 0.1f);
    EXPECT_TRUE(animator.enabled());
    engine.StepFrames(2, 0.1f);
    EXPECT_FALSE(animator.enabled());
}

}  // namespace
}  // namespace BrasskeepClient
