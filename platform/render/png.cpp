#include "platform/render/png.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/core/atomic_file.h"

namespace Platform {

namespace {

// libpng's simplified interface keeps its own error jumps inside the library, so no longjmp
// crosses our frames.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

std::string Reason(const png_image& image) {
    return image.message[0] != '\0' ? image.message : "unknown error";
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
    if (image.empty()) {
        throw PngError("A PNG needs at least one pixel");
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width());
    png.image.height = static_cast<png_uint_32>(image.height());
    png.image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png.image, nullptr, &size, 0, image.bytes().data(), 0, nullptr) == 0) {
        throw PngError("Could not encode the picture as PNG: " + Reason(png.image));
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.bytes().data(), 0, nullptr) ==
        0) {
        throw PngError("Could not encode the picture as PNG: " + Reason(png.image));
    }
    bytes.resize(size);
    return bytes;
}

Image DecodePng(std::span<const std::uint8_t> bytes) {
    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
        throw PngError("Not a readable PNG: " + Reason(png.image));
    }
    if (png.image.width == 0 || png.image.height == 0 ||
        std::int64_t{png.image.width} * png.image.height > Image::kMaxPixels) {
        throw PngError("PNG size " + std::to_string(png.image.width) + "x" +
                       std::to_string(png.image.height) + " outside 1.." + std::to_string(Image::kMaxPixels) +
                       " pixels");
    }
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png.image));
    if (png_image_finish_read(&png.image, nullptr, pixels.data(), 0, nullptr) == 0) {
        throw PngError("Damaged PNG: " + Reason(png.image));
    }
    return Image(static_cast<int>(png.image.width), static_cast<int>(png.image.height), std::move(pixels));
}

void WritePng(const Image& image, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    try {
        WriteFileAtomically(path, bytes);
    } catch (const std::system_error& e) {
        throw PngError("Could not write the picture " + path.string() + ": " + e.code().message());
    }
}

Image ReadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw PngError("Could not read the picture " + path.string());
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw PngError("Could not read the picture " + path.string());
    }
    try {
        return DecodePng(bytes);
    } catch (const PngError& e) {
        throw PngError(path.string() + ": " + e.what());
    }
}

}  // namespace Platform
