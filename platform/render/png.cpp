/*
 * Converts between Image and PNG bytes in memory, and adds file access on top. WritePng encodes
 * first, then fills a temporary file and renames it over the target; ReadPng loads the whole file
 * and hands it to DecodePng. Failures reported by libpng or the system calls become PngError
 * carrying their reason.
 */
#include "platform/render/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace Platform {

namespace {

// libpng's simplified interface keeps its own error jumps inside the library, so no longjmp
// crosses our frames.
struct PngImage {
    // The version has to be set before libpng accepts the struct. The destructor releases what
    // libpng attached to it, also when a PngError leaves the function, and copying is disabled
    // because two copies would release the same state.
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

std::string Reason(const png_image& image) {
    return image.message[0] != '\0' ? image.message : "unknown error";
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

// Writes all of `bytes` to `fd`, syncs and closes it; the errno of the first failure, or 0.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the next round continues from `done`; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Syncing before the caller renames puts the data on disk before the file takes over the
    // target's name.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // The descriptor is closed even after a failure, but an earlier error is kept as the more
    // telling one.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

// The same folder means the same file system, which rename needs. Process id and counter keep
// simultaneous writes apart, as in photo.png.tmp-4242-0 and photo.png.tmp-4242-1.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temp;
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
    // The first call has no buffer and only works out the size; the second one writes the bytes.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png.image, nullptr, &size, 0, image.bytes().data(), 0, nullptr) == 0) {
        throw PngError("Could not encode the picture as PNG: " + Reason(png.image));
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.bytes().data(), 0, nullptr) ==
        0) {
        throw PngError("Could not encode the picture as PNG: " + Reason(png.image));
    }
    // The second call sets `size` to the bytes it really wrote.
    bytes.resize(size);
    return bytes;
}

Image DecodePng(std::span<const std::uint8_t> bytes) {
    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
        throw PngError("Not a readable PNG: " + Reason(png.image));
    }
    // The size from the header is checked before the pixel buffer is allocated. The product is
    // taken in 64 bits, as 70000 x 70000 would overflow 32, and the limit also makes both sides
    // fit the int casts below.
    if (png.image.width == 0 || png.image.height == 0 ||
        std::int64_t{png.image.width} * png.image.height > Image::kMaxPixels) {
        throw PngError("PNG size " + std::to_string(png.image.width) + "x" +
                       std::to_string(png.image.height) + " outside 1.." + std::to_string(Image::kMaxPixels) +
                       " pixels");
    }
    // Must be set between the two read calls: it tells libpng what to convert to, and
    // PNG_IMAGE_SIZE computes the buffer from it.
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png.image));
    if (png_image_finish_read(&png.image, nullptr, pixels.data(), 0, nullptr) == 0) {
        throw PngError("Damaged PNG: " + Reason(png.image));
    }
    return Image(static_cast<int>(png.image.width), static_cast<int>(png.image.height), std::move(pixels));
}

void WritePng(const Image& image, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    const std::filesystem::path temp = TemporaryBeside(path);
    // O_EXCL refuses a name that already exists, so another writer's temporary file is not
    // overwritten.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw PngError("Could not write the picture " + path.string() + ": " + SystemReason(errno));
    }
    int error = WriteAll(fd, bytes);
    // rename swaps the file in as one step, so a reader finds either the old picture or the
    // complete new one.
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        throw PngError("Could not write the picture " + path.string() + ": " + SystemReason(error));
    }
}

Image ReadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw PngError("Could not read the picture " + path.string());
    }
    // Stream buffer iterators deliver the raw bytes, without skipping whitespace as formatted
    // reading would.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw PngError("Could not read the picture " + path.string());
    }
    try {
        // DecodePng knows only bytes, so its error is rethrown here with the path in front.
        return DecodePng(bytes);
    } catch (const PngError& e) {
        throw PngError(path.string() + ": " + e.what());
    }
}

}  // namespace Platform
