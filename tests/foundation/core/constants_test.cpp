/*
 * Pins the version text and the type and value of two float constants.
 */
#include "foundation/core/constants.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace BrasskeepServer {
namespace {

TEST(Constants, ToStringListsTheThreeVersions) {
    EXPECT_EQ(Constants::ToString(),
              "BUILD_VERSION: 0.0.1; REQUIRED_BUILD_VERSION: 0.0.1; BETA_BUILD_VERSION: 0.0.2;");
}

TEST(Constants, TimersAreSinglePrecision) {
    static_assert(std::is_same_v<decltype(Constants::GLITCHES_TIME_DELTA_THRESHOLD), const float>);
    static_assert(std::is_same_v<decltype(Constants::IPHONE_X_ASPECT), const float>);
    // The cast matters: 0.05 as a double differs from its float form, so comparing with the bare
    // literal would fail.
    EXPECT_EQ(Constants::GLITCHES_TIME_DELTA_THRESHOLD, static_cast<float>(0.05));
    EXPECT_EQ(Constants::IPHONE_X_ASPECT, static_cast<float>(2.16));
}

}  // namespace
}  // namespace BrasskeepServer
