#pragma once
// The older animation component: a list of clips, each with a state that plays on its own without
// a state machine. Playing a clip by name stops the others; an enabled state advances each frame by
// the frame's scaled time (real time with unscaledTime) times its speed and, played once, stops at
// its end and rewinds. Code may also drive a state itself: set its normalized time and enable or
// disable it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace Platform {

enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
enum class AnimationBlendMode { Blend = 0, Additive = 1 };

struct LegacyClip {
    std::string name;
    float length = 1.0f;  // seconds, above 0
    WrapMode wrapMode = WrapMode::Default;
};

struct AnimationState {
    std::string name;
    float length = 1.0f;
    float time = 0.0f;
    float speed = 1.0f;
    float weight = 0.0f;
    bool enabled = false;
    WrapMode wrapMode = WrapMode::Default;
    AnimationBlendMode blendMode = AnimationBlendMode::Blend;

    float normalizedTime() const { return time / length; }
    void SetNormalizedTime(float t) { time = t * length; }
};

class Animation : public Component {
  public:
    std::vector<LegacyClip> clips;  // the component's own order
    std::string clip;               // the default clip; empty: the first
    bool playAutomatically = true;
    bool unscaledTime = false;
    WrapMode wrapMode = WrapMode::Default;  // for clips that leave theirs at Default

    int GetClipCount() const { return static_cast<int>(clips.size()); }
    // nullptr for an index or name the component does not have.
    AnimationState* GetState(int index);
    AnimationState* GetState(std::string_view name);

    // Whether the clip exists; it restarts from its beginning.
    bool Play();
    bool Play(std::string_view name);
    void Stop();
    void Stop(std::string_view name);
    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const;

    void OnEnable() override;
    void Update() override;

  private:
    // States follow the clip list, which a scene file or code may change after creation.
    void Sync();
    WrapMode ModeOf(const AnimationState& s) const;

    std::vector<AnimationState> states_;
};

}  // namespace Platform
