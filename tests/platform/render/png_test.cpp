/*
 * Checks that pictures survive the trip through PNG, and that failures are clean and well named.
 * Pictures are written to a temporary folder and read back, and the folder is listed afterwards to
 * show that nothing extra was left. Write failures are provoked with bad paths and with a lowered
 * limit on file size. Damaged bytes go straight to the decoder, which must throw PngError.
 */
#include "platform/render/png.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/error_of.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using BrasskeepTest::ErrorOf;
using BrasskeepTest::TempDir;
using Platform::Image;
using Platform::Rgba;

// Gives each channel, alpha included, its own pattern, so swapped channels or rows would show. The
// casts wrap past 255: x = 7 gives 259, stored as 3.
Image Gradient(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.SetPixel(x, y,
                           {static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 53),
                            static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>((x + y) * 29)});
        }
    }
    return image;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator promises no order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
}

// Caps the size of files this process may write, and makes going past it an error rather than
// a signal, as a full disk would.
class FileSizeCap {
  public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // The signal is ignored before the limit drops, since its default action would end the
        // process. A write past the limit then fails with an error code.
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit capped = previous_;
        // Just the soft limit is lowered; a process may raise that again up to the hard limit,
        // which the destructor depends on.
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        // The limit goes back first, so the low limit is never in force with the old signal
        // handling.
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousSignal_);
    }
    // A copy would restore the limit and the signal a second time.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

  private:
    rlimit previous_{};
    sighandler_t previousSignal_{};
};

TEST(Png, PicturesComeBackIdenticalInPixels) {
    const TempDir dir;
    const std::vector<Image> images = {Gradient(1, 1), Gradient(64, 64), Gradient(7, 3),
                                       Image(5, 2, Rgba{0, 0, 0, 0}), Image(3, 9, Rgba{255, 255, 255, 255})};
    for (const Image& image : images) {
        const std::filesystem::path path = dir.Path() / "shot.png";
        Platform::WritePng(image, path);
        EXPECT_EQ(Platform::ReadPng(path), image) << image.width() << "x" << image.height();
    }
    // Each picture replaced the one before at the same path, and no helper file may remain beside
    // it.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"shot.png"});
}

TEST(Png, AFailedWriteNamesThePathAndLeavesNoHalfFile) {
    const TempDir dir;
    const std::filesystem::path kept = dir.Path() / "kept.png";
    Platform::WritePng(Gradient(2, 2), kept);
    std::filesystem::create_directory(dir.Path() / "folder");

    struct Case {
        std::string name;
        std::filesystem::path path;
        rlim_t room;
        std::string reason;
    };
    // The reasons are the system's own error texts. The last case aims at a file that already
    // holds a good picture, and 64 bytes are too few for the new one.
    const std::vector<Case> cases = {
        {"missing folder", dir.Path() / "missing" / "a.png", RLIM_INFINITY, "No such file or directory"},
        {"a folder in the way", dir.Path() / "folder", RLIM_INFINITY, "Is a directory"},
        {"no room", kept, 64, "File too large"},
    };
    for (const Case& c : cases) {
        std::string error;
        {
            // Lives in its own block so that the limit is lifted before the checks below read
            // files and report.
            const FileSizeCap cap(c.room);
            error = ErrorOf([&] { Platform::WritePng(Gradient(64, 64), c.path); });
        }
        EXPECT_EQ(error, "Could not write the picture " + c.path.string() + ": " + c.reason) << c.name;
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"folder", "kept.png"})) << c.name;
        // A failed overwrite must leave the earlier picture whole.
        EXPECT_EQ(Platform::ReadPng(kept), Gradient(2, 2)) << c.name;
    }
}

TEST(Png, DamagedOrForeignBytesAreRefused) {
    const std::vector<std::uint8_t> good = Platform::EncodePng(Gradient(16, 16));
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // The PNG signature is 8 bytes long, so this copy passes for a PNG at its start but has no
    // chunks.
    std::vector<std::uint8_t> header(good.begin(), good.begin() + 8);
    std::vector<std::uint8_t> flipped = good;
    // The signature takes 8 bytes and the header chunk 25, so the next chunk starts at 33. Four
    // bytes of length follow, then four of type, of which byte 40 is the last; the checksum covers
    // the type.
    flipped[40] ^= 0xff;  // inside the first data chunk, so its checksum fails
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"header only", header},
        {"cut in half", cut},
        {"a flipped byte", flipped},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(Platform::DecodePng(c.bytes), Platform::PngError) << c.name;
    }
}

TEST(Png, ReadingNamesThePath) {
    const TempDir dir;
    dir.Put("junk.png", std::string_view("not a picture"));
    EXPECT_EQ(ErrorOf([&] { Platform::ReadPng(dir.Path() / "absent.png"); }),
              "Could not read the picture " + (dir.Path() / "absent.png").string());
    // rfind with position 0 can match just at the start, so a result of 0 means the message begins
    // with this text. Whatever detail follows is left open.
    EXPECT_EQ(ErrorOf([&] {
                  Platform::ReadPng(dir.Path() / "junk.png");
              }).rfind((dir.Path() / "junk.png").string() + ": Not a readable PNG", 0),
              0u);
}

TEST(Png, AnEmptyPictureIsNoPng) {
    EXPECT_EQ(ErrorOf([] { Platform::EncodePng(Image()); }), "A PNG needs at least one pixel");
}

}  // namespace
