/*
 * Converts one small level, written as JSON, into a LevelFile and checks the cells, links and
 * records that result, then writes it to bytes and reads it back. The failure test starts from the
 * same level and damages one value at a time, so an error can be traced to that value. Both tests
 * rely on the exact shape of the board in Small, above all on its one gap.
 */
#include "tools/level/level_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepTools {
namespace {

using BrasskeepServer::CoverType;
using BrasskeepServer::LevelFile;
using nlohmann::json;

// The text rows run from the highest j down: "LJ-" is j = 1 and ".X#" is j = 0. The '-' leaves (2,
// 1) without a cell, so the 3 by 2 board has 5 cells.
json Small() {
    return json::parse(R"({
      "cells": ["LJ-",
                ".X#"],
      "links": [[0, 0, 2, 0]],
      "spawners": [{"quest_object_id": 5, "team": 1, "spawn_on_start": true, "ai_behavior": "Agressive",
                    "cells": [[0, 0, "Left"]], "units": [{"unit": 301, "level": 2, "weight": 3}]}],
      "units": [{"quest_object_id": 6, "cell": [2, 0], "team": 2, "unit": 501, "direction": "Right"}],
      "zones": [{"quest_object_id": 7, "rect": [0, 0, 2, 1]}, {"quest_object_id": 8, "last_step": true, "cells": [[1, 1]]}]
    })");
}

TEST(LevelJson, RowsLinksAndRecordsBecomeTheLevelFile) {
    const LevelFile file = LevelFromJson(Small(), "small");
    EXPECT_EQ(file.cellNumI, 3);
    EXPECT_EQ(file.cellNumJ, 2);
    ASSERT_EQ(file.cells.size(), 5u);                     // by i, then j
    EXPECT_EQ(file.cells[1].coverType, CoverType::Low);   // (0, 1) 'L'
    EXPECT_TRUE(file.cells[2].busy);                      // (1, 0) 'X'
    EXPECT_TRUE(file.cells[3].canJumpOver);               // (1, 1) 'J'
    EXPECT_EQ(file.cells[4].coverType, CoverType::Full);  // (2, 0) '#'
    // Side by side, the one full square's diagonals, then the extra link.
    std::vector<std::string> links;
    for (const LevelFile::Link& l : file.links) {
        links.push_back(std::to_string(l.i1) + std::to_string(l.j1) + "-" + std::to_string(l.i2) +
                        std::to_string(l.j2));
    }
    // The order matters, as the lists are compared element by element. The link 20-11 is absent
    // because (2, 1) is a gap and the right-hand square is not full.
    EXPECT_EQ(links, (std::vector<std::string>{"00-10", "00-01", "00-11", "01-11", "10-20", "10-11", "10-01",
                                               "00-20"}));
    ASSERT_EQ(file.spawners.size(), 1u);
    EXPECT_EQ(file.spawners[0].unitsWeight, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(file.units[0].direction, BrasskeepServer::UnitDirection::Right);
    // The rectangle from (0, 0) to (2, 1) includes both corners and spans 6 squares; the gap is
    // left out, which gives 5.
    EXPECT_EQ(file.zones[0].cells.size(), 5u);

    BrasskeepServer::BinaryWriter writer;
    file.Write(writer);
    BrasskeepServer::BinaryReader reader(writer.Bytes());
    EXPECT_EQ(LevelFile::Read(reader).links.size(), file.links.size());
    // The read must use up exactly what Write produced.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(LevelJson, BadEntriesNameTheFileAndTheEntry) {
    struct Case {
        const char* pointer;
        json value;
        const char* message;
    };
    // Entries are counted from 0. The link case fails because its second end, (2, 1), is the gap,
    // and the '?' stands in the top row's second column, hence (1, 1).
    const std::vector<Case> cases = {
        {"/units/0/cell", json::array({2, 1}), "small: units[0]: (2, 1) is not a cell"},
        {"/spawners/0/cells/0/2", "North",
         "small: spawners[0].cells[0]: direction must be Up, Down, Right or Left"},
        {"/zones/1/cells/0", json::array({5, 0}), "small: zones[1].cells[0]: (5, 0) is not a cell"},
        {"/cells/0", "L?-", "small: cells: unknown character '?' at (1, 1)"},
        {"/links/0", json::array({0, 0, 2, 1}), "small: links[0]: both ends must be cells"},
        {"/units/0/team", 3.5, "small: units[0].team: not a 32-bit integer"},
    };
    for (const Case& c : cases) {
        json level = Small();
        // The pointer replaces one value in a fresh copy, so damage from an earlier case does not
        // carry over.
        level[json::json_pointer(c.pointer)] = c.value;
        try {
            LevelFromJson(level, "small");
            FAIL() << c.pointer;
        } catch (const LevelJsonError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace BrasskeepTools
