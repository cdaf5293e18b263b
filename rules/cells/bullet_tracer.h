#pragma once
// BulletTracer: whether the straight line between the centres of two cells is free, given a
// predicate that says which cells let it pass (shootable, jumpable, existing). All geometry is in
// single precision on the plane x = i, z = j, and the rules target is built with
// -ffp-contract=off, so every product is rounded before it is added, on every compiler.

#include <algorithm>
#include <concepts>

namespace BrasskeepServer {

class BulletTracer {
  public:
    BulletTracer() = delete;

    // Blocking cells are squares of this side, so a diagonal line through the common corner of two
    // diagonal blockers passes the 0.05 gap.
    static constexpr float BLOCKER_SIZE = 0.95f;

    template <class Predicate>
    requires std::predicate<Predicate&, int, int>
    static bool Trace(int startI, int startJ, int endI, int endJ, Predicate&& isShootable) {
        if (!isShootable(endI, endJ)) {
            return false;
        }
        const float startX = static_cast<float>(startI) + 0.5f;
        const float startZ = static_cast<float>(startJ) + 0.5f;
        const float endX = static_cast<float>(endI) + 0.5f;
        const float endZ = static_cast<float>(endJ) + 0.5f;
        const int maxI = std::max(startI, endI);
        const int maxJ = std::max(startJ, endJ);
        for (int i = std::min(startI, endI); i <= maxI; ++i) {
            for (int j = std::min(startJ, endJ); j <= maxJ; ++j) {
                if (!isShootable(i, j) &&
                    IsCollide(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f, BLOCKER_SIZE,
                              startX, startZ, endX, endZ)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The same test, named for the jump predicate.
    template <class Predicate>
    requires std::predicate<Predicate&, int, int>
    static bool TraceNullAndJumpOver(int startI, int startJ, int endI, int endJ,
                                     Predicate&& isExistAndCanJumpOver) {
        return Trace(startI, startJ, endI, endJ, isExistAndCanJumpOver);
    }

    // Whether the segment touches an edge of the axis-aligned square; a segment wholly inside
    // touches none.
    static bool IsCollide(float centerX, float ceneterZ, float size, float startX, float startZ, float endX,
                          float endZ);
    // Whether two segments intersect, touching included.
    static bool IsCollideLineAndLine(float p1StartX, float p1StartZ, float p1EndX, float p1EndZ,
                                     float p2StartX, float p2StartZ, float p2EndX, float p2EndZ);
    // Whether [min(a, b), max(a, b)] and [min(c, d), max(c, d)] overlap.
    static bool IntersectBound(float a, float b, float c, float d);
    // Twice the signed area of the triangle; nothing calls it.
    static float Area(float x1, float y1, float x2, float y2, float x3, float y3);
    static void Swap(float& a, float& b);
};

}  // namespace BrasskeepServer
