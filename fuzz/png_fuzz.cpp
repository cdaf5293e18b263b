// The PNG reader on any bytes: a picture that decodes holds exactly its pixels, and encoding it
// again reads back the same.

#include "fuzz/fuzz_target.h"
#include "platform/render/png.h"

namespace BrasskeepFuzz {

void FuzzPngReader(Input input) {
    AcceptOnly<Platform::PngError>([&] {
        const Platform::Image image = Platform::DecodePng(input);
        if (image.bytes().size() != static_cast<std::size_t>(image.width()) * image.height() * 4) {
            throw FuzzFinding("A decoded picture's pixels do not match its size");
        }
        if (Platform::DecodePng(Platform::EncodePng(image)) != image) {
            throw FuzzFinding("A decoded picture did not survive encoding again");
        }
    });
}

}  // namespace BrasskeepFuzz
