#pragma once
// A time-keyed Hermite spline that moves its own object. Points are added with a world position,
// a rotation, a time in seconds and an ease pair; once started, each frame's scaled time moves the
// object along the curve (and turns it, when asked) and, played once, calls the end callback a
// single time as the last point's time is reached.
//
// The curve passes through every point at its time. Between two points it is a cubic Hermite
// segment whose tangents are half the chord of the neighbouring points (an end takes its own
// point as the missing neighbour; a closed loop wraps). The ease pair (a, b) of a segment's first
// point, 0 <= a <= b <= 1, is the part of the segment's time the move takes: the object waits at
// the point before a and has arrived after b; (0, 1) moves through the whole segment. Rotations
// are spherically interpolated with the same eased parameter.

#include <functional>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace Platform {

enum class SplineWrapMode { Once, Loop };

struct SplineNode {
    Vector3 point;
    Quaternion rotation;
    float time = 0.0f;
    Vector2 easeIO{0.0f, 1.0f};
};

class SplineInterpolator : public Component {
  public:
    // Forgets the points, the callback and any run.
    void Reset();
    // Times must not decrease (std::invalid_argument otherwise, as for a time that is no number).
    void AddPoint(Vector3 position, Quaternion rotation, float timeInSeconds, Vector2 easeInOut);
    // Closes the loop: the first point again at that time. Nothing without points.
    void SetAutoCloseMode(float joiningPointTime);
    // Runs from the first point's time. The callback is called once when a run played once ends;
    // whoever gives one that reaches a component keeps an ObjectRef in it.
    void StartInterpolation(std::function<void()> onEnd, bool rotations, SplineWrapMode mode);
    bool isRunning() const { return run_.running; }
    float currentTime() const { return run_.time; }

    const std::vector<SplineNode>& nodes() const { return nodes_; }
    bool closed() const { return closed_; }
    // The curve at a time, clamped to the points' times (wrapped into them when looping); the
    // object's own pose without points.
    Vector3 GetHermiteAtTime(float timeParam) const;
    Quaternion GetRotationAtTime(float timeParam) const;

    void Update() override;

  private:
    struct Where {
        int segment = 0;
        float u = 0.0f;  // eased
    };
    Where Locate(float time) const;
    Vector3 PointAt(int index) const;  // neighbours past the ends: clamped, or wrapped when closed
    float Wrap(float time) const;

    // A run; a copy of the component keeps the points but not the run, nor its callback, which
    // reaches whatever the original's owner gave it.
    struct Run {
        bool running = false;
        bool rotations = false;
        SplineWrapMode mode = SplineWrapMode::Once;
        float time = 0.0f;
        std::function<void()> onEnd;
        Run() = default;
        Run(const Run&) {}
        Run& operator=(const Run&) {
            *this = Run();
            return *this;
        }
        Run& operator=(Run&&) = default;
    };

    std::vector<SplineNode> nodes_;
    bool closed_ = false;
    Run run_;
};

}  // namespace Platform
