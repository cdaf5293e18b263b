#pragma once
// SimpleSpline: a cubic Hermite curve through a list of points with Catmull-Rom tangents, and a
// table of 100 arc-length samples that lets a walker move along it at constant speed. The table
// is built once per set of points; a lookup is a scan of the table and one curve evaluation.

#include <cstdint>
#include <vector>

#include "platform/math/vector.h"

namespace BrasskeepClient {

class SimpleSpline {
  public:
    struct TimeLength {
        float time = 0.0f;    // curve parameter
        float length = 0.0f;  // arc length from the start to that parameter
    };
    static constexpr int SAMPLES = 100;

    explicit SimpleSpline(bool autoCalc = true) : autoCalc_(autoCalc) {}

    // With autoCalc the tangents and the table follow each point.
    void AddPoint(Platform::Vector3 point);
    void RecalcTangents();
    void BuildTimeLengthList();
    void Clear();

    std::int32_t GetNumPoints() const { return static_cast<std::int32_t>(_points.size()); }
    float GetTotalLength() const { return _totalLength; }
    const std::vector<TimeLength>& GetTimeLengthList() const { return _timeLengthList; }

    // t over the whole curve, in [0, 1].
    Platform::Vector3 Interpolate(float t) const;
    // t over the segment from point fromIndex to the next.
    Platform::Vector3 Interpolate(std::int32_t fromIndex, float t) const;
    // The point at arc-length fraction t.
    Platform::Vector3 InterpolateConstantSpeed(float t) const;

  private:
    bool autoCalc_;
    std::vector<Platform::Vector3> _points;
    std::vector<Platform::Vector3> _tangents;
    std::vector<TimeLength> _timeLengthList;
    float _totalLength = 0.0f;
};

}  // namespace BrasskeepClient
