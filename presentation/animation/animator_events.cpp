/*
 * Fires table entries when the watched animator's state time reaches their threshold. Awake
 * prepares the entries and leaves the component off; SetAnimator turns it on, and Update then
 * compares each entry's state hash and time with its layer. An entry's fireTime doubles as its
 * progress: firing pushes it forward so the same moment does not fire again at once, and leaving
 * the state puts the default back. ForceEventsUpdate goes through the same firing code with a time
 * and state given by the caller.
 */
#include "presentation/animation/animator_events.h"

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/math/geometry.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

void AnimEvent::Init() {
    // Must run before the first firing, because fireTime moves on with each one and would be taken
    // as the default. An entry added after Awake needs its own Init, or its hash stays 0.
    defaultFireTime_ = fireTime;
    animationStateHash_ = Platform::Animator::StringToHash(stateName);
}

AnimEvent AnimEvent::Clone() const {
    AnimEvent copy;
    copy.stateName = stateName;
    copy.layer = layer;
    // Copied as it stands, including any advance from earlier firings.
    copy.fireTime = fireTime;
    copy.eventType = eventType;
    copy.effect = effect;
    copy.MethodCall = MethodCall;
    copy.target = target;
    copy.castToSurface = castToSurface;
    copy.rotation = rotation;
    copy.paramType = paramType;
    copy.functionParam = functionParam;
    return copy;
}

Platform::MessageArg AnimEvent::Argument() const {
    switch (paramType) {
        case ParamType::Float:
            // Stored in thousandths, so 1500 is sent as 1.5.
            return GetFunctionParamAsFloat();
        case ParamType::Int:
            return functionParam;
        case ParamType::None:
            break;
    }
    return {};
}

void AnimatorEvents::Awake() {
    for (AnimEvent& entry : Events) {
        entry.Init();
    }
    animator_ = GetComponent<Platform::Animator>();
    // Waits for its owner to say which animator to watch.
    SetEnabled(false);
}

void AnimatorEvents::SetAnimator(Platform::Animator* animator) {
    animator_ = animator;
    SetEnabled(animator != nullptr);
}

void AnimatorEvents::SetTarget(Platform::Transform* target) {
    for (AnimEvent& entry : Events) {
        entry.target = target;
    }
}

void AnimatorEvents::ResetEvents() {
    for (AnimEvent& entry : Events) {
        entry.Reset();
    }
}

void AnimatorEvents::Update() {
    if (animator_ == nullptr) {
        SetEnabled(false);
        return;
    }
    // Neighbouring entries of one layer share a single state query, so a table grouped by layer
    // costs the fewest lookups.
    int lastLayer = -1;
    Platform::AnimatorStateInfo current;
    Platform::AnimatorStateInfo next;
    // A handler may change the table's owner; walk by index over the entries there were.
    const std::size_t count = Events.size();
    for (std::size_t i = 0; i < count && i < Events.size(); ++i) {
        AnimEvent& entry = Events[i];
        if (entry.layer != lastLayer) {
            if (entry.layer < 0 || entry.layer >= animator_->layerCount()) {
                continue;  // content for a layer this controller lacks
            }
            current = animator_->GetCurrentAnimatorStateInfo(entry.layer);
            next = animator_->GetNextAnimatorStateInfo(entry.layer);
            lastLayer = entry.layer;
        }
        // During a transition the entry may match the outgoing state, the incoming one or both.
        const bool cur = current.fullPathHash == entry.animationStateHash();
        const bool nxt = next.fullPathHash == entry.animationStateHash();
        // Leaving the state re-arms the entry for the next visit.
        if (!cur && !nxt) {
            // An entry fires at most once per frame. With a threshold of 0.3 and a time already at
            // 2.5, a looping entry fires now, then at 1.3 and 2.3 in the next two frames.
            entry.Reset();
        } else if (cur && current.normalizedTime >= entry.fireTime) {
            Fire(entry, current.loop);
        } else if (nxt && next.normalizedTime >= entry.fireTime) {
            Fire(entry, cur ? current.loop : next.loop);
        }
    }
}

