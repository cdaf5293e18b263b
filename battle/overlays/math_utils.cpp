/*
 * Pure functions on paths and colours, with no shared state. Smoothing returns a new path, while
 * the cutting functions change the caller's path in place, the start and tail versions differing
 * only in the index and direction they pass on. The colour functions pack four channels into 32
 * bits, red in the highest byte, and EncodeColor prints that packed value.
 */
#include "battle/overlays/math_utils.h"

#include <cmath>
#include <cstdio>

namespace BrasskeepClient::MathUtils {

using Platform::Vector3;

Vector3 GetBezierPoint(Vector3 p0, Vector3 p1, Vector3 p2, float t) {
    const float u = 1.0f - t;
    return p0 * (u * u) + p1 * (2.0f * t * u) + p2 * (t * t);
}

Path GetBezierMiddlePointsSmoothPath(const Path& path, int segmentFactor) {
    const std::size_t n = path.size();
    if (segmentFactor <= 0 || n < 3) {
        return path;
    }
    Path smoothed;
    // Each interior corner adds segmentFactor points, plus one closing midpoint and the two path
    // ends. Four points with a factor of 2 give 2 * 2 + 3 = 7.
    smoothed.reserve((n - 2) * static_cast<std::size_t>(segmentFactor) + 3);
    smoothed.push_back(path[0]);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const Vector3 p0 = (path[k - 1] + path[k]) * 0.5f;
        const Vector3 p1 = path[k];
        const Vector3 p2 = (path[k] + path[k + 1]) * 0.5f;
        // Neighbouring curves share a midpoint, the end of one being the start of the next. Only
        // the last corner therefore emits t = 1; otherwise every shared midpoint would appear
        // twice.
        const int last = k + 2 == n ? segmentFactor : segmentFactor - 1;
        for (int m = 0; m <= last; ++m) {
            smoothed.push_back(
                GetBezierPoint(p0, p1, p2, static_cast<float>(m) / static_cast<float>(segmentFactor)));
        }
    }
    smoothed.push_back(path[n - 1]);
    return smoothed;
}

void CutPathStartWithRadius(Path& path, float startOffsetRadius) {
    CutPathWithRadius(path, startOffsetRadius, 0, 1);
}

void CutPathTailWithRadius(Path& path, float tailOffsetRadius) {
    CutPathWithRadius(path, tailOffsetRadius, static_cast<int>(path.size()) - 1, -1);
}

void CutPathWithRadius(Path& path, float radius, int startIndex, int direction) {
    const int count = static_cast<int>(path.size());
    // The negated comparison also turns away a NaN radius.
    if (startIndex < 0 || direction == 0 || !(radius > 0.0f) || startIndex >= count) {
        return;
    }
    // Copied by value, since the erase below moves or removes the element.
    const Vector3 origin = path[static_cast<std::size_t>(startIndex)];
    const float radiusSquared = radius * radius;
    int last = startIndex;
    // Walks to the last point of the unbroken run inside the radius. A point exactly on the radius
    // counts as outside, and a later return into the circle is not looked for.
    for (int k = startIndex;
         k >= 0 && k < count && (path[static_cast<std::size_t>(k)] - origin).sqrMagnitude() < radiusSquared;
         k += direction) {
        last = k;
    }
    std::size_t at = 0;
    std::size_t next = 0;
    if (direction > 0) {
        path.erase(path.begin(), path.begin() + last);
        if (path.size() < 2) {
            return;
        }
        at = 0;
        next = 1;
    } else {
        path.erase(path.begin() + last + 1, path.end());
        if (path.size() < 2) {
            return;
        }
        at = path.size() - 1;
        next = at - 1;
    }
    // The last inside point is moved onto the line from the origin to the first outside point.
    // With x = 0, 1, 2, 5 and radius 3, the points 2 and 5 remain; back has length 5, so the 2
    // becomes 5 - (5 - 3) = 3.
    const Vector3 towards = path[next];
    const Vector3 back = origin - towards;
    path[at] = towards + back.normalized() * (back.magnitude() - radius);
}

std::int32_t ColorToInt(Platform::Color color) {
    // Kept within 32 bits before the conversion, so no value (NaN, huge) is undefined: NaN packs 0.
    auto channel = [](float v) {
        const float scaled = std::nearbyint(v * 255.0f);
        if (!(scaled == scaled)) {
            return std::int64_t{0};
        }
        return static_cast<std::int64_t>(std::fmax(std::fmin(scaled, 4294967295.0f), -4294967296.0f));
    };
    // 64 bits leave room for red: limited to about 2^32 and shifted by 24, it stays within 2^56.
    // Colour (1, 0, 0, 1) packs as FF0000FF.
    const std::int64_t packed =
        (channel(color.r) << 24) | (channel(color.g) << 16) | (channel(color.b) << 8) | channel(color.a);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xFFFFFFFF));
}

Platform::Color IntToColor(std::int32_t val) {
    // Unsigned, so that a red of 128 or more, which makes val negative, does not drag sign bits
    // into the shift.
    const std::uint32_t bits = static_cast<std::uint32_t>(val);
    constexpr float kScale = 1.0f / 255.0f;
    return {static_cast<float>(bits >> 24) * kScale, static_cast<float>((bits >> 16) & 0xFF) * kScale,
            static_cast<float>((bits >> 8) & 0xFF) * kScale, static_cast<float>(bits & 0xFF) * kScale};
}

std::string EncodeColor(Platform::Color color) {
    // Room for the "#", eight digits and the terminating zero.
    char text[10];
    std::snprintf(text, sizeof text, "#%08X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(ColorToInt(color))));
    return text;
}

}  // namespace BrasskeepClient::MathUtils
