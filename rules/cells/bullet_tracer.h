#pragma once
// BulletTracer: whether the straight line between the centres of two cells is free, given a
// predicate that says which cells let it pass (shootable, jumpable, existing). All geometry is in
// single precision on the plane x = i, z = j, and the rules target is built with
// -ffp-contract=off, so every product is rounded before it is added, on every compiler.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>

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
        // 64-bit walks, so a box reaching the int maximum ends there.
        const std::int64_t minI = std::min(startI, endI);
        const std::int64_t maxI = std::max(startI, endI);
        const LineRows rows(startI, startJ, endI, endJ);
        for (std::int64_t i = minI; i <= maxI; ++i) {
            std::int64_t fromJ = 0;
            std::int64_t toJ = 0;
            rows.Near(i, fromJ, toJ);
            for (std::int64_t j = fromJ; j <= toJ; ++j) {
                if (!isShootable(static_cast<int>(i), static_cast<int>(j)) &&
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

    // The cells of each row of the line's bounding box that a blocker could stop it in: those whose
    // centre lies within MARGIN of the line. A blocker's farthest point is BLOCKER_SIZE / 2 * sqrt 2
    // (0.672) from its centre, so every cell left out misses the line by 0.078 or more, far beyond
    // the rounding of IsCollide while coordinates stay within EXACT_RANGE (under 2^-10). Outside
    // it, and for a box one cell wide or high, the whole row is walked.
    class LineRows {
      public:
        static constexpr double MARGIN = 0.75;
        static constexpr std::int64_t EXACT_RANGE = std::int64_t{1} << 12;

        LineRows(int startI, int startJ, int endI, int endJ)
            : _minJ(std::min(startJ, endJ)), _maxJ(std::max(startJ, endJ)), _startI(startI), _startJ(startJ) {
            const std::int64_t dI = std::int64_t{endI} - startI;
            const std::int64_t dJ = std::int64_t{endJ} - startJ;
            const auto inRange = [](int v) { return v >= -EXACT_RANGE && v <= EXACT_RANGE; };
            _narrow =
                dI != 0 && dJ != 0 && inRange(startI) && inRange(startJ) && inRange(endI) && inRange(endJ);
            if (_narrow) {
                const double length = std::sqrt(static_cast<double>(dI * dI + dJ * dJ));
                _slope = static_cast<double>(dJ) / static_cast<double>(dI);
                _halfWidth = MARGIN * length / static_cast<double>(dI < 0 ? -dI : dI);
            }
        }

        void Near(std::int64_t i, std::int64_t& fromJ, std::int64_t& toJ) const {
            fromJ = _minJ;
            toJ = _maxJ;
            if (_narrow) {
                const double centre =
                    static_cast<double>(_startJ) + static_cast<double>(i - _startI) * _slope;
                fromJ = std::max(fromJ, Ceil(centre - _halfWidth));
                toJ = std::min(toJ, Floor(centre + _halfWidth));
            }
        }

      private:
        // In line, for the small values of a narrowed box (no library call per row).
        static std::int64_t Floor(double x) {
            const auto t = static_cast<std::int64_t>(x);
            return static_cast<double>(t) > x ? t - 1 : t;
        }
        static std::int64_t Ceil(double x) {
            const auto t = static_cast<std::int64_t>(x);
            return static_cast<double>(t) < x ? t + 1 : t;
        }

        std::int64_t _minJ;
        std::int64_t _maxJ;
        std::int64_t _startI;
        std::int64_t _startJ;
        bool _narrow = false;
        double _slope = 0.0;
        // MARGIN measured across the line, in cells along a row.
        double _halfWidth = 0.0;
    };
    static_assert(BLOCKER_SIZE * 0.5f * 1.4143f < 0.68f && LineRows::MARGIN > 0.74,
                  "the rows' margin must leave room beyond a blocker's corner");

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
