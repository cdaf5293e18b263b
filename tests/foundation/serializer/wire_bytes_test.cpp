/*
 * Checks the byte form of a DataDictionary from both sides: what is written reads back equal, and
 * damaged bytes end in a SerializationException. EveryKind supplies the data for both tests. The
 * second test cuts or extends its written bytes and adds short inputs built by hand, each with one
 * fault.
 */
#include "foundation/serializer/wire_bytes.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/serializer/class_info.h"

namespace BrasskeepServer {
namespace {

// Values sit at awkward spots: the lowest 32-bit integer, a number that needs more than 32 bits, a
// string with a two-byte character, an empty array. inner appears both inside an object array and
// as a direct value.
DataDictionary EveryKind() {
    DataDictionary inner;
    inner.Set(0, std::int32_t{-7});
    DataDictionary data;
    data.Set(0, DataValue{});
    data.Set(1, true);
    data.Set(2, std::uint8_t{200});
    data.Set(3, std::int16_t{-300});
    data.Set(4, std::numeric_limits<std::int32_t>::min());
    data.Set(5, std::int64_t{1} << 40);
    data.Set(6, 1.5f);
    data.Set(7, -0.25);
    data.Set(8, std::string("héllo"));
    data.Set(9, std::vector<bool>{true, false, true});
    data.Set(10, std::vector<std::uint8_t>{1, 2});
    data.Set(11, std::vector<std::int16_t>{-1});
    data.Set(12, std::vector<std::int32_t>{});
    data.Set(13, std::vector<std::int64_t>{5, 6});
    data.Set(14, std::vector<float>{0.5f});
    data.Set(15, std::vector<double>{2.0, 3.0});
    data.Set(16, SimpleDictionary{DataKind::Int32, DataKind::String, {{std::int32_t{1}, std::string("a")}}});
    data.Set(17, ObjectArray{DataValue{std::int32_t{3}}, DataValue{inner}});
    data.Set(250, inner);
    return data;
}

TEST(WireBytes, EveryKindSurvivesARoundTripInOrder) {
    const DataDictionary data = EveryKind();
    const std::vector<std::uint8_t> bytes = WireBytes::Write(data);
    EXPECT_EQ(WireBytes::Read(bytes), data);
    // Looks at the order of entries by itself, apart from the equality above.
    EXPECT_EQ(WireBytes::Read(bytes).Entries().back().key, 250);
    EXPECT_EQ(WireBytes::Read(WireBytes::Write(DataDictionary{})), DataDictionary{});
}

TEST(WireBytes, DamagedBytesAreRefused) {
    const std::vector<std::uint8_t> good = WireBytes::Write(EveryKind());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<std::uint8_t> nested;
    // Dictionaries inside dictionaries, deeper than the reader goes.
    for (int i = 0; i < WireBytes::MAX_DEPTH + 2; ++i) {
        // One level is an entry count of 1 in two bytes, low byte first, then key 0 and the kind
        // of the value that follows.
        nested.insert(nested.end(), {1, 0, 0, static_cast<std::uint8_t>(DataKind::DataDictionary)});
    }
    // An empty dictionary ends the chain, so the bytes are complete and only their depth is at
    // fault.
    nested.insert(nested.end(), {0, 0});
    // The hand-made inputs use the same layout: {2, 0, 5, 0, 5, 0} announces two entries, both
    // with key 5, and {0x01, 0x01} announces 257, more than one-byte keys can tell apart.
    const Case cases[] = {
        {"empty", {}},
        {"cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"trailing", trailing},
        {"too many entries", {0x01, 0x01}},
        {"repeated key", {2, 0, 5, 0, 5, 0}},
        {"unknown kind", {1, 0, 5, 19}},
        {"bool neither 0 nor 1", {1, 0, 5, 1, 2}},
        {"string longer than its bytes", {1, 0, 5, 8, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"array longer than its bytes", {1, 0, 5, 14, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"object array longer than its bytes", {1, 0, 5, 17, 0, 0, 0, 1}},
        {"nested too deep", nested},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(WireBytes::Read(c.bytes), SerializationException) << c.name;
    }
}

}  // namespace
}  // namespace BrasskeepServer
