#pragma once
// Pictures as PNG files (libpng), always 8-bit RGBA. A file is written whole to a temporary file
// beside it and then renamed over the target, so a failure (no room, a missing folder, no right to
// write) leaves no half file and keeps whatever was there before.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/render/image.h"

namespace Platform {

class PngError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> EncodePng(const Image& image);
// Any colour type and depth is read into 8-bit RGBA; throws PngError for bytes that are no PNG or
// a damaged one, or a picture above Image::kMaxPixels.
Image DecodePng(std::span<const std::uint8_t> bytes);

// Both throw PngError whose message names the path.
void WritePng(const Image& image, const std::filesystem::path& path);
Image ReadPng(const std::filesystem::path& path);

}  // namespace Platform
