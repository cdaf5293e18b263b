/*
 * Checks drawing into an Image: filling, copying, blending, bounds and colour conversion. The fill
 * and blit tests start from a blank 4 by 3 picture and compare it with a small text drawing, so a
 * failure shows where the pixels went. Blending is checked on single pixels with exact values.
 */
#include "platform/render/image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Platform::BlendMode;
using Platform::Image;
using Platform::PixelRect;
using Platform::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kNone{0, 0, 0, 0};

// One letter per pixel, rows from the top: '.' none, 'r' red, 'b' blue, '?' anything else.
std::string Draw(const Image& image) {
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgba p = image.GetPixel(x, y);
            text += p == kNone ? '.' : p == kRed ? 'r' : p == kBlue ? 'b' : '?';
        }
        text += '\n';
    }
    return text;
}

TEST(Image, FilledRectanglesClipToThePicture) {
    struct Case {
        PixelRect rect;
        std::string expected;
    };
    // The second rectangle covers -2 to 0 on both axes, so just the corner pixel remains. Zero and
    // negative sizes draw nothing. The last one starts at the far negative end and its right edge
    // comes to exactly 0, which is still outside.
    const std::vector<Case> cases = {
        {{1, 1, 2, 1}, "....\n.rr.\n....\n"},
        {{-2, -2, 3, 3}, "r...\n....\n....\n"},
        {{3, 2, 10, 10}, "....\n....\n...r\n"},
        {{0, 0, 0, 5}, "....\n....\n....\n"},
        {{1, 1, -1, 2}, "....\n....\n....\n"},
        {{5, 0, 2, 2}, "....\n....\n....\n"},
        {{-2147483647, -2147483647, 2147483647, 2147483647}, "....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        Image image(4, 3);
        image.FillRect(c.rect, kRed);
        EXPECT_EQ(Draw(image), c.expected) << c.rect.x << "," << c.rect.y;
    }
}

TEST(Image, BlitsCopyTheSourcePartClipped) {
    Image source(2, 2, kBlue);
    // One odd pixel in the corner shows which part of the source was copied.
    source.SetPixel(1, 1, kRed);
    struct Case {
        PixelRect from;
        int x, y;
        std::string expected;
    };
    // Clipping the source must also shift the target. In the fourth case, the part starting at
    // (-1, -1) has its first real pixel one step in, so blue lands at (1, 1) and not at (0, 0).
    const std::vector<Case> cases = {
        {{0, 0, 2, 2}, 1, 0, ".bb.\n.br.\n....\n"}, {{0, 0, 2, 2}, -1, -1, "r...\n....\n....\n"},
        {{1, 0, 5, 5}, 3, 1, "....\n...b\n...r\n"}, {{-1, -1, 2, 2}, 0, 0, "....\n.b..\n....\n"},
        {{0, 0, 2, 2}, 4, 0, "....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        Image image(4, 3);
        image.Blit(source, c.from, c.x, c.y);
        EXPECT_EQ(Draw(image), c.expected) << c.x << "," << c.y;
    }
}

TEST(Image, CompositesOverByStraightAlpha) {
    struct Case {
        Rgba top, bottom, expected;
    };
    // In the last case the alpha is 128 + 128 * 127 / 255 = 191.75, rounded to 192. The colour is
    // 255 * 128 / 191.75, about 170, because straight alpha divides the coverage back out.
    const std::vector<Case> cases = {
        {{10, 20, 30, 255}, kBlue, {10, 20, 30, 255}},
        {{10, 20, 30, 0}, kBlue, kBlue},
        {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
        {{255, 0, 0, 128}, kNone, {255, 0, 0, 128}},
        {{255, 255, 255, 128}, {0, 0, 0, 128}, {170, 170, 170, 192}},
    };
    for (const Case& c : cases) {
        Image image(1, 1, c.bottom);
        image.FillRect({0, 0, 1, 1}, c.top, BlendMode::Over);
        EXPECT_EQ(image.GetPixel(0, 0), c.expected) << int(c.top.a) << " over " << int(c.bottom.a);
        Image copied(1, 1, c.bottom);
        copied.FillRect({0, 0, 1, 1}, c.top, BlendMode::Copy);
        // Copy replaces the pixel, alpha included, even where the new colour is fully transparent.
        EXPECT_EQ(copied.GetPixel(0, 0), c.top);
    }
}

TEST(Image, BlitOntoItselfReadsThePictureAsItWas) {
    Image image(4, 1);
    image.SetPixel(0, 0, kRed);
    image.SetPixel(1, 0, kBlue);
    // Source and target overlap by two pixels. Copying left to right in place would read the red
    // just written and smear it along the row.
    image.Blit(image, {0, 0, 3, 1}, 1, 0);
    EXPECT_EQ(Draw(image), "rrb.\n");
}

TEST(Image, RefusesBadSizesAndPixelsOutside) {
    EXPECT_THROW(Image(-1, 2), std::invalid_argument);
    // Both sides are positive here; it is the total size that is refused.
    EXPECT_THROW(Image(5000, 5000), std::invalid_argument);
    // Four pixels of four bytes need 16, so 15 is one short.
    EXPECT_THROW(Image(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
    Image image(2, 2);
    EXPECT_THROW(image.GetPixel(2, 0), std::out_of_range);
    EXPECT_THROW(image.SetPixel(0, -1, kRed), std::out_of_range);
}

TEST(Image, ColoursRoundToTheNearestStep) {
    // 0.5 * 255 = 127.5 rounds up to 128, and values outside 0 to 1 are clamped before conversion.
    EXPECT_EQ(Rgba::FromColor({1.0f, 0.5f, -3.0f, 2.0f}), (Rgba{255, 128, 0, 255}));
    EXPECT_EQ(Rgba::FromColor({0.2f, 0.0f, 1.0f / 255.0f, 0.0f}), (Rgba{51, 0, 1, 0}));
}

}  // namespace
