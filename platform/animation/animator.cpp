/*
 * Runs an AnimatorController's state machines, one LayerRun per layer, over parameter values that
 * the layers share. Rebind builds the run-time state; after that the setters change parameters and
 * Evaluate moves time on. Within a frame, Evaluate advances each layer's clips and collects the
 * events they pass, finishes or starts transitions, runs the IK pass, and then sends the events in
 * time order. Receivers and event handlers are outside code that may destroy this animator, so
 * they run after the layer loop and behind object references.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/log_sink.h"
#include "platform/scene/game_object.h"

namespace Platform {

namespace {

// Clip times are compared with this much slack, so an event at 0.4 s fires on the frame that
// reaches 0.4 s even when the frames' sum rounds a little below it, and never on two frames.
constexpr double kSlack = 1e-6;

}  // namespace

// Accepts the state's short name or its full path, comparing hashes only.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    const int hash = AnimatorStringToHash(name);
    return hash == shortNameHash || hash == fullPathHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return AnimatorStringToHash(tag) == tagHash;
}

void Animator::Awake() {
    if (controller_ == nullptr && !controllerPath.empty()) {
        SetController(engine().animatorControllers().Load(controllerPath));
    } else {
        Rebind();  // a copy starts afresh
    }
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    Rebind();
}

// Keeps values_ parallel to the controller's parameters and layers_ parallel to its layers, as the
// rest of the class uses one index for both. Parameter values, layer weights and playback
// positions set earlier are lost, while the IK goals stay. Without a controller both lists end up
// empty.
void Animator::Rebind() {
    values_.clear();
    layers_.clear();
    if (controller_ == nullptr) {
        return;
    }
    for (const AnimatorParameter& p : controller_->parameters) {
        values_.push_back(p.defaultValue);
    }
    for (std::size_t l = 0; l < controller_->layers.size(); ++l) {
        const AnimatorLayer& layer = controller_->layers[l];
        LayerRun run;
        run.weight = layer.defaultWeight;
        Enter(run.current, static_cast<int>(l), layer.defaultState, 0.0f);
        layers_.push_back(run);
    }
}

void Animator::Warn(const std::string& text) const {
    if (logWarnings) {
        LogOutput::Write(LogLevel::Warning, text + " (" + gameObject().name() + ")");
    }
}

namespace {

const char* TypeText(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "Float";
        case AnimatorParameterType::Int:
            return "Int";
        case AnimatorParameterType::Bool:
            return "Bool";
        case AnimatorParameterType::Trigger:
            return "Trigger";
    }
    return "?";
}

// Parameter returns null after warning about a missing or mistyped parameter. Write then does
// nothing and Read gives 0, so a wrong name does not stop the caller.
void Write(float* slot, float value) {
    if (slot != nullptr) {
        *slot = value;
    }
}

float Read(const float* slot) {
    return slot != nullptr ? *slot : 0.0f;
}

}  // namespace

// Finds the value slot by hash; the name serves only the warning text and is empty for the hash
// overloads. Every type is kept as a float, so integers are exact up to 16777216 in magnitude. The
// pointer is good until the next Rebind.
const float* Animator::Parameter(int hash, std::string_view name, AnimatorParameterType type) const {
    const int index = controller_ != nullptr ? controller_->FindParameter(hash) : -1;
    if (index < 0) {
        Warn("Parameter " + (name.empty() ? "hash " + std::to_string(hash) : "'" + std::string(name) + "'") +
             " does not exist.");
        return nullptr;
    }
    const AnimatorParameter& p = controller_->parameters[static_cast<std::size_t>(index)];
    // A trigger reads and writes as a bool too.
    if (p.type != type &&
        !(type == AnimatorParameterType::Bool && p.type == AnimatorParameterType::Trigger)) {
        // The exception works one way: SetBool may write a trigger, but SetTrigger on a bool
        // parameter ends here.
        Warn("Parameter '" + p.name + "' is not a " + TypeText(type) + ".");
        return nullptr;
    }
    return &values_[static_cast<std::size_t>(index)];
}

float* Animator::Parameter(int hash, std::string_view name, AnimatorParameterType type) {
    return const_cast<float*>(std::as_const(*this).Parameter(hash, name, type));
}

void Animator::SetFloat(std::string_view name, float value) {
    Write(Parameter(StringToHash(name), name, AnimatorParameterType::Float), value);
}
void Animator::SetFloat(int hash, float value) {
    Write(Parameter(hash, {}, AnimatorParameterType::Float), value);
}
float Animator::GetFloat(std::string_view name) const {
    return Read(Parameter(StringToHash(name), name, AnimatorParameterType::Float));
}
float Animator::GetFloat(int hash) const {
    return Read(Parameter(hash, {}, AnimatorParameterType::Float));
}
void Animator::SetInteger(std::string_view name, int value) {
    Write(Parameter(StringToHash(name), name, AnimatorParameterType::Int), static_cast<float>(value));
}
void Animator::SetInteger(int hash, int value) {
    Write(Parameter(hash, {}, AnimatorParameterType::Int), static_cast<float>(value));
}
int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(Read(Parameter(StringToHash(name), name, AnimatorParameterType::Int)));
}
int Animator::GetInteger(int hash) const {
    return static_cast<int>(Read(Parameter(hash, {}, AnimatorParameterType::Int)));
}
void Animator::SetBool(std::string_view name, bool value) {
    Write(Parameter(StringToHash(name), name, AnimatorParameterType::Bool), value ? 1.0f : 0.0f);
}
void Animator::SetBool(int hash, bool value) {
    Write(Parameter(hash, {}, AnimatorParameterType::Bool), value ? 1.0f : 0.0f);
}
bool Animator::GetBool(std::string_view name) const {
    return Read(Parameter(StringToHash(name), name, AnimatorParameterType::Bool)) != 0.0f;
}
bool Animator::GetBool(int hash) const {
    return Read(Parameter(hash, {}, AnimatorParameterType::Bool)) != 0.0f;
}
// The value stays at 1 until a transition that tests it is taken, ResetTrigger or SetBool clears
// it, or Rebind restores the default.
void Animator::SetTrigger(std::string_view name) {
    Write(Parameter(StringToHash(name), name, AnimatorParameterType::Trigger), 1.0f);
}
void Animator::SetTrigger(int hash) {
    Write(Parameter(hash, {}, AnimatorParameterType::Trigger), 1.0f);
}
void Animator::ResetTrigger(std::string_view name) {
    Write(Parameter(StringToHash(name), name, AnimatorParameterType::Trigger), 0.0f);
}
void Animator::ResetTrigger(int hash) {
    Write(Parameter(hash, {}, AnimatorParameterType::Trigger), 0.0f);
}

// The bounds check for the per-layer accessors. With no controller there are no layers, so every
// index throws.
const Animator::LayerRun& Animator::Run(int layer) const {
    if (layer < 0 || layer >= layerCount()) {
        throw std::out_of_range("Animator " + gameObject().name() + " has no layer " + std::to_string(layer));
    }
    return layers_[static_cast<std::size_t>(layer)];
}

const std::string& Animator::GetLayerName(int layer) const {
    // Called only for its range check, which must come before the unchecked index below.
    Run(layer);
    return controller_->layers[static_cast<std::size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const {
    for (int l = 0; l < layerCount(); ++l) {
        if (controller_->layers[static_cast<std::size_t>(l)].name == name) {
            return l;
        }
    }
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    return Run(layer).weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    Run(layer);
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

const AnimatorState& Animator::StateOf(int layer, int state) const {
    return controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
}

const AnimationClip* Animator::ClipOf(const AnimatorState& state) const {
    return state.clip >= 0 ? &controller_->clips[static_cast<std::size_t>(state.clip)] : nullptr;
}

// A state without a clip counts as one second long, so its normalized time equals its seconds.
float Animator::LengthOf(const AnimatorState& state) const {
    const AnimationClip* clip = ClipOf(state);
    return clip != nullptr ? clip->length : 1.0f;
}

// A negative state index means nothing is playing and gives a default info. The normalized time is
// not wrapped for loops: 2.5 s into a 2 s clip gives 1.25.
AnimatorStateInfo Animator::InfoOf(int layer, const Playing& p) const {
    if (p.state < 0) {
        return {};
    }
    const AnimatorState& state = StateOf(layer, p.state);
    const AnimationClip* clip = ClipOf(state);
    AnimatorStateInfo info;
    info.fullPathHash = state.fullPathHash;
    info.shortNameHash = state.nameHash;
    info.tagHash = state.tagHash;
    info.length = LengthOf(state);
    // The cap is applied in double, because converting a value beyond float's range is undefined.
    info.normalizedTime =
        static_cast<float>(std::min(p.time / info.length, double{std::numeric_limits<float>::max()}));
    info.speed = state.speed;
    info.loop = clip != nullptr && clip->loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return InfoOf(layer, Run(layer).current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    const LayerRun& run = Run(layer);
    return run.inTransition ? InfoOf(layer, run.next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return Run(layer).inTransition;
}

bool Animator::HasState(int layer, int stateHash) const {
    return controller_ != nullptr && controller_->FindState(layer, stateHash) >= 0;
}

// A negative layer searches all layers from 0 and takes the first that has the state. Otherwise
// only the given layer is searched: with 3 layers, layer 2 runs l from 2 to below 3. A layer past
// the end makes the range empty and leads to the warning.
void Animator::Play(int stateHash, int layer, std::optional<float> normalizedTime) {
    int found = -1;
    for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? layerCount() : std::min(layer + 1, layerCount()));
         ++l) {
        found = controller_->FindState(l, stateHash);
        if (found >= 0) {
            layer = l;
            break;
        }
    }
    if (found < 0) {
        Warn("Animator.Play: state hash " + std::to_string(stateHash) + " could not be found.");
        return;
    }
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // A running transition is dropped even when the state asked for is already the current one.
    run.inTransition = false;
    run.next = {};
    // Without a time, playing the current state lets it run on; an explicit time, even 0, enters
    // it again at that point.
    if (found != run.current.state || normalizedTime) {
        Enter(run.current, layer, found, normalizedTime.value_or(0.0f));
    }
}

// Converts normalized time to seconds: 0.5 of a 4 s clip starts at 2 s. The event window then
// opens at 2 - 2e-6, and an event at 2 s is tested as 2 - 1e-6, which lies inside it.
void Animator::Enter(Playing& p, int layer, int state, float normalizedTime) const {
    p.state = state;
    p.time = static_cast<double>(normalizedTime) * LengthOf(StateOf(layer, state));
    p.eventsFrom = p.time - 2 * kSlack;  // an event at the very start is still due
}

// Moves one playing state on and adds to due the events whose time, less the slack, lies after
// from and not after to. The next window starts where this one ends, so an event falls into one of
// them only. If frames add up to 0.3999999 s, an event at 0.4 is tested as 0.399999 and fires now;
// in the next frame it is below from.
void Animator::Advance(int layer, Playing& p, double clipSeconds, double frameSeconds,
                       std::vector<Due>& due) const {
    const double start = p.time;
    p.time += clipSeconds;
    const AnimationClip* clip = ClipOf(StateOf(layer, p.state));
    const double from = p.eventsFrom;
    const double to = p.time;
    // The window's start does not move back, so time already covered is not offered again.
    p.eventsFrom = std::max(from, to);
    if (clip == nullptr || to <= from) {
        return;
    }
    // Turns clip time into time within the frame, so that events of states with different speeds
    // can be ordered together. With start 1.0, clipSeconds 0.2 and frameSeconds 0.1, an event at
    // 1.1 lands 0.05 s into the frame. Due keeps a pointer into the controller's clip, so the
    // controller must outlive the list.
    auto offer = [&](double at, const AnimationEvent& e) {
        const double into = clipSeconds > 0 ? std::max(0.0, (at - start) / clipSeconds * frameSeconds) : 0.0;
        due.push_back({into, &e});
    };
    for (const AnimationEvent& e : clip->events) {
        if (!clip->loop) {
            if (e.time - kSlack > from && e.time - kSlack <= to) {
                offer(e.time, e);
            }
            continue;
        }
        const double length = clip->length;
        // Starts at the last repetition that is not after from. With length 1, an event at 0.25
        // and from at 2.5, k is 2; 2.25 fails the test against from, and 3.25 is the first that
        // can fire.
        double k = std::max(0.0, std::floor((from + kSlack - e.time) / length));
        // One pass more than the limit makes up for a first repetition that is skipped. The bound
        // keeps a huge step over a short clip from looping for very long.
        for (std::size_t n = 0; n <= MAX_EVENTS_PER_FRAME; ++n, k += 1.0) {
            const double at = e.time + k * length;
            if (at - kSlack > to) {
                break;
            }
            if (at - kSlack > from) {
                offer(at, e);
            }
        }
    }
}

// All conditions must hold, so a transition without any always passes.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const float v = values_[static_cast<std::size_t>(c.parameter)];
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                holds = v != 0.0f;
                break;
            case AnimatorConditionMode::IfNot:
                holds = v == 0.0f;
                break;
            case AnimatorConditionMode::Greater:
                holds = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                // Both sides lose their fraction before comparing: a value of 2.9 equals a
                // threshold of 2.
                holds = static_cast<int>(v) == static_cast<int>(c.threshold);
                break;
            case AnimatorConditionMode::NotEqual:
                holds = static_cast<int>(v) != static_cast<int>(c.threshold);
                break;
        }
        if (!holds) {
            return false;
        }
    }
    return true;
}

// Picks the first ready transition, trying the any-state ones before those of the current state,
// so list order is priority. Evaluate calls this only for a layer that is not in transition.
const AnimatorTransition* Animator::TransitionToTake(int layer) const {
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    const float normalized = GetCurrentAnimatorStateInfo(layer).normalizedTime;
    auto ready = [&](const AnimatorTransition& t) {
        // The normalized time keeps growing over loops, so an exit time of 0.75 stays satisfied
        // from then on and not just near the end of each loop.
        return (!t.hasExitTime || normalized >= t.exitTime - static_cast<float>(kSlack)) && ConditionsHold(t);
    };
    for (const AnimatorTransition& t :
         controller_->layers[static_cast<std::size_t>(layer)].anyStateTransitions) {
        // Without canTransitionToSelf, a condition that stays true would otherwise restart its
        // destination on each frame.
        if ((t.destination != run.current.state || t.canTransitionToSelf) && ready(t)) {
            return &t;
        }
    }
    for (const AnimatorTransition& t : StateOf(layer, run.current.state).transitions) {
        if (ready(t)) {
            return &t;
        }
    }
    return nullptr;
}

void Animator::Take(int layer, const AnimatorTransition& t) {
    // Only the triggers this transition tests are used up. Parameters are shared, so a later layer
    // in the same frame finds them already cleared.
    for (const AnimatorCondition& c : t.conditions) {
        if (controller_->parameters[static_cast<std::size_t>(c.parameter)].type ==
            AnimatorParameterType::Trigger) {
            values_[static_cast<std::size_t>(c.parameter)] = 0.0f;
        }
    }
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // A transition without duration replaces the current state at once and leaves next unused. The
    // new state starts to advance in the next Evaluate, as this frame's step is already done.
    if (t.duration <= 0.0f) {
        Enter(run.current, layer, t.destination, t.offset);
        return;
    }
    Enter(run.next, layer, t.destination, t.offset);
    run.inTransition = true;
    run.transitionElapsed = 0.0;
    run.transitionDuration = t.duration;
}

IKGoalRecord& Animator::Goal(AvatarIKGoal goal) {
    const int i = static_cast<int>(goal);
    if (i < 0 || i > 3) {
        throw std::out_of_range("No IK goal " + std::to_string(i));
    }
    return goals_[i];
}

const IKGoalRecord& Animator::GetIKGoal(AvatarIKGoal goal) const {
    // Goal changes nothing itself, and the result is handed out as const, so casting const away
    // only shares the range check.
    return const_cast<Animator&>(*this).Goal(goal);
}

namespace {

// NaN passes through std::clamp unchanged, so non-finite weights are turned into 0 first.
float Weight(float w) {
    return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) {
    Goal(goal).position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) {
    Goal(goal).rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).positionWeight = Weight(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).rotationWeight = Weight(weight);
}
void Animator::SetLookAtPosition(Vector3 position) {
    lookAt_.position = position;
}
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight,
                               float clampWeight) {
    lookAt_.weight = Weight(weight);
    lookAt_.bodyWeight = Weight(bodyWeight);
    lookAt_.headWeight = Weight(headWeight);
    lookAt_.eyesWeight = Weight(eyesWeight);
    lookAt_.clampWeight = Weight(clampWeight);
}

// Calls the IK receivers once for each layer that asks for a pass. The controller must be set,
// which Evaluate checks.
void Animator::RunIKPass() {
    bool any = false;
    for (const AnimatorLayer& layer : controller_->layers) {
        any = any || layer.ikPass;
    }
    if (!any) {
        return;
    }
    // Weights start from 0 in each pass, so a receiver must set them every frame to keep its
    // effect. Positions and rotations carry over.
    for (IKGoalRecord& g : goals_) {
        g.positionWeight = g.rotationWeight = 0.0f;
    }
    lookAt_.weight = 0.0f;
    // A receiver may remove itself, the animator or the object.
    const std::shared_ptr<const AnimatorController> keep = controller_;
    const ObjectRef<Animator> self(this);
    // The list is fixed before the first call. A receiver destroyed during the pass is skipped
    // through its reference, and one added meanwhile waits for the next pass.
    std::vector<ObjectRef<Component>> receivers;
    for (AnimatorIKReceiver* r : gameObject().GetComponents<AnimatorIKReceiver>()) {
        receivers.emplace_back(dynamic_cast<Component*>(r));
    }
    for (std::size_t l = 0; l < keep->layers.size(); ++l) {
        if (!keep->layers[l].ikPass) {
            continue;
        }
        for (const ObjectRef<Component>& r : receivers) {
            if (self.Get() == nullptr) {
                return;
            }
            if (Component* c = r.Get()) {
                dynamic_cast<AnimatorIKReceiver*>(c)->OnAnimatorIK(static_cast<int>(l));
            }
        }
    }
}

void Animator::Evaluate(float deltaTime) {
    if (controller_ == nullptr) {
        return;
    }
    // A speed from a scene file is clamped like a state's, so times stay finite.
    const double rate =
        std::isfinite(speed) ? std::clamp<double>(speed, 0.0, AnimatorControllerFormat::MAX_SPEED) : 0.0;
    // A negative or non-finite step counts as 0. Events at the start of a newly entered state can
    // still fire in such a frame.
    const double frame = (std::isfinite(deltaTime) ? std::max<double>(deltaTime, 0.0) : 0.0) * rate;
    std::vector<Due> due;
    for (int l = 0; l < layerCount(); ++l) {
        LayerRun& run = layers_[static_cast<std::size_t>(l)];
        // The state's speed scales only its clip time. A transition's elapsed time grows by the
        // plain frame, so its length does not depend on how fast either state plays.
        Advance(l, run.current, frame * StateOf(l, run.current.state).speed, frame, due);
        if (run.inTransition) {
            Advance(l, run.next, frame * StateOf(l, run.next.state).speed, frame, due);
            run.transitionElapsed += frame;
            if (run.transitionElapsed >= run.transitionDuration - kSlack) {
                // The incoming state keeps the time and event window it built up during the
                // transition, so its clip runs on without a restart or repeated events.
                run.current = run.next;
                run.next = {};
                run.inTransition = false;
            }
        }
        // Tested again after the block above, so a layer that has just finished one transition can
        // start another in the same frame.
        if (!run.inTransition) {
            if (const AnimatorTransition* t = TransitionToTake(l)) {
                Take(l, *t);
            }
        }
    }
    // The controller is shared and immutable, so the events stay valid whatever the IK receivers
    // and the handlers do; the animator and its object may not.
    const std::shared_ptr<const AnimatorController> keep = controller_;
    const ObjectRef<Animator> alive(this);
    RunIKPass();
    if (alive.Get() == nullptr) {
        return;
    }
    // The stable sort keeps events with equal times in layer and clip order. It runs before the
    // cut, so the events dropped are the latest of the frame.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    if (due.size() > MAX_EVENTS_PER_FRAME) {
        LogOutput::Write(LogLevel::Warning, "Animator " + gameObject().name() + " dropped " +
                                                std::to_string(due.size() - MAX_EVENTS_PER_FRAME) +
                                                " animation events of one frame");
        due.resize(MAX_EVENTS_PER_FRAME);
    }
    const ObjectRef<GameObject> owner(&gameObject());
    for (const Due& d : due) {
        // Looked up before each message because the previous handler may have destroyed the
        // object. If only the animator is gone, the object still gets the remaining events.
        GameObject* o = owner.Get();
        if (o == nullptr) {
            break;
        }
        o->SendMessage(d.event->functionName, d.event->argument);
    }
}

}  // namespace Platform
