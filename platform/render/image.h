#pragma once
// A picture in memory: width x height pixels of 8-bit RGBA, rows from the top, straight (not
// premultiplied) alpha. It is also the small 2D surface widgets and the camera draw into: filled
// rectangles and blits, clipped to the picture, either copying or compositing source over.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/render/rgba.h"

namespace Platform {

// A rectangle of whole pixels; x, y is its top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

enum class BlendMode {
    Copy,  // the source replaces what is there, alpha included
    Over,  // the source is composited over what is there by its alpha
};

class Image {
  public:
    // The largest picture accepted, so a size read from a file cannot ask for gigabytes.
    static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

    Image() = default;
    // Throws std::invalid_argument for a negative size or one above kMaxPixels.
    Image(int width, int height, Rgba fill = {});
    // Takes width * height * 4 bytes, row by row; throws std::invalid_argument when the count differs.
    Image(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Throw std::out_of_range outside the picture.
    Rgba GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Rgba colour);

    // The pixels row by row, four bytes each.
    std::span<const std::uint8_t> bytes() const { return pixels_; }
    std::span<std::uint8_t> bytes() { return pixels_; }

    void Fill(Rgba colour);
    // Both clip to the picture; an empty or negative rectangle draws nothing.
    void FillRect(PixelRect rect, Rgba colour, BlendMode mode = BlendMode::Copy);
    // Draws all of `source` (or the part `from`, clipped to it) with its top-left corner at x, y.
    void Blit(const Image& source, int x, int y, BlendMode mode = BlendMode::Copy);
    void Blit(const Image& source, PixelRect from, int x, int y, BlendMode mode = BlendMode::Copy);

    friend bool operator==(const Image&, const Image&) = default;

  private:
    std::size_t Offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               4;
    }
    void Put(std::size_t offset, Rgba colour, BlendMode mode);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// `top` composited over `bottom` by its alpha (straight alpha, rounded to the nearest step).
Rgba BlendOver(Rgba top, Rgba bottom);

}  // namespace Platform
