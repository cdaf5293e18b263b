#pragma once
// BrasskeepClient::MathUtils: the overlays' path helpers (corners rounded with quadratic Bezier
// curves, ends trimmed by a radius) and the packed RRGGBBAA form of a colour that the floating
// damage texts write into their colour tags.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/math/vector.h"

namespace BrasskeepClient::MathUtils {

using Path = std::vector<Platform::Vector3>;

// (1 - t)^2 p0 + 2t(1 - t) p1 + t^2 p2.
Platform::Vector3 GetBezierPoint(Platform::Vector3 p0, Platform::Vector3 p1, Platform::Vector3 p2, float t);
// Each interior corner becomes segmentFactor + 1 curve points (the last corner's curve also ends at
// its outgoing midpoint); both ends stay. A path of fewer than three points, or a factor of 0 or
// less, comes back as it is.
Path GetBezierMiddlePointsSmoothPath(const Path& path, int segmentFactor);
// The path then begins (or ends) exactly radius from its old first (last) point; the points
// within the radius are gone, and when none lies outside it only the farthest one stays.
void CutPathStartWithRadius(Path& path, float startOffsetRadius);
void CutPathTailWithRadius(Path& path, float tailOffsetRadius);
void CutPathWithRadius(Path& path, float radius, int startIndex, int direction);

// Channels times 255, rounded half to even, unclamped: a channel outside 0..1 spills into its
// neighbours' bytes (a NaN channel packs as 0).
std::int32_t ColorToInt(Platform::Color color);
Platform::Color IntToColor(std::int32_t val);
// "#" and the packed value as eight upper-case hexadecimal digits.
std::string EncodeColor(Platform::Color color);

}  // namespace BrasskeepClient::MathUtils
