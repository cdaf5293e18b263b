/*
 * Compares two vectors component by component within a tolerance, so a failure shows which axis is
 * off.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/math/vector.h"

namespace Platform {

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace Platform
