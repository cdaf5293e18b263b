/*
 * Follows one Momentum value through added moves, decay, the at-rest check and a reset.
 */
#include "foundation/client/momentum.h"

#include <gtest/gtest.h>

namespace {

using Platform::Vector3;

TEST(Momentum, AddsDecaysAndRests) {
    Momentum m(0.8f);
    m.AddMove({1, 0, 0});
    EXPECT_EQ(m.val, Vector3(1, 0, 0));
    m.AddMove({1, 0, 0});
    EXPECT_FLOAT_EQ(m.val.x, 1.6f);
    // Even a zero argument decays by the factor: 1.6 * 0.8 = 1.28.
    m.Update(0.0f);
    EXPECT_FLOAT_EQ(m.val.x, 1.28f);
    EXPECT_TRUE(m.IsMomentumLeft());
    // One component of each sign, so a small negative value must count as rest too.
    m.val = {0.01f, -0.01f, 0};
    EXPECT_FALSE(m.IsMomentumLeft());
    m.Reset();
    EXPECT_EQ(m.val, Vector3::zero());
}

}  // namespace
