/*
 * Tests whether a segment touches the outline of a square, in float arithmetic and without stored
 * state. IsCollide hands each of the four edges to IsCollideLineAndLine, which first compares
 * extents per axis through IntersectBound and then uses the signs of Cross to see on which side of
 * one segment the other's ends lie.
 */
#include "rules/cells/bullet_tracer.h"

#include <utility>

namespace BrasskeepServer {

namespace {

// a.x * b.z - a.z * b.x, each product rounded to float on its own.
float Cross(float ax, float az, float bx, float bz) {
    const float left = ax * bz;
    const float right = az * bx;
    return left - right;
}

}  // namespace

bool BulletTracer::IsCollide(float centerX, float ceneterZ, float size, float startX, float startZ,
                             float endX, float endZ) {
    // A square centred on 2.5 with size 0.95 spans 2.025 to 2.975 on that axis.
    const float h = size * 0.5f;
    const float left = centerX - h;
    const float right = centerX + h;
    const float bottom = ceneterZ - h;
    const float top = ceneterZ + h;
    return IsCollideLineAndLine(startX, startZ, endX, endZ, left, bottom, right, bottom) ||
           IsCollideLineAndLine(startX, startZ, endX, endZ, right, bottom, right, top) ||
           IsCollideLineAndLine(startX, startZ, endX, endZ, right, top, left, top) ||
           IsCollideLineAndLine(startX, startZ, endX, endZ, left, top, left, bottom);
}

bool BulletTracer::IsCollideLineAndLine(float p1StartX, float p1StartZ, float p1EndX, float p1EndZ,
                                        float p2StartX, float p2StartZ, float p2EndX, float p2EndZ) {
    // Collinear segments give 0 for every cross product, so only this test separates them:
    // (0,0)-(1,0) and (2,0)-(3,0) fail on x, since 2 <= 1 is false.
    if (!IntersectBound(p1StartX, p1EndX, p2StartX, p2EndX) ||
        !IntersectBound(p1StartZ, p1EndZ, p2StartZ, p2EndZ)) {
        return false;
    }
    const float d1x = p1EndX - p1StartX;
    const float d1z = p1EndZ - p1StartZ;
    const float d2x = p2EndX - p2StartX;
    const float d2z = p2EndZ - p2StartZ;
    const float a1 = Cross(d1x, d1z, p2StartX - p1StartX, p2StartZ - p1StartZ);
    const float a2 = Cross(d1x, d1z, p2EndX - p1StartX, p2EndZ - p1StartZ);
    const float b1 = Cross(d2x, d2z, p1StartX - p2StartX, p1StartZ - p2StartZ);
    const float b2 = Cross(d2x, d2z, p1EndX - p2StartX, p1EndZ - p2StartZ);
    // A product at or below 0 means the two ends lie on opposite sides of the other line, or one
    // lies on it. For (0,0)-(2,2) and (0,2)-(2,0) the pairs are 4, -4 and -4, 4, so both products
    // are -16.
    const float a = a1 * a2;
    const float b = b1 * b2;
    return a <= 0.0f && b <= 0.0f;
}

bool BulletTracer::IntersectBound(float a, float b, float c, float d) {
    return std::max(std::min(a, b), std::min(c, d)) <= std::min(std::max(a, b), std::max(c, d));
}

float BulletTracer::Area(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float left = (x2 - x1) * (y3 - y1);
    const float right = (y2 - y1) * (x3 - x1);
    return left - right;
}

void BulletTracer::Swap(float& a, float& b) {
    std::swap(a, b);
}

}  // namespace BrasskeepServer
