/*
 * Exercises the Serializer's file form in memory: an entry count, then for each entry a name, a
 * one-byte kind tag and the value. Save and LoadError wrap the two directions, while Bytes spells
 * out streams by hand, so the layout is checked apart from the round trips. Loading matches
 * entries to members by name and sets them in the class's field order, which is why several
 * failure tests also look at what was set before the error. Error texts are compared whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"
#include "tests/foundation/serializer/test_records.h"
#include "tests/support/file_bytes.h"
#include "tests/support/round_trip.h"

namespace BrasskeepServer::SerializerTest {
namespace {

using Bytes = BrasskeepTest::FileBytes;

// wireOnly and the secret get non-zero values on purpose: a copy that still has 0 in them shows
// that neither went through the file form.
MissionRecord SampleMission() {
    MissionRecord m;
    m.id = 7;
    m.level = 3;
    m.title = "Ab";
    m.isBoss = true;
    m.rewards = {1, 2};
    m.chance = 0.5f;
    m.color = Color::Blue;
    m.wireOnly = 99;
    m.SetSecret(42);
    return m;
}

std::vector<std::uint8_t> Save(const Serializable& o) {
    BinaryWriter w;
    Serializer::Save(o, w);
    return w.Take();
}

// Returns the exception's text, or "no error" after a normal load. The target is the caller's own
// object, so it can be examined for members set before the failure.
template <typename T>
std::string LoadError(const std::vector<std::uint8_t>& bytes, T& target) {
    BinaryReader r(bytes);
    try {
        Serializer::Load(target, r);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(SerializerFile, WritesPublicNamedFieldsOwnFirstSoIdComesLast) {
    // Seven entries: six of the class's own, then the base's id. Tag 0 is an int, 1 a string, 2 a
    // bool, 3 an int array with its own count, and 4 a float stored as its bits, 0.5 being
    // 0x3F000000. The enumeration has no tag of its own: Blue goes out as int 2 under tag 0.
    const Bytes expected = Bytes{}
                               .I32(7)
                               .Str("level")
                               .U8(0)
                               .I32(3)
                               .Str("title")
                               .U8(1)
                               .Str("Ab")
                               .Str("is_boss")
                               .U8(2)
                               .U8(1)
                               .Str("rewards")
                               .U8(3)
                               .I32(2)
                               .I32(1)
                               .I32(2)
                               .Str("chance")
                               .U8(4)
                               .I32(0x3F000000)
                               .Str("color")
                               .U8(0)
                               .I32(2)
                               .Str("id")
                               .U8(0)
                               .I32(7);
    EXPECT_EQ(Save(SampleMission()), expected.b);
}

TEST(SerializerFile, RoundTripRestoresPublicFieldsAndLeavesOthersAlone) {
    const MissionRecord copy = BrasskeepTest::FileRoundTrip(SampleMission());
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.title, "Ab");
    EXPECT_EQ(copy.rewards, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(copy.color, Color::Blue);
    // The source held 99 here and 42 in the secret.
    EXPECT_EQ(copy.wireOnly, 0);
    EXPECT_EQ(copy.Secret(), 0);
}

TEST(SerializerFile, LongStringHasTwoByteLengthPrefix) {
    MissionRecord m;
    m.title = std::string(200, 'x');
    const std::vector<std::uint8_t> bytes = Save(m);
    const std::vector<std::uint8_t> head = Bytes{}.I32(7).Str("level").U8(0).I32(0).Str("title").U8(1).b;
    // Guards the comparison and the two indexed reads below, which would run past the end of a
    // shorter stream.
    ASSERT_GT(bytes.size(), head.size() + 2);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The length is stored seven bits at a time, low bits first, with the high bit meaning that
    // more follows: 200 is 0x48 plus 1 * 128, so the bytes are 0x48 | 0x80 = 0xC8 and then 0x01.
    EXPECT_EQ(bytes[head.size()], 0xC8);
    EXPECT_EQ(bytes[head.size() + 1], 0x01);
    EXPECT_EQ(BrasskeepTest::FileRoundTrip(m).title, m.title);
}

TEST(SerializerFile, UnknownTagFailsWithItsNumber) {
    // Tags 0 to 4 are in use, so 5 is the first unknown one and 255 the largest a byte can hold.
    for (std::uint8_t tag : {5, 7, 200, 255}) {
        RecordBase r;
        const auto bytes = Bytes{}.I32(1).Str("id").U8(tag).I32(0).b;
        EXPECT_EQ(LoadError(bytes, r), "Unexpected data type: " + std::to_string(tag));
    }
}

TEST(SerializerFile, MissingNameFailsNamingItAndTheFullClass) {
    MissionRecord m;
    // The stream is well formed and its count of 2 is right; it just ends before is_boss, the
    // third member in field order. The error therefore comes from matching names to members, not
    // from reading bytes.
    const auto bytes = Bytes{}.I32(2).Str("level").U8(0).I32(5).Str("title").U8(1).Str("T").b;
    EXPECT_EQ(
        LoadError(bytes, m),
        "Serializer.SetData(): Not found value for: is_boss, class: BrasskeepServer.GameData.MissionRecord");
    EXPECT_EQ(m.level, 5);  // fields before the missing one are set
    EXPECT_EQ(m.title, "T");
}

TEST(SerializerFile, ExtraNamesAreIgnoredAndOrderDoesNotMatter) {
    RecordBase r;
    // id sits between two entries of other kinds. Unknown entries must still be read according to
    // their tags, or the reader would lose its place before reaching id.
    const auto bytes =
        Bytes{}.I32(3).Str("unknown").U8(1).Str("zz").Str("id").U8(0).I32(4).Str("more").U8(2).U8(0).b;
    EXPECT_EQ(LoadError(bytes, r), "no error");
    EXPECT_EQ(r.id, 4);
}

TEST(SerializerFile, LaterEqualNameInFileWins) {
    RecordBase r;
    // The count includes both copies; a repeated name is not an error.
    const auto bytes = Bytes{}.I32(2).Str("id").U8(0).I32(1).Str("id").U8(0).I32(2).b;
    EXPECT_EQ(LoadError(bytes, r), "no error");
    EXPECT_EQ(r.id, 2);
}

TEST(SerializerFile, ObjectWithoutPublicNamedFieldsIsCountZero) {
    Unmarked u;  // its one member has no file name
    u.x = 5;
    EXPECT_EQ(Save(u), Bytes{}.I32(0).b);
    // With no file fields at all, the count is still written, so a reader finds a complete stream.
    EXPECT_EQ(Save(TableObject{}), Bytes{}.I32(0).b);
}

TEST(SerializerFile, EmptyIntArrayAndAnyNonZeroBoolRead) {
    MissionRecord m;
    // Starting with an element shows that the empty array replaces the old contents instead of
    // adding to them.
    m.rewards = {9};
    const auto bytes = Bytes{}
                           .I32(7)
                           .Str("id")
                           .U8(0)
                           .I32(1)
                           .Str("level")
                           .U8(0)
                           .I32(1)
                           .Str("title")
                           .U8(1)
                           .Str("")
                           .Str("is_boss")
                           .U8(2)
                           .U8(2)
                           .Str("rewards")
                           .U8(3)
                           .I32(0)
                           .Str("chance")
                           .U8(4)
                           .I32(0)
                           .Str("color")
                           .U8(0)
                           .I32(17)
                           .b;
    EXPECT_EQ(LoadError(bytes, m), "no error");
    EXPECT_TRUE(m.isBoss);
    EXPECT_TRUE(m.rewards.empty());
    EXPECT_EQ(static_cast<int>(m.color), 17);  // any integer is taken for an enumeration
}

TEST(SerializerFile, HostileCountsFailBeforeAllocating) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    const std::string eos = "Unable to read beyond the end of the stream.";
    // Counts come from the stream and must be checked against the bytes that are left. 0x40000000
    // ints of four bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so a size check done in
    // 32 bits would let that case through. Negative counts have an error of their own; the others
    // end as a read past the end, such as a string that claims 50 bytes and has none.
    const std::vector<Case> cases = {
        {"huge entry count", Bytes{}.I32(0x7FFFFFFF).Str("id").U8(0).I32(1).b, eos},
        {"negative entry count", Bytes{}.I32(-1).b, "Invalid element count: -1"},
        {"huge array", Bytes{}.I32(1).Str("id").U8(3).I32(0x40000000).I32(1).b, eos},
        {"negative array", Bytes{}.I32(1).Str("id").U8(3).I32(-5).b, "Invalid element count: -5"},
        {"truncated int", Bytes{}.I32(1).Str("id").U8(0).U8(1).b, eos},
        {"truncated string", Bytes{}.I32(1).U8(50).b, eos},
        {"empty", {}, eos},
    };
    for (const Case& c : cases) {
        RecordBase r;
        EXPECT_EQ(LoadError(c.bytes, r), c.error) << c.what;
    }
}

TEST(SerializerFile, WrongKindEntryFailsAndKeepsEarlierFields) {
    MissionRecord m;
    // title carries tag 0, an int. The entry itself can be read, so the mismatch comes up when the
    // value is put into the string member, after level has been set.
    const auto bytes = Bytes{}.I32(2).Str("level").U8(0).I32(5).Str("title").U8(0).I32(1).b;
    EXPECT_EQ(
        LoadError(bytes, m),
        "Object of type 'System.Int32' cannot be converted to type 'System.String' (field title, class: "
        "BrasskeepServer.GameData.MissionRecord)");
    EXPECT_EQ(m.level, 5);
}

TEST(SerializerFile, SameNameTwiceIsOneEntryAtFirstPlaceWithLaterValue) {
    AliasRecord a;
    a.id = 1;
    a.first = 10;
    a.second = 20;
    a.twice = 30;
    const ValuesMap map = Serializer::GetData(a);
    // first and second share one file name: the 20 replaces the 10 but stays in the place that
    // first opened. The base's id follows the class's own names.
    ASSERT_EQ(map.Size(), 4u);
    EXPECT_EQ(map.Entries()[0].first, "shared");
    EXPECT_EQ(std::get<std::int32_t>(map.Entries()[0].second), 20);
    EXPECT_EQ(map.Entries()[1].first, "twice_a");
    EXPECT_EQ(map.Entries()[2].first, "twice_b");
    EXPECT_EQ(map.Entries()[3].first, "id");

    const AliasRecord copy = BrasskeepTest::FileRoundTrip(a);
    EXPECT_EQ(copy.first, 20);  // both members receive the shared value
    EXPECT_EQ(copy.second, 20);
    EXPECT_EQ(copy.twice, 30);
}

TEST(SerializerFile, SetDataKeepsFieldOnAbsentCell) {
    MissionRecord m = SampleMission();
    ValuesMap row = Serializer::GetData(m);
    // An absent cell differs from a missing name: it leaves the member as it was, while a name
    // that is not in the map at all makes SetData throw.
    row.Set("title", std::monostate{});
    row.Set("level", 11);
    MissionRecord target;
    target.title = "kept";
    Serializer::SetData(target, row);
    EXPECT_EQ(target.title, "kept");
    EXPECT_EQ(target.level, 11);
}

TEST(SerializerFile, RefusedRecordWritesNothing) {
    WideRecord wide;          // an int64 member has no file kind
    NullableRecord nullable;  // an absent string can't be written
    BinaryWriter w;
    // This byte shows that a refused save neither adds to the writer nor clears what it already
    // held, so a record must be found unfit before its first byte goes out.
    w.WriteByte(0xAB);
    try {
        Serializer::Save(wide, w);
        ADD_FAILURE() << "int64 member was written";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(
            e.what(),
            "Serializer: Field big of class BrasskeepServer.GameData.WideRecord can't be stored in a file: "
            "Int64");
    }
    try {
        Serializer::Save(nullable, w);
        ADD_FAILURE() << "absent string was written";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(
            e.what(),
            "Serializer.Save(): Absent value for: note, class: BrasskeepServer.GameData.NullableRecord");
    }
    EXPECT_EQ(w.Bytes(), std::vector<std::uint8_t>{0xAB});

    // The same class saves once the string is present: here the value was refused, while
    // WideRecord is refused for the type of its member.
    nullable.note = "here";
    EXPECT_EQ(BrasskeepTest::FileRoundTrip(nullable).note, "here");
}

}  // namespace
}  // namespace BrasskeepServer::SerializerTest
