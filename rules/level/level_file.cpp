/*
 * Turns a binary level into a LevelFile record and back through one layout description, Transfer,
 * which runs with a reading or a writing io. Read takes the version byte, lets Transfer fill the
 * record, then hands it to Validate. Write goes the other way round: Validate comes first, then
 * the version byte and the same Transfer. Both directions therefore accept the same content, and
 * the failures raised here go through Fail as a LevelFileException, apart from a wrong version,
 * which has its own message.
 */
#include "rules/level/level_file.h"

#include <string>

#include "foundation/io/record_io.h"

namespace BrasskeepServer {

namespace {

// Smallest records: a spawner of four int32, two bools, a byte and two empty counts; a unit of
// four int32 and four bytes; a zone of an int32, a bool and an empty count.
constexpr std::size_t CELL_SIZE = 5;
// These sizes bound a list's count by the bytes left: with 50 bytes left, 10 cells of 5 bytes fit
// and a count of 11 is refused. A size above the real smallest record would refuse good files, so
// it has to follow any change to Transfer.
constexpr std::size_t LINK_SIZE = 4;
constexpr std::size_t SPAWNER_SIZE = 27;
constexpr std::size_t SPAWN_CELL_SIZE = 3;
// One unit's share of three separate int32 lists: its id, level and weight.
constexpr std::size_t SPAWNER_UNIT_SIZE = 12;
constexpr std::size_t UNIT_SIZE = 20;
constexpr std::size_t ZONE_SIZE = 9;
constexpr std::size_t ZONE_CELL_SIZE = 2;

// `last` is the highest number accepted, so directions run from 0 to 3.
constexpr Field DIRECTION = {.label = "direction", .last = 3};
constexpr Field AI_BEHAVIOUR = {.label = "AI behaviour", .last = 2};

[[noreturn]] void Fail(const std::string& message) {
    throw LevelFileException("Level file: " + message);
}

std::string Position(int i, int j) {
    return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

// A cell (5, 2) in a 4 x 8 grid gives "Level file: cell (5, 2) is outside the 4 x 8 grid".
[[noreturn]] void FailOutsideGrid(const LevelFile& file, int i, int j, const char* what) {
    Fail(std::string(what) + " " + Position(i, j) + " is outside the " + std::to_string(file.cellNumI) +
         " x " + std::to_string(file.cellNumJ) + " grid");
}

// In line: it runs for every cell and link end of every level read.
inline void RequireInGrid(const LevelFile& file, int i, int j, const char* what) {
    if (!file.InGrid(i, j)) [[unlikely]] {
        FailOutsideGrid(file, i, j, what);
    }
}

[[noreturn]] void FailUnknown(const Field& field, std::int64_t number) {
    Fail("unknown " + std::string(field.label) + " " + std::to_string(number));
}

// In line, as RequireInGrid: it runs for every cell of every level read.
template <class E>
inline void RequireEnum(E value, const Field& field) {
    // Widened to a signed type so that one range test serves every enumeration, whatever its
    // underlying type; direction 7 fails as "unknown direction 7".
    const auto number = static_cast<std::int64_t>(value);
    if (number < 0 || number > field.last) [[unlikely]] {
        FailUnknown(field, number);
    }
}

// A size of 0 passes, but then no position is inside the grid, so the first cell, link, spawn cell
// or unit is refused.
void RequireGridSize(const LevelFile& file) {
    if (file.cellNumI < 0 || file.cellNumJ < 0) {
        Fail("grid " + std::to_string(file.cellNumI) + " x " + std::to_string(file.cellNumJ) +
             " has a negative size");
    }
    if (file.cellNumI > LevelFile::MAX_GRID_SIZE || file.cellNumJ > LevelFile::MAX_GRID_SIZE) {
        Fail("grid " + std::to_string(file.cellNumI) + " x " + std::to_string(file.cellNumJ) +
             " is larger than " + std::to_string(LevelFile::MAX_GRID_SIZE) + " x " +
             std::to_string(LevelFile::MAX_GRID_SIZE));
    }
}

// The order of the calls is the byte order of the file. Moving, adding or dropping one changes
// reading and writing together, and files already written under the same version no longer match.
template <class IO>
void Transfer(IO& io, IoRecord<IO, LevelFile>& file) {
    io.Value(file.reserved1);
    io.Value(file.reserved2);
    io.Value(file.cellNumI);
    io.Value(file.cellNumJ);
    // Stops a bad size before any list is read; when writing, Validate has already checked it.
    if constexpr (IO::READS) {
        RequireGridSize(file);
    }
    io.List(file.cells, {}, CELL_SIZE,
            [](auto& cellIo, auto& cell) { LevelFileFormat::Transfer(cellIo, cell); });
    io.List(file.links, {}, LINK_SIZE, [](auto& linkIo, auto& link) {
        linkIo.Value(link.i1);
        linkIo.Value(link.j1);
        linkIo.Value(link.i2);
        linkIo.Value(link.j2);
    });
    io.List(file.spawners, {}, SPAWNER_SIZE, [](auto& spawnerIo, auto& spawner) {
        spawnerIo.Value(spawner.questObjectId);
        spawnerIo.Value(spawner.team);
        spawnerIo.Value(spawner.unitsQuestObjectId);
        spawnerIo.Value(spawner.spawnUnitsCount);
        spawnerIo.Value(spawner.spawnOnStart);
        spawnerIo.Value(spawner.isPlayerSpawn);
        spawnerIo.EnumAsByte(spawner.aiBehavior, AI_BEHAVIOUR);
        spawnerIo.List(spawner.cells, {}, SPAWN_CELL_SIZE, [](auto& cellIo, auto& cell) {
            cellIo.Value(cell.i);
            cellIo.Value(cell.j);
            cellIo.EnumAsByte(cell.direction, DIRECTION);
        });
        // One count, then the whole unit list, the whole level list and the whole weight list.
        const std::size_t units = spawnerIo.Count(spawner.units.size(), {}, SPAWNER_UNIT_SIZE);
        // Gives all three lists the one stored length when reading. A spawner with one cell and
        // two units takes 27 + 3 + 2 * 12 = 54 bytes.
        spawnerIo.Resize(units, spawner.units, spawner.unitsLevel, spawner.unitsWeight);
        for (auto* values : {&spawner.units, &spawner.unitsLevel, &spawner.unitsWeight}) {
            for (auto& value : *values) {
                spawnerIo.Value(value);
            }
        }
    });
    io.List(file.units, {}, UNIT_SIZE, [](auto& unitIo, auto& unit) {
        unitIo.Value(unit.questObjectId);
        unitIo.Value(unit.i);
        unitIo.Value(unit.j);
        unitIo.Value(unit.team);
        unitIo.EnumAsByte(unit.direction, DIRECTION);
        unitIo.Value(unit.unitDataId);
        unitIo.Value(unit.creepGroup);
        unitIo.EnumAsByte(unit.aiBehavior, AI_BEHAVIOUR);
    });
    io.List(file.zones, {}, ZONE_SIZE, [](auto& zoneIo, auto& zone) {
        zoneIo.Value(zone.questObjectId);
        zoneIo.Value(zone.reactOnLastStep);
        zoneIo.List(zone.cells, {}, ZONE_CELL_SIZE, [](auto& cellIo, auto& cell) {
            cellIo.Value(cell.i);
            cellIo.Value(cell.j);
        });
    });
}

}  // namespace

LevelFile LevelFile::Read(BinaryReader& reader) {
    const std::uint8_t version = reader.ReadByte();
    if (version != VERSION) {
        throw LevelFileException("You need to reexport level. Binary level data has wrong version: " +
                                 std::to_string(version) + ". Expected: " + std::to_string(VERSION));
    }
    // The record is local, so a failure in Transfer or Validate leaves the caller without a
    // half-filled file.
    LevelFile file;
    RecordReader io(reader, version, {.fail = Fail});
    Transfer(io, file);
    file.Validate();
    return file;
}

void LevelFile::Validate() const {
    RequireGridSize(*this);
    for (const Cell& cell : cells) {
        RequireInGrid(*this, cell.i, cell.j, "cell");
        RequireEnum(cell.coverType, LevelFileFormat::COVER_TYPE);
    }
    for (const Link& link : links) {
        RequireInGrid(*this, link.i1, link.j1, "link end");
        RequireInGrid(*this, link.i2, link.j2, "link end");
    }
    for (const Spawner& spawner : spawners) {
        for (const SpawnCell& cell : spawner.cells) {
            RequireInGrid(*this, cell.i, cell.j, "spawn cell");
            RequireEnum(cell.direction, DIRECTION);
        }
        RequireEnum(spawner.aiBehavior, AI_BEHAVIOUR);
        // Lists just read always agree, but a record built in memory may not. Only the length of
        // `units` is stored, so a shorter or longer level or weight list would shift everything
        // read after it.
        if (spawner.unitsLevel.size() != spawner.units.size() ||
            spawner.unitsWeight.size() != spawner.units.size()) {
            Fail("spawner " + std::to_string(spawner.questObjectId) +
                 " has unit, level and weight lists of different lengths");
        }
    }
    for (const Unit& unit : units) {
        RequireInGrid(*this, unit.i, unit.j, "unit");
        RequireEnum(unit.direction, DIRECTION);
        RequireEnum(unit.aiBehavior, AI_BEHAVIOUR);
    }
}

void LevelFile::Write(BinaryWriter& out) const {
    Validate();
    // The level is built in a buffer of its own and reaches `out` in one piece, so an exception on
    // the way leaves `out` untouched.
    BinaryWriter writer;
    writer.WriteByte(VERSION);
    RecordWriter io(writer, VERSION);
    Transfer(io, *this);
    out.WriteBytes(writer.Bytes());
}

}  // namespace BrasskeepServer
