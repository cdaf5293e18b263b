#include "platform/animation/legacy_animation.h"

namespace Platform {

void LegacyAnimation::Build() const {
    if (built_) {
        return;
    }
    built_ = true;
    for (std::size_t i = 0; i < clipNames.size(); ++i) {
        State s;
        s.name = clipNames[i];
        s.length = i < clipLengths.size() ? clipLengths[i] : 0.0f;
        states_.push_back(s);
    }
}

const std::vector<LegacyAnimation::State>& LegacyAnimation::states() const {
    Build();
    return states_;
}

LegacyAnimation::State* LegacyAnimation::StateAt(int index) {
    Build();
    if (index < 0 || index >= static_cast<int>(states_.size())) {
        return nullptr;
    }
    return &states_[static_cast<std::size_t>(index)];
}

}  // namespace Platform
