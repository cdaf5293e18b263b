#pragma once
// The animation state machine of an object: it plays a controller (animator_controller.h) with its
// own parameter values and, per layer, a current state and, while a transition blends, a next one.
//
// Each frame, after Update and the routines and before LateUpdate, the engine evaluates every
// active animator with the frame's scaled time times `speed`: per layer the playing states advance,
// then transitions are tried (the any-state ones first, then the current state's, in authored
// order; none while a transition blends). A transition of duration 0 switches at once; a longer
// one keeps both states playing until it ends. Triggers are used up by the transition they fire.
// Normalized time is the clip time over the clip's length: it passes 1, 2, ... as a state keeps
// playing, looping or not.
//
// Clip events whose time the playing states passed in the frame are sent afterwards, by time, to
// the components of the animator's object as messages (SendMessage, a receiver required), so a
// handler may change the animator or destroy the object without disturbing the evaluation. One
// evaluation sends at most MAX_EVENTS_PER_FRAME events and drops the rest with a warning.
//
// The IK pass: after the states advanced and before the events are sent, each layer authored with
// "ikPass" calls OnAnimatorIK(layer) on the AnimatorIKReceivers of the animator's object, which set
// the goal and look-at records for that frame (they start each pass at weight 0). Nothing bends:
// the records are what a pose would be bent to, for whoever reads them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;  // seconds of one pass
    float speed = 0.0f;
    bool loop = false;

    // By short name or by "<layer>.<state>".
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

struct IKGoalRecord {
    Vector3 position;
    Quaternion rotation;
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
};

struct LookAtRecord {
    Vector3 position;
    float weight = 0.0f;
    float bodyWeight = 0.0f;
    float headWeight = 1.0f;
    float eyesWeight = 0.0f;
    float clampWeight = 0.5f;
};

// Components on an animator's object that set its IK goals during the IK pass.
class AnimatorIKReceiver {
  public:
    virtual void OnAnimatorIK(int layerIndex) = 0;

  protected:
    ~AnimatorIKReceiver() = default;
};

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

class Animator : public Component {
  public:
    static constexpr int MAX_EVENTS_PER_FRAME = 256;

    // Path of the packaged controller played from Awake ("Animators/Soldier"); may stay empty when
    // code gives the controller.
    std::string controllerPath;
    float speed = 1.0f;  // 0 to AnimatorControllerFormat::MAX_SPEED
    // Kept for callers that choose it; this headless engine always animates.
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    bool logWarnings = true;

    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    void Awake() override;

    // Starts the controller afresh: defaults for every parameter, each layer in its default state.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* runtimeAnimatorController() const { return controller_.get(); }
    void Rebind();

    // Parameters by name or name hash; an unknown one, or one of another type, is a warning (when
    // logWarnings is set) and reads as 0 / false.
    void SetFloat(std::string_view name, float value);
    void SetFloat(int hash, float value);
    float GetFloat(std::string_view name) const;
    float GetFloat(int hash) const;
    void SetInteger(std::string_view name, int value);
    void SetInteger(int hash, int value);
    int GetInteger(std::string_view name) const;
    int GetInteger(int hash) const;
    void SetBool(std::string_view name, bool value);
    void SetBool(int hash, bool value);
    bool GetBool(std::string_view name) const;
    bool GetBool(int hash) const;
    void SetTrigger(std::string_view name);
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int hash);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    // Layer queries throw std::out_of_range for a layer the controller does not have.
    const std::string& GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;  // -1 when absent
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The destination of the running transition; all zero when none runs.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, int stateHash) const;

    // Jumps to a state (short name or full path hash) at once, ending any transition. layer -1: the
    // first layer that has the state. Without a normalized time a new state starts at 0 and the
    // current one keeps its time. An unknown state is a warning.
    void Play(std::string_view state, int layer = -1, std::optional<float> normalizedTime = std::nullopt) {
        Play(StringToHash(state), layer, normalizedTime);
    }
    void Play(int stateHash, int layer = -1, std::optional<float> normalizedTime = std::nullopt);

    // IK goals and the look-at; weights are clamped to [0, 1].
    void SetIKPosition(AvatarIKGoal goal, Vector3 position);
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    const IKGoalRecord& GetIKGoal(AvatarIKGoal goal) const;
    void SetLookAtPosition(Vector3 position);
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f,
                         float eyesWeight = 0.0f, float clampWeight = 0.5f);
    const LookAtRecord& lookAt() const { return lookAt_; }

    // One evaluation of deltaTime seconds; the engine calls it each frame with the scaled time.
    void Evaluate(float deltaTime);

  private:
    struct Playing {
        int state = -1;
        double time = 0.0;        // clip seconds since the state began
        double eventsFrom = 0.0;  // clip time after which events are still due
    };
    struct LayerRun {
        Playing current;
        Playing next;
        bool inTransition = false;
        double transitionElapsed = 0.0;
        float transitionDuration = 0.0f;
        float weight = 1.0f;
    };
    struct Due {
        double at;  // seconds into this evaluation
        const AnimationEvent* event;
    };

    const AnimatorState& StateOf(int layer, int state) const;
    float LengthOf(const AnimatorState& state) const;
    const AnimationClip* ClipOf(const AnimatorState& state) const;
    AnimatorStateInfo InfoOf(int layer, const Playing& p) const;
    const LayerRun& Run(int layer) const;
    // The parameter of this hash and type, or nullptr after a warning naming it (by its hash when
    // no name is given).
    const float* Parameter(int hash, std::string_view name, AnimatorParameterType type) const;
    float* Parameter(int hash, std::string_view name, AnimatorParameterType type);
    void Warn(const std::string& text) const;

    void Enter(Playing& p, int layer, int state, float normalizedTime) const;
    void Advance(int layer, Playing& p, double clipSeconds, double frameSeconds, std::vector<Due>& due) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    const AnimatorTransition* TransitionToTake(int layer) const;
    void Take(int layer, const AnimatorTransition& t);
    IKGoalRecord& Goal(AvatarIKGoal goal);
    void RunIKPass();

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;
    std::vector<LayerRun> layers_;
    IKGoalRecord goals_[4];
    LookAtRecord lookAt_;
};

}  // namespace Platform
