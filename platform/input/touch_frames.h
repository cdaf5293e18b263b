#pragma once
// Input frames for a finger's gestures, so that code reading touches can be driven as a hand
// would: a tap is one frame down and one frame up at the same point; a drag puts its fingers down,
// moves them in equal steps over the given frames and lifts them together. Each frame carries the
// touches' positions, deltas and phases as the engine reports them.

#include <vector>

#include "platform/input/input.h"

namespace Platform::TouchFrames {

struct Finger {
    int fingerId = 0;
    Vector2 from;
    Vector2 to;
};

inline std::vector<InputFrame> Tap(Vector2 at, int fingerId = 0) {
    InputFrame down;
    down.touches = {{fingerId, at, {}, TouchPhase::Began}};
    InputFrame up;
    up.touches = {{fingerId, at, {}, TouchPhase::Ended}};
    return {down, up};
}

// steps (at least 1) frames of movement between the frame that puts the fingers down and the one
// that lifts them.
inline std::vector<InputFrame> Drag(const std::vector<Finger>& fingers, int steps) {
    steps = steps < 1 ? 1 : steps;
    std::vector<InputFrame> frames(static_cast<std::size_t>(steps) + 2);
    for (const Finger& f : fingers) {
        const Vector2 step = (f.to - f.from) / static_cast<float>(steps);
        frames.front().touches.push_back({f.fingerId, f.from, {}, TouchPhase::Began});
        for (int s = 1; s <= steps; ++s) {
            const Vector2 at = s == steps ? f.to : f.from + step * static_cast<float>(s);
            frames[static_cast<std::size_t>(s)].touches.push_back({f.fingerId, at, step, TouchPhase::Moved});
        }
        frames.back().touches.push_back({f.fingerId, f.to, {}, TouchPhase::Ended});
    }
    return frames;
}

inline void Queue(Input& input, const std::vector<InputFrame>& frames) {
    for (const InputFrame& f : frames) {
        input.Queue(f);
    }
}

}  // namespace Platform::TouchFrames
