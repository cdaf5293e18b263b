/*
 * Checks how a stored integer colour becomes fractions, such as 51 / 255 = 0.2, with alpha 1
 * though none is set.
 */
#include "foundation/gamedata/battle/look_tables.h"

#include <gtest/gtest.h>

namespace BrasskeepServer::GameData {
namespace {

TEST(LookTablesTest, ColourChannelsAreFractionsOf255) {
    ColorData colour;
    colour.red = 255;
    colour.green = 0;
    colour.blue = 51;
    // Scaled by 10000 rather than 255: 2500 gives 0.25.
    colour.cubemapIntensity = 2500;
    const Platform::Color c = colour.GetColor();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(colour.GetCubemapIntensity(), 0.25f);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
