/*
 * Stores a picture as four bytes per pixel, in the order red, green, blue, alpha, and draws
 * rectangles and other pictures into it. Drawing clips to the picture first and then writes
 * through Put, which does no bounds check of its own. Single-pixel access throws outside the
 * picture instead of clipping, and the constructors reject sizes or buffers that don't fit.
 */
#include "platform/render/image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace Platform {

namespace {

// Rounds to the nearest byte: 0.5 gives 127.5 and becomes 128, while values outside 0..1 end at 0
// or 255.
std::uint8_t ToByte(float channel) {
    const float clamped = std::clamp(channel, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

void CheckSize(int width, int height) {
    // The product is taken in 64 bits, as 65536 x 65536 would overflow a 32-bit int and could slip
    // under the limit.
    if (width < 0 || height < 0 || std::int64_t{width} * height > Image::kMaxPixels) {
        throw std::invalid_argument("Picture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " outside 0.." + std::to_string(Image::kMaxPixels) + " pixels");
    }
}

// The part of a w x h rectangle at x, y that lies inside 0..limitX, 0..limitY, as the cut-off
// on each side; false when nothing is left.
struct Clip {
    int left, top, width, height;
};
// Works in 64 bits so that x + w can't overflow. With x = -3, w = 10 and a limit of 8, the span
// 0..7 remains: left is 3 and width 7. A zero or negative size leaves nothing.
bool ClipTo(int x, int y, int w, int h, int limitX, int limitY, Clip& clip) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, limitX);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, limitY);
    if (x1 <= x0 || y1 <= y0) {
        return false;
    }
    clip = {static_cast<int>(x0 - x), static_cast<int>(y0 - y), static_cast<int>(x1 - x0),
            static_cast<int>(y1 - y0)};
    return true;
}

}  // namespace

Rgba Rgba::FromColor(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Rgba BlendOver(Rgba top, Rgba bottom) {
    // These shortcuts also guarantee that total is above zero further down, where it is a divisor.
    if (top.a == 255 || bottom.a == 0) {
        return top;
    }
    if (top.a == 0) {
        return bottom;
    }
    // Weights in 255 * 255 units: the top's alpha, and the bottom's alpha seen through the top.
    const int topWeight = top.a * 255;
    // A top of alpha 128 over an opaque bottom weighs 32640 against 32385, total 65025. Red 255
    // over red 0 then gives 128, and the alpha comes back as 255.
    const int bottomWeight = bottom.a * (255 - top.a);
    const int total = topWeight + bottomWeight;
    const auto mix = [&](std::uint8_t t, std::uint8_t b) {
        return static_cast<std::uint8_t>((t * topWeight + b * bottomWeight + total / 2) / total);
    };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b),
            static_cast<std::uint8_t>((total + 127) / 255)};
}

Image::Image(int width, int height, Rgba fill) : width_(width), height_(height) {
    // Must come before the resize: a negative side cast to an unsigned size would ask for an
    // enormous buffer.
    CheckSize(width, height);
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    Fill(fill);
}

Image::Image(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    CheckSize(width, height);
    // Other code computes offsets from width and height alone, so a buffer of another length would
    // be read or written past its end.
    if (pixels_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("A " + std::to_string(width) + "x" + std::to_string(height) +
                                    " picture needs " + std::to_string(std::int64_t{width} * height * 4) +
                                    " bytes, not " + std::to_string(pixels_.size()));
    }
}

Rgba Image::GetPixel(int x, int y) const {
    if (!Contains(x, y)) {
        throw std::out_of_range("Pixel " + std::to_string(x) + "," + std::to_string(y) + " outside the " +
                                std::to_string(width_) + "x" + std::to_string(height_) + " picture");
    }
    const std::size_t at = Offset(x, y);
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]};
}

void Image::SetPixel(int x, int y, Rgba colour) {
    if (!Contains(x, y)) {
        throw std::out_of_range("Pixel " + std::to_string(x) + "," + std::to_string(y) + " outside the " +
                                std::to_string(width_) + "x" + std::to_string(height_) + " picture");
    }
    Put(Offset(x, y), colour, BlendMode::Copy);
}

// The offset must point at the first byte of a pixel inside the picture; callers check or clip
// beforehand. Copy replaces all four channels, alpha included.
void Image::Put(std::size_t offset, Rgba colour, BlendMode mode) {
    if (mode == BlendMode::Over) {
        colour = BlendOver(colour,
                           {pixels_[offset], pixels_[offset + 1], pixels_[offset + 2], pixels_[offset + 3]});
    }
    pixels_[offset] = colour.r;
    pixels_[offset + 1] = colour.g;
    pixels_[offset + 2] = colour.b;
    pixels_[offset + 3] = colour.a;
}

void Image::Fill(Rgba colour) {
    FillRect({0, 0, width_, height_}, colour);
}

// Parts outside the picture are skipped silently, and a rectangle wholly outside draws nothing.
void Image::FillRect(PixelRect rect, Rgba colour, BlendMode mode) {
    Clip clip{};
    if (!ClipTo(rect.x, rect.y, rect.width, rect.height, width_, height_, clip)) {
        return;
    }
    for (int row = 0; row < clip.height; ++row) {
        std::size_t at = Offset(rect.x + clip.left, rect.y + clip.top + row);
        for (int column = 0; column < clip.width; ++column, at += 4) {
            Put(at, colour, mode);
        }
    }
}

void Image::Blit(const Image& source, int x, int y, BlendMode mode) {
    Blit(source, {0, 0, source.width(), source.height()}, x, y, mode);
}

void Image::Blit(const Image& source, PixelRect from, int x, int y, BlendMode mode) {
    if (&source == this) {
        const Image copy = source;  // overlapping parts of one picture would read what was just drawn
        Blit(copy, from, x, y, mode);
        return;
    }
    // First the part of the source rectangle inside the source, then where it lands inside us.
    Clip inSource{};
    if (!ClipTo(from.x, from.y, from.width, from.height, source.width(), source.height(), inSource)) {
        return;
    }
    const int sourceX = from.x + inSource.left;
    const int sourceY = from.y + inSource.top;
    // What is cut from the source's left or top shifts the target by the same amount, so pixels
    // keep their places: from.x = -2 drawn at x = 10 starts with source column 0 at target column
    // 12.
    const int targetX = x + inSource.left;
    const int targetY = y + inSource.top;
    Clip inTarget{};
    if (!ClipTo(targetX, targetY, inSource.width, inSource.height, width_, height_, inTarget)) {
        return;
    }
    for (int row = 0; row < inTarget.height; ++row) {
        // The target's cut-off is added on both sides, keeping source and target pixels in step.
        const int sy = sourceY + inTarget.top + row;
        const int ty = targetY + inTarget.top + row;
        for (int column = 0; column < inTarget.width; ++column) {
            const std::size_t from4 = source.Offset(sourceX + inTarget.left + column, sy);
            const Rgba colour{source.pixels_[from4], source.pixels_[from4 + 1], source.pixels_[from4 + 2],
                              source.pixels_[from4 + 3]};
            Put(Offset(targetX + inTarget.left + column, ty), colour, mode);
        }
    }
}

}  // namespace Platform
