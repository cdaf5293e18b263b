/*
 * Checks that one Transfer description drives both directions: RecordWriter turns a Sample into
 * bytes and RecordReader fills a Sample from them. Written and Read wrap the two, and both must be
 * given the same version, because the version decides whether the last field is present. The tests
 * pin the exact layout, how older versions and nested blocks are read, what absent parts leave
 * behind, and the messages for damaged input.
 */
#include "foundation/io/record_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace BrasskeepServer {
namespace {

enum class Colour : std::int32_t { Red = 0, Green = 1, Blue = 2 };

// A record of every kind the primitives know, with one field that version 2 added.
struct Sample {
    std::int32_t id = 0;
    std::string name;
    Colour colour = Colour::Red;
    std::vector<std::int16_t> marks;
    // The size set here matters when reading: a Slots field fills the elements that already exist
    // and does not resize the list.
    std::vector<std::int32_t> slots = std::vector<std::int32_t>(3);
    std::optional<double> weight;
    bool hasExtra = false;
    float extra = 0.0f;
    std::int64_t stamp = 0;  // version 2
};

// The highest value accepted is 2, Blue; a byte of 3 is reported as an unknown colour.
constexpr Field COLOUR = {.label = "colour", .last = 2};
constexpr Field MARKS = {.label = "marks"};
// maxCount limits the count in the bytes, not the size of the vector, and entries is the noun used
// in the message: "slots holds 5 amounts, at most 4".
constexpr Field SLOTS = {.label = "slots", .maxCount = 4, .entries = "amounts"};

template <class IO>
void Transfer(IO& io, IoRecord<IO, Sample>& s) {
    io.Value(s.id);
    io.Value(s.name);
    io.EnumAsByte(s.colour, COLOUR);
    io.List(s.marks, MARKS, 2, [](auto& markIo, auto& mark) { markIo.Value(mark); });
    io.Slots(s.slots, SLOTS, 4, [](auto& slotIo, auto& slot, std::size_t) { slotIo.Value(slot); });
    io.Optional(s.weight, {}, [](auto& weightIo, auto& weight) { weightIo.Value(weight); });
    io.Section(s.hasExtra, [&](auto& extraIo) { extraIo.Value(s.extra); });
    io.Skip(std::int16_t{0});
    // The later field stands behind the version test in both directions, so an older record
    // neither contains nor expects its 8 bytes.
    if (io.Since(2)) {
        io.Value(s.stamp);
    }
}

// Serves as the reader's fail hook; the prefix shows in the tests that the message came through
// it.
[[noreturn]] void SampleFail(const std::string& message) {
    throw std::invalid_argument("Sample: " + message);
}

std::vector<std::uint8_t> Written(const Sample& sample, int version = 2) {
    BinaryWriter writer;
    RecordWriter io(writer, version);
    Transfer(io, sample);
    return writer.Take();
}

Sample Read(const std::vector<std::uint8_t>& bytes, int version = 2) {
    BinaryReader reader(bytes);
    RecordReader io(reader, version, {.fail = SampleFail});
    Sample sample;
    Transfer(io, sample);
    // Bytes left over would mean that the reader consumed less than the writer produced.
    EXPECT_TRUE(reader.AtEnd());
    return sample;
}

Sample Full() {
    Sample s;
    s.id = 7;
    s.name = "brass";
    s.colour = Colour::Blue;
    s.marks = {-1, 300};
    s.slots = {4, 5, 6};
    s.weight = 2.5;
    s.hasExtra = true;
    s.extra = 0.25f;
    s.stamp = 1LL << 40;
    return s;
}

TEST(RecordIo, OneDescriptionWritesAndReadsTheSameLayout) {
    const std::vector<std::uint8_t> bytes = Written(Full());
    BinaryWriter expected;
    expected.WriteInt32(7);
    expected.WriteString("brass");
    // The enum is 32 bits wide in memory but takes a single byte here.
    expected.WriteByte(2);
    expected.WriteInt32(2);
    expected.WriteInt16(-1);
    expected.WriteInt16(300);
    // The leading 3 is the slot count; 4, 5 and 6 are the slots themselves.
    for (std::int32_t v : {3, 4, 5, 6}) {
        expected.WriteInt32(v);
    }
    expected.WriteBoolean(true);
    expected.WriteDouble(2.5);
    expected.WriteBoolean(true);
    expected.WriteSingle(0.25f);
    // Skip still takes up its two bytes, written as the value passed to it.
    expected.WriteInt16(0);
    expected.WriteInt64(1LL << 40);
    EXPECT_EQ(bytes, expected.Bytes());

    const Sample read = Read(bytes);
    EXPECT_EQ(read.name, "brass");
    EXPECT_EQ(read.colour, Colour::Blue);
    EXPECT_EQ(read.marks, (std::vector<std::int16_t>{-1, 300}));
    EXPECT_EQ(read.weight, 2.5);
    EXPECT_EQ(read.extra, 0.25f);
    EXPECT_EQ(read.stamp, 1LL << 40);
    // Writing the read copy again compares all the fields at once, including those not checked
    // above.
    EXPECT_EQ(Written(read), bytes);
}

TEST(RecordIo, ARecordOfAnOlderVersionLacksTheLaterFields) {
    const std::vector<std::uint8_t> older = Written(Full(), 1);
    // The missing 8 bytes are the int64 stamp, which then keeps its default of 0 when read.
    EXPECT_EQ(older.size(), Written(Full()).size() - 8);
    const Sample read = Read(older, 1);
    EXPECT_EQ(read.id, 7);
    EXPECT_EQ(read.extra, 0.25f);
    EXPECT_EQ(read.stamp, 0);
}

// A block inside another record with a version mark of its own.
struct Outer {
    std::int32_t kind = 0;
    std::int32_t innerVersion = 2;
    Sample inner;
};

template <class IO>
void Transfer(IO& io, IoRecord<IO, Outer>& o) {
    io.Value(o.kind);
    io.Value(o.innerVersion);
    // The mark has to be transferred before this call: when reading, innerVersion holds the
    // block's version only once Value has filled it.
    auto innerIo = io.WithVersion(o.innerVersion);
    Transfer(innerIo, o.inner);
}

TEST(RecordIo, ANestedBlockIsReadInTheVersionItsOwnMarkNames) {
    Outer outer;
    outer.kind = 3;
    outer.innerVersion = 1;
    outer.inner = Full();
    BinaryWriter writer;
    // The outer version 5 would satisfy Since(2), so if it leaked into the inner block, a stamp
    // would be written and read back as 1 << 40 instead of 0.
    RecordWriter out(writer, 5);
    Transfer(out, outer);

    BinaryReader reader(writer.Bytes());
    RecordReader in(reader, 5, {.fail = SampleFail});
    Outer read;
    Transfer(in, read);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(read.inner.id, 7);
    EXPECT_EQ(read.inner.stamp, 0) << "version 1 of the block has no stamp";
}

TEST(RecordIo, AbsentOptionalsAndSectionsTakeOneByteAndReadBackAbsent) {
    Sample bare;
    bare.slots = {};
    const std::vector<std::uint8_t> bytes = Written(bare);
    // In order: id, name length, colour, marks count, slots count, weight flag, section flag,
    // skipped int16 and stamp, 26 bytes in all.
    EXPECT_EQ(bytes.size(), 4u + 1 + 1 + 4 + 4 + 1 + 1 + 2 + 8);
    BinaryReader reader(bytes);
    RecordReader io(reader, 2);
    // Starting from a full record shows what reading clears (weight, hasExtra, marks) and what it
    // leaves alone (slots).
    Sample read = Full();
    Transfer(io, read);
    EXPECT_FALSE(read.weight.has_value());
    EXPECT_FALSE(read.hasExtra);
    EXPECT_TRUE(read.marks.empty());
    // A shorter fixed-length list leaves the slots it does not reach.
    EXPECT_EQ(read.slots, (std::vector<std::int32_t>{4, 5, 6}));
}

TEST(RecordIo, ExtraSlotsAreReadAndDroppedUpToTheLimit) {
    Sample four = Full();
    four.slots = {1, 2, 3, 4};
    // The fourth slot has no element to go to, but its bytes must still be consumed; otherwise the
    // fields behind it, down to the stamp, would be read from the wrong place.
    const Sample read = Read(Written(four));
    EXPECT_EQ(read.slots, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(read.stamp, 1LL << 40);
}

TEST(RecordIo, DamagedRecordsFailWithTheFormatsMessage) {
    const std::vector<std::uint8_t> good = Written(Full());
    // Offsets: id 0, name 4 (length byte and five bytes), colour 10, marks count 11.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // The marks count 2 is stored as 02 00 00 00. Setting its top byte to 0x80 gives 0x80000002,
    // which is -2147483646; setting the byte below to 1 gives 65538 marks, far more than the bytes
    // left. Offset 19 is the low byte of the slots count, after the two marks at 15 to 18, and the
    // last case loses the final byte of the stamp.
    const Case cases[] = {
        {"unknown colour", [](auto& b) { b[10] = 3; }, "Sample: unknown colour 3"},
        {"negative count", [](auto& b) { b[14] = 0x80; }, "Sample: marks count is negative: -2147483646"},
        {"count beyond the bytes", [](auto& b) { b[13] = 1; },
         "Unable to read beyond the end of the stream."},
        {"too many slots", [](auto& b) { b[19] = 5; }, "Sample: slots holds 5 amounts, at most 4"},
        {"cut short", [](auto& b) { b.pop_back(); }, "Unable to read beyond the end of the stream."},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so the faults do not add up.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        BinaryReader reader(bytes);
        RecordReader io(reader, 2, {.fail = SampleFail});
        Sample sample;
        try {
            Transfer(io, sample);
            ADD_FAILURE() << c.what << " was read";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }

    // Without a label or a hook, the reader's own exceptions.
    std::vector<std::uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF};
    BinaryReader reader(negative);
    RecordReader io(reader, 1);
    // The four 0xFF bytes read as a count of -1.
    EXPECT_THROW(io.Count(0, {}, 1), FormatException);
}

TEST(RecordIo, AWriterRefusesWhatItsReaderWouldRefuse) {
    Sample many = Full();
    many.slots = {1, 2, 3, 4, 5};
    // Five slots exceed the limit of 4 in SLOTS, so the writer stops with a logic_error instead of
    // producing bytes its own reader would reject.
    EXPECT_THROW(Written(many), std::logic_error);
}

}  // namespace
}  // namespace BrasskeepServer
