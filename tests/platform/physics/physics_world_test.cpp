/*
 * Checks what a fixed physics step does: it reports trigger contacts to both objects, and moves
 * bodies by force, gravity and drag. The trigger tests put a blade at chosen places, run one step
 * at each, and read the messages that listeners on both objects have collected. The body tests
 * compare velocity and position after a step with values worked out by hand, then run the same
 * simulation twice to show that it repeats.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace Platform {
namespace {

// Writes down every trigger message in order of arrival, with the other object's name. Comparing
// the whole list also catches repeated or unexpected messages.
class Toucher : public Component, public TriggerReceiver {
  public:
    std::vector<std::string> heard;
    void OnTriggerEnter(Collider& other) override { heard.push_back("enter " + other.gameObject().name()); }
    void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.gameObject().name()); }
};

// A blade (a kinematic body with a trigger box) swung by code through a unit's capsule.
class Swing : public ::testing::Test {
  protected:
    Swing()
        : blade(engine.CreateObject("Blade")),
          unit(engine.CreateObject("Unit")),
          bladeEars(blade.AddComponent<Toucher>()),
          unitEars(unit.AddComponent<Toucher>()) {
        // Kinematic, so that gravity does not move the blade between the positions set by the
        // test. The body is also what lets the trigger report at all, as a later test shows by
        // removing it.
        blade.AddComponent<Rigidbody>().isKinematic = true;
        blade.AddComponent<BoxCollider>().isTrigger = true;
        blade.transform().SetPosition({5, 1, 0});
        unit.AddComponent<CapsuleCollider>().center = {0, 1, 0};
    }
    // The move comes before the step, so contacts are judged at the new place. Advancing by
    // exactly one fixed step gives the engine one physics step to run.
    void StepAt(Vector3 bladeAt) {
        blade.transform().SetPosition(bladeAt);
        engine.Step(engine.time().fixedDeltaTime());
    }
    // Has to stay above the references: members are initialised in order of declaration, and blade
    // and unit are created from the engine.
    Engine engine;
    GameObject& blade;
    GameObject& unit;
    Toucher& bladeEars;
    Toucher& unitEars;
};

TEST_F(Swing, ATriggerTellsBothObjectsOnceWhenItStartsAndStopsTouching) {
    StepAt({5, 1, 0});
    EXPECT_TRUE(unitEars.heard.empty());
    // The face is at 0.8 - 0.5 = 0.3, within the capsule's radius of 0.5. This step sends the
    // enter message, and the next two, still touching, must add nothing.
    StepAt({0.8f, 1, 0});  // the box's face reaches into the capsule's radius
    StepAt({0.2f, 1, 0});
    StepAt({0, 1, 0});
    EXPECT_EQ(unitEars.heard, std::vector<std::string>{"enter Blade"});
    EXPECT_EQ(bladeEars.heard, std::vector<std::string>{"enter Unit"});
    StepAt({-3, 1, 0});
    EXPECT_EQ(unitEars.heard, (std::vector<std::string>{"enter Blade", "exit Blade"}));
}

TEST_F(Swing, SwitchingAColliderOffEndsItsPairAndDestroyingItEndsItSilently) {
    StepAt({0, 1, 0});
    unit.GetComponent<CapsuleCollider>()->SetEnabled(false);
    StepAt({0, 1, 0});
    EXPECT_EQ(bladeEars.heard, (std::vector<std::string>{"enter Unit", "exit Unit"}));

    // Enabling the collider while the blade is already inside it starts a new contact, hence the
    // second "enter Unit".
    unit.GetComponent<CapsuleCollider>()->SetEnabled(true);
    StepAt({0, 1, 0});
    // A destroyed collider cannot be handed to OnTriggerExit, so the pair ends without a message
    // and the list stays at three entries.
    engine.DestroyImmediate(*unit.GetComponent<CapsuleCollider>());
    StepAt({0, 1, 0});
    EXPECT_EQ(bladeEars.heard, (std::vector<std::string>{"enter Unit", "exit Unit", "enter Unit"}));
}

TEST_F(Swing, WithoutABodyOnEitherSideATriggerMeetsNothing) {
    engine.DestroyImmediate(*blade.GetComponent<Rigidbody>());
    // The shapes overlap exactly as in the tests above; the missing body is the difference.
    StepAt({0, 1, 0});
    EXPECT_TRUE(unitEars.heard.empty());
}

TEST(Rigidbody, FixedStepsMoveBodiesByForcesGravityAndDragUnlessKinematic) {
    struct Case {
        const char* what;
        bool kinematic;
        bool gravity;
        float mass;
        float drag;
        Vector3 push;
        ForceMode mode;
        Vector3 velocityAfterOneStep;
    };
    // With a step of 0.02, the force gives 10 / 2 * 0.02 = 0.1 and the impulse 50 / 2 = 25.
    // VelocityChange ignores the mass of 4. Drag leaves 10 * (1 - 5 * 0.02) = 9.
    const Case cases[] = {
        {"falls", false, true, 1, 0, {}, ForceMode::Force, {0, -9.81f * 0.02f, 0}},
        {"impulse over mass", false, false, 2, 0, {0, 0, 50}, ForceMode::Impulse, {0, 0, 25}},
        {"force for a step", false, false, 2, 0, {10, 0, 0}, ForceMode::Force, {0.1f, 0, 0}},
        {"velocity change", false, false, 4, 0, {0, 3, 0}, ForceMode::VelocityChange, {0, 3, 0}},
        {"drag slows", false, false, 1, 5, {0, 0, 10}, ForceMode::VelocityChange, {0, 0, 9}},
        {"kinematic ignores both", true, true, 1, 0, {0, 0, 50}, ForceMode::Impulse, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so that no leftover time or body carries over.
        Engine engine;
        GameObject& part = engine.CreateObject("Part");
        auto& body = part.AddComponent<Rigidbody>();
        body.isKinematic = c.kinematic;
        body.useGravity = c.gravity;
        body.mass = c.mass;
        body.drag = c.drag;
        body.AddForce(c.push, c.mode);
        engine.Step(0.02f);
        EXPECT_NEAR(Vector3::Distance(body.velocity, c.velocityAfterOneStep), 0.0f, 1e-4f);
        // The position uses the velocity reached at the end of the step, not the one before it: a
        // falling body has already moved by 0.1962 * 0.02 after its first step.
        EXPECT_NEAR(Vector3::Distance(part.transform().position(), c.velocityAfterOneStep * 0.02f), 0.0f,
                    1e-5f);
        engine.Step(0.01f);  // no fixed step is due: nothing moves
        EXPECT_NEAR(Vector3::Distance(part.transform().position(), c.velocityAfterOneStep * 0.02f), 0.0f,
                    1e-5f);
    }
}

TEST(Rigidbody, TheSameStepsGiveTheSamePosesEveryRun) {
    auto run = [] {
        Engine engine;
        GameObject& part = engine.CreateObject("Part");
        auto& body = part.AddComponent<Rigidbody>();
        body.drag = 0.3f;
        body.AddForce({1, 4, 2}, ForceMode::Impulse);
        body.AddTorque({0, 2, 0}, ForceMode::VelocityChange);
        // Frames of 0.033 do not divide evenly into fixed steps of 0.02, so the carried-over time
        // has to repeat between runs as well.
        engine.StepFrames(37, 0.033f);
        return std::make_pair(part.transform().position(), part.transform().rotation());
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace Platform
