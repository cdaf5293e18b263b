/*
 * Turns timed points into a curve and moves the object along it. Points are added in time order,
 * the loop may then be closed, and a run started. Each Update advances the run's time, evaluates
 * the curve there and writes the transform. Position and rotation both go through Locate, which
 * finds the segment and eased fraction after Wrap has brought the time into range. Wrap reads the
 * run's mode, so the latest start also shapes queries made while nothing runs.
 */
#include "platform/spline/spline_interpolator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/scene/transform.h"

namespace Platform {

void SplineInterpolator::Reset() {
    nodes_.clear();
    closed_ = false;
    run_.running = false;
    run_.time = 0.0f;
    run_.onEnd = nullptr;
}

void SplineInterpolator::AddPoint(Vector3 position, Quaternion rotation, float timeInSeconds,
                                  Vector2 easeInOut) {
    // Not-a-number compares false with everything, so the order check alone would let it in. Equal
    // times pass and make a jump: with times 0, 1, 1, 2, Locate steps over the empty segment at 1.
    if (!std::isfinite(timeInSeconds) || (!nodes_.empty() && timeInSeconds < nodes_.back().time)) {
        throw std::invalid_argument("Spline point at " + std::to_string(timeInSeconds) +
                                    " s comes before the point before it");
    }
    nodes_.push_back({position, rotation, timeInSeconds, easeInOut});
}

void SplineInterpolator::SetAutoCloseMode(float joiningPointTime) {
    if (nodes_.empty()) {
        return;
    }
    const SplineNode first = nodes_.front();
    AddPoint(first.point, first.rotation, joiningPointTime, first.easeIO);
    closed_ = true;
}

void SplineInterpolator::StartInterpolation(std::function<void()> onEnd, bool rotations,
                                            SplineWrapMode mode) {
    run_.onEnd = std::move(onEnd);
    run_.rotations = rotations;
    run_.mode = mode;
    run_.time = nodes_.empty() ? 0.0f : nodes_.front().time;
    run_.running = !nodes_.empty();
}

float SplineInterpolator::Wrap(float time) const {
    const float start = nodes_.front().time;
    const float end = nodes_.back().time;
    if (run_.mode == SplineWrapMode::Loop && end > start) {
        const float span = end - start;
        // fmod keeps the sign of its first argument, so a time before the start needs one span
        // added. With points from 2 s to 6 s, 1 s gives -1, then 3, and lands on 5 s; 6 s itself
        // lands on 2 s.
        float into = std::fmod(time - start, span);
        if (into < 0.0f) {
            into += span;
        }
        return start + into;
    }
    return std::clamp(time, start, end);
}

SplineInterpolator::Where SplineInterpolator::Locate(float time) const {
    const float t = Wrap(time);
    const int last = static_cast<int>(nodes_.size()) - 1;
    int i = 0;
    while (i < last - 1 && t >= nodes_[static_cast<std::size_t>(i + 1)].time) {
        ++i;
    }
    const SplineNode& from = nodes_[static_cast<std::size_t>(i)];
    const SplineNode& to = nodes_[static_cast<std::size_t>(std::min(i + 1, last))];
    const float span = to.time - from.time;
    float u = span > 0.0f ? std::clamp((t - from.time) / span, 0.0f, 1.0f) : 1.0f;
    const float a = from.easeIO.x;
    const float b = from.easeIO.y;
    // With an ease pair of (0.25, 0.75), 0.5 stays 0.5, 0.2 gives 0 and 0.9 gives 1. An equal pair
    // would divide by zero, so it becomes a jump at a.
    u = b > a ? std::clamp((u - a) / (b - a), 0.0f, 1.0f) : (u >= a ? 1.0f : 0.0f);
    return {i, u};
}

Vector3 SplineInterpolator::PointAt(int index) const {
    const int n = static_cast<int>(nodes_.size());
    if (closed_ && n > 2) {
        const int ring = n - 1;  // the last point repeats the first
        // The remainder keeps the index's sign, hence the added ring. With five stored points the
        // ring is 4: index -1 gives 3, the point before the repeat, and 5 gives 1.
        return nodes_[static_cast<std::size_t>(((index % ring) + ring) % ring)].point;
    }
    return nodes_[static_cast<std::size_t>(std::clamp(index, 0, n - 1))].point;
}

Vector3 SplineInterpolator::GetHermiteAtTime(float timeParam) const {
    if (nodes_.empty()) {
        return transform().position();
    }
    if (nodes_.size() == 1) {
        return nodes_.front().point;
    }
    const Where w = Locate(timeParam);
    const Vector3 p0 = PointAt(w.segment);
    const Vector3 p1 = PointAt(w.segment + 1);
    // Neighbouring segments compute the same tangent for the point they share, so the curve keeps
    // its direction there. Segment durations do not enter into it.
    const Vector3 m0 = (p1 - PointAt(w.segment - 1)) * 0.5f;
    const Vector3 m1 = (PointAt(w.segment + 2) - p0) * 0.5f;
    const float u = w.u;
    const float u2 = u * u;
    const float u3 = u2 * u;
    return p0 * (2 * u3 - 3 * u2 + 1) + m0 * (u3 - 2 * u2 + u) + p1 * (-2 * u3 + 3 * u2) + m1 * (u3 - u2);
}

Quaternion SplineInterpolator::GetRotationAtTime(float timeParam) const {
    if (nodes_.empty()) {
        return transform().rotation();
    }
    if (nodes_.size() == 1) {
        return nodes_.front().rotation;
    }
    const Where w = Locate(timeParam);
    return Quaternion::Slerp(nodes_[static_cast<std::size_t>(w.segment)].rotation,
                             nodes_[static_cast<std::size_t>(w.segment + 1)].rotation, w.u);
}

void SplineInterpolator::Update() {
    if (!run_.running) {
        return;
    }
    run_.time += engine().time().deltaTime();
    const bool ended = run_.mode == SplineWrapMode::Once && run_.time >= nodes_.back().time;
    if (ended) {
        run_.time = nodes_.back().time;
    } else if (run_.mode == SplineWrapMode::Loop) {
        run_.time = Wrap(run_.time);
    }
    transform().SetPosition(GetHermiteAtTime(run_.time));
    if (run_.rotations) {
        transform().SetRotation(GetRotationAtTime(run_.time));
    }
    if (ended) {
        // Cleared before the callback runs; cleared afterwards, it would stop a run the callback
        // had just started.
        run_.running = false;
        // The callback may restart or reset this interpolator.
        const std::function<void()> onEnd = std::move(run_.onEnd);
        // The callable now lives in the local, so a reset or new start from inside it cannot
        // destroy it while it executes.
        run_.onEnd = nullptr;
        if (onEnd) {
            onEnd();
        }
    }
}

}  // namespace Platform
