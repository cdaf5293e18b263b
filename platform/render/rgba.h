#pragma once
// One 8-bit RGBA colour: a picture's pixel and a widget's vertex colour.

#include <cstdint>

#include "platform/math/geometry.h"

namespace Platform {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    // Each channel clamped to 0..1 and rounded to the nearest of 256 steps.
    static Rgba FromColor(Color c);
    friend constexpr bool operator==(Rgba, Rgba) = default;
};

}  // namespace Platform
