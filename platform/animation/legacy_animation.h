#pragma once
// The engine's older animation component: named clips of fixed lengths, one state per clip in the
// order they were given. Nothing here advances a state by itself; the code that plays a state
// sets its time and switches it on and off, as the callers of this component do.

#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace Platform {

class LegacyAnimation : public Component {
  public:
    enum class BlendMode { Blend, Additive };
    enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };

    struct State {
        std::string name;
        float length = 0.0f;
        float weight = 0.0f;
        BlendMode blendMode = BlendMode::Blend;
        WrapMode wrapMode = WrapMode::Default;
        float normalizedTime = 0.0f;
        bool enabled = false;
    };

    // Scene data: the clips' names and lengths, paired by position.
    std::vector<std::string> clipNames;
    std::vector<float> clipLengths;

    int GetClipCount() const { return static_cast<int>(states().size()); }
    // States in the component's own order; nullptr outside the range.
    State* StateAt(int index);
    const std::vector<State>& states() const;

  private:
    void Build() const;
    mutable std::vector<State> states_;
    mutable bool built_ = false;
};

}  // namespace Platform
