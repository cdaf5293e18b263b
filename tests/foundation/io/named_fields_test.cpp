/*
 * Checks the io that turns a record into a list of named, printable fields, and the comparison
 * built on that list. Transfer describes Sample once, Fields runs that description to get the
 * entries in order, and FirstDifference walks two such lists to name the first mismatch. The order
 * of calls in Transfer therefore decides both the order of the entries and which difference is
 * reported.
 */
#include "foundation/io/named_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace BrasskeepServer {
namespace {

struct Sample {
    struct Part {
        std::int32_t id = 0;
        float weight = 0;
    };
    std::int32_t count = 0;
    std::vector<std::int32_t> ids;
    std::vector<Part> parts;
    bool unnamed = false;
};

template <class IO>
void Transfer(IO& io, IoRecord<IO, Sample>& s, bool nameAll = true) {
    io.Value(s.count, {.key = "count", .label = "the count"});
    io.List(s.ids, {.key = "ids"}, 4, [](auto& idIo, auto& id) { idIo.Value(id); });
    // A part's fields are named below their list, as in part[0].id, while their root stays "part".
    // The 8 matches the int32 and the float of one part.
    io.List(s.parts, {.label = "part"}, 8, [](auto& partIo, auto& part) {
        partIo.Value(part.id, {.label = "id"});
        partIo.Value(part.weight, {.label = "weight"});
    });
    if (nameAll) {
        io.Value(s.unnamed, {.label = "flag"});
    } else {
        io.Value(s.unnamed);
    }
}

std::vector<NamedField> Fields(const Sample& s) {
    return NamedFields(s, 0, [](auto& io, const auto& r) { Transfer(io, r); });
}

TEST(NamedFields, EntriesAreNamedByLabelElseKeyAndListsByCountThenElement) {
    // The first field has both a key and a label, and the label wins; ids has only a key, so that
    // is used.
    const Sample sample{3, {7}, {{2, 0.5f}}, true};
    std::vector<std::string> lines;
    for (const NamedField& f : Fields(sample)) {
        lines.push_back(f.root + " | " + f.name + " = " + f.shown);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"the count | the count = 3", "ids | ids count = 1",
                                        "ids | ids[0] = 7", "part | part count = 1", "part | part[0].id = 2",
                                        "part | part[0].weight = 0.5", "flag | flag = true"}));
}

TEST(NamedFields, TheFirstDifferenceIsNamedWithBothValuesAndIgnoredFieldsAreLeftOutOfBoth) {
    const Sample a{3, {7, 8}, {{2, 0.1f}}, false};
    Sample b = a;
    EXPECT_EQ(FirstDifference(Fields(a), Fields(b)), std::nullopt);
    b.parts[0].weight = std::nextafter(0.1f, 1.0f);  // one bit apart still shows
    EXPECT_EQ(FirstDifference(Fields(a), Fields(b)), "part[0].weight 0.1 != 0.10000001");
    // The count entry comes before the elements and before the parts, so it hides both the missing
    // ids[1] and the changed weight.
    b.ids.pop_back();
    EXPECT_EQ(FirstDifference(Fields(a), Fields(b)), "ids count 2 != 1");
    // Ignoring works on the root, which drops "ids count" along with each ids[n] and lets the
    // remaining entries line up again.
    const std::string_view ignored[] = {"ids"};
    EXPECT_EQ(FirstDifference(Fields(a), Fields(b), ignored), "part[0].weight 0.1 != 0.10000001");
}

TEST(NamedFields, AnUnnamedFieldIsADescriptionToMend) {
    NamedFieldsWriter io(0);
    // Both lists are empty, so "part count" is the last entry named before the nameless flag, and
    // the message points there.
    const Sample sample{};
    try {
        Transfer(io, sample, false);
        FAIL() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "A described field has no name (after \"part count\"): give it a label in the record's "
                     "description");
    }
}

}  // namespace
}  // namespace BrasskeepServer
