#pragma once
// A line drawn through a list of world points, as far as the game sets it: the points, whether the
// line closes back to its first point, and the engine's own simplification of the points.

#include <cstddef>
#include <vector>

#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {

class LineRenderer : public Component {
  public:
    bool loop = false;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // New points start at the origin; a negative count is none.
    void SetPositionCount(int count) { positions_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }
    // An index outside the points is ignored.
    void SetPosition(int index, Vector3 p) {
        if (index >= 0 && index < positionCount()) {
            positions_[static_cast<std::size_t>(index)] = p;
        }
    }
    Vector3 GetPosition(int index) const {
        return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)]
                                                     : Vector3{};
    }
    const std::vector<Vector3>& positions() const { return positions_; }
    // Drops the points that lie within tolerance of the line through their kept neighbours
    // (Ramer-Douglas-Peucker); the first and the last point always stay.
    void Simplify(float tolerance) {
        if (positions_.size() < 3) {
            return;
        }
        std::vector<bool> keep(positions_.size(), false);
        keep.front() = keep.back() = true;
        Mark(0, positions_.size() - 1, tolerance, keep);
        std::vector<Vector3> kept;
        for (std::size_t k = 0; k < positions_.size(); ++k) {
            if (keep[k]) {
                kept.push_back(positions_[k]);
            }
        }
        positions_ = std::move(kept);
    }

  private:
    static float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
        const Vector3 ab = b - a;
        const float length = ab.sqrMagnitude();
        if (length <= 0.0f) {
            return Vector3::Distance(p, a);
        }
        float t = Vector3::Dot(p - a, ab) / length;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return Vector3::Distance(p, a + ab * t);
    }
    void Mark(std::size_t first, std::size_t last, float tolerance, std::vector<bool>& keep) const {
        if (last <= first + 1) {
            return;
        }
        float farthest = -1.0f;
        std::size_t at = first;
        for (std::size_t k = first + 1; k < last; ++k) {
            const float d = DistanceToSegment(positions_[k], positions_[first], positions_[last]);
            if (d > farthest) {
                farthest = d;
                at = k;
            }
        }
        if (farthest > tolerance) {
            keep[at] = true;
            Mark(first, at, tolerance, keep);
            Mark(at, last, tolerance, keep);
        }
    }

    std::vector<Vector3> positions_;
};

}  // namespace Platform
