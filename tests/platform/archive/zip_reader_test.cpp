/*
 * Builds small zip archives in memory, damages some of them at known header offsets, and checks
 * what the reader returns or which ZipException message it raises. Intact archives must give back
 * the first entry's exact bytes. Broken or oversized ones must fail with a message that says which
 * check refused them, so the tests compare texts as well as exception types.
 */
#include "platform/archive/zip_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/zip_bytes.h"

namespace Platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

using BrasskeepTest::MakeZip;

std::uint16_t U16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t value) {
    // Zip headers are little-endian, so the lowest byte goes first: 10 is written as 0A 00 00 00.
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::size_t CentralHeaderAt(const Bytes& b) {
    // Writing the bound as i + 4 <= size keeps it from wrapping on buffers under four bytes. The
    // first match wins, so the entry's own data must not contain this signature.
    for (std::size_t i = 0; i + 4 <= b.size(); ++i) {
        if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 1 && b[i + 3] == 2) {
            return i;
        }
    }
    throw std::logic_error("no central directory");
}

TEST(ZipReaderTest, ReadsTheFirstEntryWhateverItsCompression) {
    const std::string table(5000, 'x');
    for (zip_int32_t method : {ZIP_CM_DEFLATE, ZIP_CM_STORE}) {
        ZipReader reader(MakeZip({{"MissionsDB", table + "tail"}, {"second", "ignored"}}, method));
        EXPECT_EQ(reader.EntryCount(), 2u);
        EXPECT_EQ(reader.FirstEntryName(), "MissionsDB");
        EXPECT_EQ(reader.ReadFirstEntry(), ToBytes(table + "tail")) << "method " << method;
    }
    // An entry with no content is a valid result, an empty vector, and not an error.
    EXPECT_EQ(ReadFirstZipEntry(MakeZip({{"empty", ""}})), Bytes{});
}

TEST(ZipReaderTest, RefusesWhatIsNotAWholeReadableArchive) {
    const Bytes valid = MakeZip({{"a", "hello world, hello world"}}, ZIP_CM_STORE);

    Bytes crcBroken = valid;  // one byte of the stored content changed
    // A local header has 30 fixed bytes, then the name and the extra field, whose lengths sit at
    // offsets 26 and 28. For the name "a" the content starts at 31 plus the extra length. Because
    // the entry is stored, flipping a bit there turns 'h' into 'H' and leaves the checksum as the
    // thing that disagrees.
    crcBroken[30 + U16(valid, 26) + U16(valid, 28)] ^= 0x20;

    Bytes emptyArchive(22, 0);  // just the end-of-directory record
    emptyArchive[0] = 'P';
    emptyArchive[1] = 'K';
    emptyArchive[2] = 5;
    emptyArchive[3] = 6;

    const struct {
        const char* what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"plain text", ToBytes("GameParameters\n1 2 3"), "Not a zip archive: "},
        {"no bytes", Bytes{}, "Not a zip archive: "},
        {"cut short", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2)),
         "Not a zip archive: "},
        {"no entries", emptyArchive, "Zip archive has no entries"},
        {"bad CRC", crcBroken, "Zip entry 'a' is corrupt: "},
    };
    for (const auto& c : cases) {
        try {
            ReadFirstZipEntry(c.bytes);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ZipException& e) {
            // rfind with position 0 matches at the start or nowhere, so this is a prefix test; the
            // rest of the message is left open.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.what << ": " << e.what();
        }
    }
}

TEST(ZipReaderTest, RefusesAnEntryAboveTheSizeLimit) {
    const Bytes archive = MakeZip({{"big", std::string(1000, 'a')}});
    EXPECT_EQ(ZipLimits{}.maxEntrySize, 64u * 1024 * 1024);
    // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999.
    EXPECT_EQ(ReadFirstZipEntry(archive, ZipLimits{1000}).size(), 1000u);
    try {
        ReadFirstZipEntry(archive, ZipLimits{999});
        FAIL() << "no exception";
    } catch (const ZipException& e) {
        EXPECT_STREQ(e.what(), "Zip entry 'big' is too large: 1000 bytes, the limit is 999");
    }
}

TEST(ZipReaderTest, AnUnderstatedSizeStillCannotInflatePastTheLimit) {
    // Both headers claim 10 bytes, within the limit; the content inflates to 100,000.
    Bytes archive = MakeZip({{"bomb", std::string(100000, 'a')}});
    // The uncompressed size sits at offset 22 of the local header and at offset 24 of the central
    // one. Both are patched so that the two headers agree with each other.
    PutU32(archive, 22, 10);
    PutU32(archive, CentralHeaderAt(archive) + 24, 10);
    try {
        ReadFirstZipEntry(archive, ZipLimits{1000});
        FAIL() << "no exception";
    } catch (const ZipException& e) {
        EXPECT_STREQ(e.what(), "Zip entry 'bomb' is too large: more than the limit of 1000 bytes");
    }
    // Within a generous limit the mismatch is damage, not content.
    try {
        ReadFirstZipEntry(archive, ZipLimits{1000000});
        FAIL() << "no exception";
    } catch (const ZipException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Zip entry 'bomb' is corrupt: ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace Platform
