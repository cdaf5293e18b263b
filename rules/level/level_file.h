#pragma once
// LevelFile: the binary battlefield of a scene (grid size, cells, links, spawners, pre-placed units
// and trigger zones), little-endian, version 10. Design note.
//
// The file is read whole into this plain record before the level takes anything from it, so a
// damaged file fails before a cell or unit exists. The reader checks every count against the bytes
// left, every cell, link, spawn-cell and unit position against the grid, and every enumeration
// byte against its names; a failure is a LevelFileException (or the reader's EndOfStreamException,
// or its FormatException for a negative count) with a plain message. Trigger-zone cells are not
// checked here: the level logs and skips a zone cell it has no cell for. Read and Write (the level
// tool's) follow one description of the layout (Transfer in level_file.cpp, see
// foundation/io/record_io.h).

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "foundation/gamedata/battle/battle_types.h"
#include "foundation/gamedata/battle/brain_types.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/io/record_io.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

// A level file that cannot be used: wrong version, a value outside the grid or its enumeration.
class LevelFileException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LevelFile {
    static constexpr std::uint8_t VERSION = 10;
    // Positions are bytes, so a larger grid could hold no cell beyond 255.
    static constexpr std::int32_t MAX_GRID_SIZE = 256;

    struct Cell {
        std::uint8_t i = 0;
        std::uint8_t j = 0;
        bool busy = false;
        CoverType coverType = CoverType::None;
        bool canJumpOver = false;
    };
    struct Link {
        std::uint8_t i1 = 0;
        std::uint8_t j1 = 0;
        std::uint8_t i2 = 0;
        std::uint8_t j2 = 0;
    };
    struct SpawnCell {
        std::uint8_t i = 0;
        std::uint8_t j = 0;
        UnitDirection direction = UnitDirection::Up;
    };
    struct Spawner {
        std::int32_t questObjectId = 0;
        std::int32_t team = 0;
        std::int32_t unitsQuestObjectId = 0;
        std::int32_t spawnUnitsCount = 0;
        bool spawnOnStart = false;
        bool isPlayerSpawn = false;
        BrainTypes::BehaviorType aiBehavior = BrainTypes::BehaviorType::Standing;
        std::vector<SpawnCell> cells;
        // Parallel arrays, one entry per unit the spawner can spawn.
        std::vector<std::int32_t> units;
        std::vector<std::int32_t> unitsLevel;
        std::vector<std::int32_t> unitsWeight;
    };
    struct Unit {
        std::int32_t questObjectId = 0;
        std::uint8_t i = 0;
        std::uint8_t j = 0;
        std::int32_t team = 0;
        UnitDirection direction = UnitDirection::Up;
        std::int32_t unitDataId = 0;
        std::int32_t creepGroup = 0;
        BrainTypes::BehaviorType aiBehavior = BrainTypes::BehaviorType::Standing;
    };
    struct ZoneCell {
        std::uint8_t i = 0;
        std::uint8_t j = 0;
    };
    struct Zone {
        std::int32_t questObjectId = 0;
        bool reactOnLastStep = false;
        std::vector<ZoneCell> cells;
    };

    // Two values at the head that the game ignores; written as 0.
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t cellNumI = 0;
    std::int32_t cellNumJ = 0;
    std::vector<Cell> cells;
    std::vector<Link> links;
    std::vector<Spawner> spawners;
    std::vector<Unit> units;
    std::vector<Zone> zones;

    // Reads from the reader's position and leaves it after the last zone.
    static LevelFile Read(BinaryReader& reader);
    // Refuses (LevelFileException, nothing written) what Read would refuse.
    void Write(BinaryWriter& writer) const;
    // Throws what Read would throw for this content.
    void Validate() const;

    bool InGrid(int i, int j) const { return i >= 0 && j >= 0 && i < cellNumI && j < cellNumJ; }
};

namespace LevelFileFormat {

inline constexpr Field COVER_TYPE = {.label = "cover type", .last = 3};

// One cell as the file stores it; a comparison of two levels names a cell's fields by it too.
template <class IO>
void Transfer(IO& io, IoRecord<IO, LevelFile::Cell>& cell) {
    io.Value(cell.i, {.label = "i"});
    io.Value(cell.j, {.label = "j"});
    io.Value(cell.busy, {.label = "busy"});
    io.EnumAsByte(cell.coverType, COVER_TYPE);
    io.Value(cell.canJumpOver, {.label = "can jump over"});
}

}  // namespace LevelFileFormat

}  // namespace BrasskeepServer
