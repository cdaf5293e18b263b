/*
 * Checks the diamond of cells around a centre, kept as horizontal lines with a y offset and an
 * inclusive x range. Radius r gives 2r + 1 lines, and Build replaces the lines of the radius
 * before.
 */
#include "battle/selection/line_of_sight.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace BrasskeepClient {
namespace {

TEST(LineOfSight, ADiamondIsOneLinePerRowFromThePlusRadiusRowDown) {
    LineOfSight sight;
    EXPECT_TRUE(sight.IsEmpty());
    sight.Build(2);
    const std::vector<std::array<int, 3>> expected = {
        {2, 0, 0}, {1, -1, 1}, {0, -2, 2}, {-1, -1, 1}, {-2, 0, 0}};
    ASSERT_EQ(sight.GetLinesNum(), 5);
    for (int n = 0; n < sight.GetLinesNum(); ++n) {
        EXPECT_EQ((std::array<int, 3>{sight.GetYOffset(n), sight.GetXStartOffset(n), sight.GetXEndOffset(n)}),
                  expected[static_cast<std::size_t>(n)]);
    }
    EXPECT_FALSE(sight.IsValidLine(5));
    EXPECT_FALSE(sight.IsValidLine(-1));
    // An index past the last line reads as 0 instead of failing, so callers need IsValidLine to
    // tell it from a real offset.
    EXPECT_EQ(sight.GetXEndOffset(7), 0);

    sight.Build(10);  // a diamond of 221 cells
    int cells = 0;
    for (int n = 0; n < sight.GetLinesNum(); ++n) {
        cells += sight.GetXEndOffset(n) - sight.GetXStartOffset(n) + 1;
    }
    EXPECT_EQ(cells, 221);
    // Radius 0 means no lines at all, not a single cell.
    sight.Build(0);
    EXPECT_TRUE(sight.IsEmpty());
    EXPECT_EQ(sight.GetLinesNum(), 0);
    sight.Build(1);
    sight.Build(1);  // the same radius keeps its lines
    EXPECT_EQ(sight.GetLinesNum(), 3);
}

}  // namespace
}  // namespace BrasskeepClient