// Here stateName is a state hash, compared with the one from Init. The entry's layer and the
// animator are not consulted, and entries of other states are re-armed.
void AnimatorEvents::ForceEventsUpdate(float normalizedTime, int stateName) {
    for (AnimEvent& entry : Events) {
        if (entry.animationStateHash() != stateName) {
            entry.Reset();
        } else if (normalizedTime >= entry.fireTime) {
            // Passing no loop moves a method entry on by 10, so repeated calls in the same state
            // do not send it again until a reset.
            Fire(entry, false);
        }
    }
}

void AnimatorEvents::Fire(AnimEvent& entry, bool loop) {
    switch (entry.eventType) {
        case AnimEventType::Instantiate:
            CreateInstance(entry);
            break;
        case AnimEventType::FireMethod:
            FireMethod(entry, loop);
            break;
    }
}

void AnimatorEvents::CreateInstance(AnimEvent& entry) {
    // Drawn before the check below, so a random rotation uses up its numbers even when nothing is
    // placed.
    const Platform::Quaternion rotation = GenerateRandomRotation(entry);
    // Moves on by one state length whether or not the state loops, unlike FireMethod.
    entry.fireTime += 1.0f;
    if (entry.effect == nullptr || entry.target == nullptr) {
        return;
    }
    Platform::Vector3 position = entry.target->position();
    if (entry.castToSurface) {
        // Without a surface within reach the effect stays at the target itself.
        const auto hit = Platform::Physics::Raycast(
            engine(), Platform::Ray(position, Platform::Vector3::down()), SURFACE_CAST_DISTANCE);
        if (hit) {
            position = hit->point;
        }
    }
    engine().Instantiate(*entry.effect, position, rotation);
}

void AnimatorEvents::FireMethod(AnimEvent& entry, bool loop) {
    // From 0.3 a looping state goes to 1.3 and fires again next round; any other goes to 10.3, out
    // of reach unless the state is held for ten lengths. The step comes before the message so that
    // a handler calling ResetEvents is not overruled afterwards.
    entry.fireTime += loop ? 1.0f : 10.0f;
    if (entry.target == nullptr) {
        return;
    }
    entry.target->gameObject().SendMessage(entry.MethodCall, entry.Argument());
}

Platform::Quaternion AnimatorEvents::GenerateRandomRotation(const AnimEvent& entry) {
    using R = AnimEvent::Rotation;
    auto& random = engine().random();
    // An axis that is not chosen stays at 0 and takes no number from the generator.
    auto draw = [&random](bool axis) { return axis ? random.Range(0.0f, 361.0f) : 0.0f; };
    bool x = false;
    bool y = false;
    bool z = false;
    switch (entry.rotation) {
        case R::MatchTarget:
            return entry.target != nullptr ? entry.target->rotation() : Platform::Quaternion::identity();
        case R::Random_X:
            x = true;
            break;
        case R::Random_Y:
            y = true;
            break;
        case R::Random_Z:
            z = true;
            break;
        case R::Random_XY:
            x = y = true;
            break;
        case R::Random_XZ:
            x = z = true;
            break;
        case R::Random_YZ:
            y = z = true;
            break;
        case R::Random_XYZ:
            x = y = z = true;
            break;
        // NONE and values outside the enum end here without a draw.
        default:
            return Platform::Quaternion::identity();
    }
    // Drawn into locals to fix the order x, y, z. C++ leaves the evaluation order of arguments
    // open, so drawing inside the call could give different rotations for the same random
    // sequence.
    const float ax = draw(x);
    const float ay = draw(y);
    const float az = draw(z);
    return Platform::Quaternion::Euler(ax, ay, az);
}

}  // namespace BrasskeepClient
