#pragma once
// The animation-event player of a model: a table of moments per animator state, compared each
// frame with the watched animator's current and next states. When an entry's moment has come it
// places an effect copy or sends a message by name to the target's object, so hits, steps and
// disappearances happen where the animation data puts them.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/message.h"

namespace Platform {
class Animator;
class GameObject;
struct Quaternion;
}  // namespace Platform

namespace BrasskeepClient {

enum class AnimEventType : int { Instantiate = 0, FireMethod = 1 };

struct AnimEvent {
    enum class ParamType : int { None = 0, Int = 1, Float = 2 };
    enum class Rotation : int {
        NONE = 0,
        MatchTarget = 1,
        Random_X = 2,
        Random_Y = 3,
        Random_Z = 4,
        Random_XY = 5,
        Random_XZ = 6,
        Random_YZ = 7,
        Random_XYZ = 8
    };

    std::string stateName;  // "<layer name>.<state name>"
    int layer = 0;
    float fireTime = 0.0f;  // normalized state time of the next firing
    AnimEventType eventType = AnimEventType::FireMethod;
    const Platform::GameObject* effect = nullptr;  // looks only; a template
    std::string MethodCall = "NULL";
    Platform::Transform* target = nullptr;  // looks only; the player's owner
    bool castToSurface = false;
    Rotation rotation = Rotation::NONE;
    ParamType paramType = ParamType::None;
    int functionParam = 0;  // Float: thousandths

    float DefaultFireTime() const { return defaultFireTime_; }
    int animationStateHash() const { return animationStateHash_; }
    void Init();
    void Reset() { fireTime = defaultFireTime_; }
    // The authored fields only; Init gives the copy its own default time and hash.
    AnimEvent Clone() const;
    int GetFunctionParam() const { return functionParam; }
    void SetFunctionParam(int value) { functionParam = value; }
    float GetFunctionParamAsFloat() const { return static_cast<float>(functionParam) / 1000.0f; }
    void SetFunctionParam(float value) { functionParam = static_cast<int>(value * 1000.0f); }
    Platform::MessageArg Argument() const;

  private:
    float defaultFireTime_ = 0.0f;
    int animationStateHash_ = 0;
};

class AnimatorEvents final : public Platform::Component {
  public:
    // How far down an effect looks for the surface it is placed on.
    static constexpr float SURFACE_CAST_DISTANCE = 5.0f;

    std::vector<AnimEvent> Events;

    void Awake() override;
    void Update() override;

    // Enabled exactly when there is an animator to watch.
    void SetAnimator(Platform::Animator* animator);
    Platform::Animator* GetAnimator() const { return animator_; }
    void SetTarget(Platform::Transform* target);
    void ResetEvents();
    void ForceEventsUpdate(float normalizedTime, int stateName);

  private:
    void Fire(AnimEvent& entry, bool loop);
    void CreateInstance(AnimEvent& entry);
    void FireMethod(AnimEvent& entry, bool loop);
    Platform::Quaternion GenerateRandomRotation(const AnimEvent& entry);

    Platform::Animator* animator_ = nullptr;  // looks only
};

}  // namespace BrasskeepClient
