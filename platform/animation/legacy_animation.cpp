/*
 * Plays named clip states by frame time and decides what happens when one runs past either end.
 * GetState, Play, Stop and Update first match the state list to the clip list, so clips edited
 * from outside are picked up there. Play leaves one state enabled, and Update then moves each
 * enabled state on; several run together if code enables them itself.
 */
#include "platform/animation/legacy_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace Platform {

// Names and their order decide whether the states still fit. A mismatch rebuilds the whole list,
// so every state returns to time 0 and disabled, and pointers from GetState dangle.
void Animation::Sync() {
    if (states_.size() == clips.size() &&
        std::equal(states_.begin(), states_.end(), clips.begin(),
                   [](const AnimationState& s, const LegacyClip& c) { return s.name == c.name; })) {
        return;
    }
    std::vector<AnimationState> states;
    for (const LegacyClip& c : clips) {
        AnimationState s;
        s.name = c.name;
        // Keeps the length finite and above 0, because normalizedTime divides by it and Update
        // takes a remainder by it.
        s.length = std::isfinite(c.length) && c.length > 0.0f ? c.length : 1.0f;
        s.wrapMode = c.wrapMode;
        states.push_back(s);
    }
    states_ = std::move(states);
}

AnimationState* Animation::GetState(int index) {
    Sync();
    return index >= 0 && index < static_cast<int>(states_.size()) ? &states_[static_cast<std::size_t>(index)]
                                                                  : nullptr;
}

AnimationState* Animation::GetState(std::string_view name) {
    Sync();
    auto it =
        std::find_if(states_.begin(), states_.end(), [&](const AnimationState& s) { return s.name == name; });
    return it != states_.end() ? &*it : nullptr;
}

bool Animation::Play() {
    if (!clip.empty()) {
        return Play(clip);
    }
    return !clips.empty() && Play(clips.front().name);
}

bool Animation::Play(std::string_view name) {
    AnimationState* target = GetState(name);
    // An unknown name returns before any state is touched, so whatever was playing goes on.
    if (target == nullptr) {
        return false;
    }
    for (AnimationState& s : states_) {
        if (&s != target) {
            s.enabled = false;
            s.time = 0.0f;
        }
    }
    target->enabled = true;
    target->weight = 1.0f;
    target->time = 0.0f;
    return true;
}

void Animation::Stop() {
    Sync();
    for (AnimationState& s : states_) {
        s.enabled = false;
        s.time = 0.0f;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->time = 0.0f;
    }
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
    return std::any_of(states_.begin(), states_.end(),
                       [&](const AnimationState& s) { return s.enabled && s.name == name; });
}

void Animation::OnEnable() {
    if (playAutomatically) {
        Play();
    }
}

// If the component's own mode is Default too, Update treats the state as Once.
WrapMode Animation::ModeOf(const AnimationState& s) const {
    return s.wrapMode != WrapMode::Default ? s.wrapMode : wrapMode;
}

void Animation::Update() {
    Sync();
    const float dt = unscaledTime ? engine().time().unscaledDeltaTime() : engine().time().deltaTime();
    for (AnimationState& s : states_) {
        if (!s.enabled) {
            continue;
        }
        // A speed that isn't finite counts as 0 and holds the state in place; a negative one runs
        // it backwards until it drops below 0.
        s.time += dt * (std::isfinite(s.speed) ? s.speed : 0.0f);
        if (s.time < s.length && s.time >= 0.0f) {
            continue;
        }
        switch (ModeOf(s)) {
            case WrapMode::Loop:
            case WrapMode::PingPong:
                // With length 2, time 5 wraps to 1. fmod keeps the sign, so -0.5 stays -0.5 and
                // adding the length gives 1.5.
                s.time = std::fmod(s.time, s.length);
                if (s.time < 0.0f) {
                    s.time += s.length;
                }
                break;
            case WrapMode::ClampForever:
                // The state stays enabled at the end it reached, so isPlaying still returns true.
                s.time = std::clamp(s.time, 0.0f, s.length);
                break;
            case WrapMode::Default:
            case WrapMode::Once:
                s.enabled = false;
                s.time = 0.0f;
                break;
        }
    }
}

}  // namespace Platform
