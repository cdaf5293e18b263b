/*
 * Evaluates a curve through the added points and converts distance along it back into the curve
 * parameter. Points go in first; RecalcTangents then derives the tangents and rebuilds the length
 * table, on each AddPoint or on a single call by the owner. InterpolateConstantSpeed depends on
 * that table, so a point added without a recalculation is not yet in its lengths.
 */
#include "battle/logic/simple_spline.h"

#include <algorithm>

namespace BrasskeepClient {

using Platform::Vector3;

void SimpleSpline::AddPoint(Vector3 point) {
    _points.push_back(point);
    if (autoCalc_) {
        RecalcTangents();
    }
}

void SimpleSpline::Clear() {
    _points.clear();
    _tangents.clear();
    _timeLengthList.clear();
    _totalLength = 0.0f;
}

void SimpleSpline::RecalcTangents() {
    const std::size_t n = _points.size();
    if (n < 2) {
        return;
    }
    // Equal end points make a loop: both end tangents then span the seam, from points[n - 2] to
    // points[1], so the direction does not jump there. An open curve takes half of its one
    // adjoining segment.
    const bool closed = _points.front() == _points.back();
    _tangents.assign(n, Vector3::zero());
    _tangents[0] = closed ? 0.5f * (_points[1] - _points[n - 2]) : 0.5f * (_points[1] - _points[0]);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        _tangents[k] = 0.5f * (_points[k + 1] - _points[k - 1]);
    }
    _tangents[n - 1] = closed ? _tangents[0] : 0.5f * (_points[n - 1] - _points[n - 2]);
    BuildTimeLengthList();
}

Vector3 SimpleSpline::Interpolate(std::int32_t fromIndex, float t) const {
    const auto n = static_cast<std::int32_t>(_points.size());
    if (fromIndex < 0 || fromIndex >= n) {
        return Vector3::zero();
    }
    const auto from = static_cast<std::size_t>(fromIndex);
    if (fromIndex == n - 1 || t == 0.0f) {
        return _points[from];
    }
    if (t == 1.0f) {
        return _points[from + 1];
    }
    // Tangents exist for two points and more; a curve still being built without them is linear.
    const Vector3 t0 = from < _tangents.size() ? _tangents[from] : Vector3::zero();
    const Vector3 t1 = from + 1 < _tangents.size() ? _tangents[from + 1] : Vector3::zero();
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * _points[from] + (3.0f * t2 - 2.0f * t3) * _points[from + 1] +
           (t3 - 2.0f * t2 + t) * t0 + (t3 - t2) * t1;
}

Vector3 SimpleSpline::Interpolate(float t) const {
    // With 5 points, t = 0.6 gives x = 2.4: segment 2 at local t 0.4. At t = 1 the index is the
    // last point, which the segment overload returns as it is.
    const float x = static_cast<float>(static_cast<std::int32_t>(_points.size()) - 1) * t;
    const auto fromIndex = static_cast<std::int32_t>(x);
    return Interpolate(fromIndex, x - static_cast<float>(fromIndex));
}

void SimpleSpline::BuildTimeLengthList() {
    _totalLength = 0.0f;
    _timeLengthList.clear();
    Vector3 previous = Interpolate(0.0f);
    for (int i = 1; i <= SAMPLES; ++i) {
        const float time = static_cast<float>(i) * 0.01f;
        const Vector3 p = Interpolate(time);
        _totalLength += Vector3::Distance(p, previous);
        _timeLengthList.push_back({time, _totalLength});
        previous = p;
    }
}

Vector3 SimpleSpline::InterpolateConstantSpeed(float t) const {
    if (t > 0.0f && t < 1.0f) {
        const float target = _totalLength * t;
        float prevTime = 0.0f;
        float prevLength = 0.0f;
        for (const TimeLength& entry : _timeLengthList) {
            // The first longer entry and the one before it bracket the target. Strictly longer
            // keeps the divisor above zero. For length 10 and t = 0.5, entries (0.40, 4.8) and
            // (0.41, 5.2) give 0.405. With no longer entry t is used unchanged.
            if (entry.length > target) {
                t = prevTime + (entry.time - prevTime) * (target - prevLength) / (entry.length - prevLength);
                break;
            }
            prevTime = entry.time;
            prevLength = entry.length;
        }
    }
    return Interpolate(std::clamp(t, 0.0f, 1.0f));
}

}  // namespace BrasskeepClient
