#include "rules/level/level_file.h"

#include <string>

namespace BrasskeepServer {

namespace {

std::string Position(int i, int j) {
    return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

void RequireInGrid(const LevelFile& file, int i, int j, const char* what) {
    if (!file.InGrid(i, j)) {
        throw LevelFileException(std::string("Level file: ") + what + " " + Position(i, j) +
                                 " is outside the " + std::to_string(file.cellNumI) + " x " +
                                 std::to_string(file.cellNumJ) + " grid");
    }
}

void RequireGridSize(std::int32_t cellNumI, std::int32_t cellNumJ) {
    const std::string grid =
        "Level file: grid " + std::to_string(cellNumI) + " x " + std::to_string(cellNumJ);
    if (cellNumI < 0 || cellNumJ < 0) {
        throw LevelFileException(grid + " has a negative size");
    }
    if (cellNumI > LevelFile::MAX_GRID_SIZE || cellNumJ > LevelFile::MAX_GRID_SIZE) {
        throw LevelFileException(grid + " is larger than " + std::to_string(LevelFile::MAX_GRID_SIZE) +
                                 " x " + std::to_string(LevelFile::MAX_GRID_SIZE));
    }
}

template <class E>
E ReadEnumByte(BinaryReader& reader, int last, const char* what) {
    const std::uint8_t value = reader.ReadByte();
    if (value > last) {
        throw LevelFileException(std::string("Level file: unknown ") + what + " " + std::to_string(value));
    }
    return static_cast<E>(value);
}

// A count read off the file, checked against the bytes left for its smallest record.
std::int32_t ReadCount(BinaryReader& reader, std::size_t minRecordSize) {
    const std::int32_t count = reader.ReadInt32();
    reader.RequireElements(count, minRecordSize);
    return count;
}

template <class E>
void RequireEnum(E value, int last, const char* what) {
    const int number = static_cast<int>(value);
    if (number < 0 || number > last) {
        throw LevelFileException(std::string("Level file: unknown ") + what + " " + std::to_string(number));
    }
}

template <class E>
std::uint8_t EnumByte(E value) {
    return static_cast<std::uint8_t>(value);
}

}  // namespace

LevelFile LevelFile::Read(BinaryReader& reader) {
    LevelFile file;
    const std::uint8_t version = reader.ReadByte();
    if (version != VERSION) {
        throw LevelFileException("You need to reexport level. Binary level data has wrong version: " +
                                 std::to_string(version) + ". Expected: " + std::to_string(VERSION));
    }
    file.reserved1 = reader.ReadInt32();
    file.reserved2 = reader.ReadInt32();
    file.cellNumI = reader.ReadInt32();
    file.cellNumJ = reader.ReadInt32();
    RequireGridSize(file.cellNumI, file.cellNumJ);

    const std::int32_t cellCount = ReadCount(reader, 5);
    file.cells.resize(static_cast<std::size_t>(cellCount));
    for (Cell& cell : file.cells) {
        cell.i = reader.ReadByte();
        cell.j = reader.ReadByte();
        cell.busy = reader.ReadBoolean();
        cell.coverType = ReadEnumByte<CoverType>(reader, 3, "cover type");
        cell.canJumpOver = reader.ReadBoolean();
    }

    const std::int32_t linkCount = ReadCount(reader, 4);
    file.links.resize(static_cast<std::size_t>(linkCount));
    for (Link& link : file.links) {
        link.i1 = reader.ReadByte();
        link.j1 = reader.ReadByte();
        link.i2 = reader.ReadByte();
        link.j2 = reader.ReadByte();
    }

    // Smallest spawner: four int32, two bools, a byte and two empty counts.
    const std::int32_t spawnerCount = ReadCount(reader, 27);
    file.spawners.resize(static_cast<std::size_t>(spawnerCount));
    for (Spawner& spawner : file.spawners) {
        spawner.questObjectId = reader.ReadInt32();
        spawner.team = reader.ReadInt32();
        spawner.unitsQuestObjectId = reader.ReadInt32();
        spawner.spawnUnitsCount = reader.ReadInt32();
        spawner.spawnOnStart = reader.ReadBoolean();
        spawner.isPlayerSpawn = reader.ReadBoolean();
        spawner.aiBehavior = ReadEnumByte<BrainTypes::BehaviorType>(reader, 2, "AI behaviour");
        spawner.cells.resize(static_cast<std::size_t>(ReadCount(reader, 3)));
        for (SpawnCell& cell : spawner.cells) {
            cell.i = reader.ReadByte();
            cell.j = reader.ReadByte();
            cell.direction = ReadEnumByte<UnitDirection>(reader, 3, "direction");
        }
        const std::int32_t unitCount = ReadCount(reader, 12);
        for (std::vector<std::int32_t>* values :
             {&spawner.units, &spawner.unitsLevel, &spawner.unitsWeight}) {
            values->resize(static_cast<std::size_t>(unitCount));
            for (std::int32_t& value : *values) {
                value = reader.ReadInt32();
            }
        }
    }

    const std::int32_t unitCount = ReadCount(reader, 20);
    file.units.resize(static_cast<std::size_t>(unitCount));
    for (Unit& unit : file.units) {
        unit.questObjectId = reader.ReadInt32();
        unit.i = reader.ReadByte();
        unit.j = reader.ReadByte();
        unit.team = reader.ReadInt32();
        unit.direction = ReadEnumByte<UnitDirection>(reader, 3, "direction");
        unit.unitDataId = reader.ReadInt32();
        unit.creepGroup = reader.ReadInt32();
        unit.aiBehavior = ReadEnumByte<BrainTypes::BehaviorType>(reader, 2, "AI behaviour");
    }

    const std::int32_t zoneCount = ReadCount(reader, 9);
    file.zones.resize(static_cast<std::size_t>(zoneCount));
    for (Zone& zone : file.zones) {
        zone.questObjectId = reader.ReadInt32();
        zone.reactOnLastStep = reader.ReadBoolean();
        zone.cells.resize(static_cast<std::size_t>(ReadCount(reader, 2)));
        for (ZoneCell& cell : zone.cells) {
            cell.i = reader.ReadByte();
            cell.j = reader.ReadByte();
        }
    }
    file.Validate();
    return file;
}

void LevelFile::Validate() const {
    RequireGridSize(cellNumI, cellNumJ);
    for (const Cell& cell : cells) {
        RequireInGrid(*this, cell.i, cell.j, "cell");
        RequireEnum(cell.coverType, 3, "cover type");
    }
    for (const Link& link : links) {
        RequireInGrid(*this, link.i1, link.j1, "link end");
        RequireInGrid(*this, link.i2, link.j2, "link end");
    }
    for (const Spawner& spawner : spawners) {
        for (const SpawnCell& cell : spawner.cells) {
            RequireInGrid(*this, cell.i, cell.j, "spawn cell");
            RequireEnum(cell.direction, 3, "direction");
        }
        RequireEnum(spawner.aiBehavior, 2, "AI behaviour");
        if (spawner.unitsLevel.size() != spawner.units.size() ||
            spawner.unitsWeight.size() != spawner.units.size()) {
            throw LevelFileException("Level file: spawner " + std::to_string(spawner.questObjectId) +
                                     " has unit, level and weight lists of different lengths");
        }
    }
    for (const Unit& unit : units) {
        RequireInGrid(*this, unit.i, unit.j, "unit");
        RequireEnum(unit.direction, 3, "direction");
        RequireEnum(unit.aiBehavior, 2, "AI behaviour");
    }
}

void LevelFile::Write(BinaryWriter& out) const {
    Validate();
    BinaryWriter writer;
    writer.WriteByte(VERSION);
    writer.WriteInt32(reserved1);
    writer.WriteInt32(reserved2);
    writer.WriteInt32(cellNumI);
    writer.WriteInt32(cellNumJ);
    writer.WriteInt32(static_cast<std::int32_t>(cells.size()));
    for (const Cell& cell : cells) {
        writer.WriteByte(cell.i);
        writer.WriteByte(cell.j);
        writer.WriteBoolean(cell.busy);
        writer.WriteByte(EnumByte(cell.coverType));
        writer.WriteBoolean(cell.canJumpOver);
    }
    writer.WriteInt32(static_cast<std::int32_t>(links.size()));
    for (const Link& link : links) {
        writer.WriteByte(link.i1);
        writer.WriteByte(link.j1);
        writer.WriteByte(link.i2);
        writer.WriteByte(link.j2);
    }
    writer.WriteInt32(static_cast<std::int32_t>(spawners.size()));
    for (const Spawner& spawner : spawners) {
        writer.WriteInt32(spawner.questObjectId);
        writer.WriteInt32(spawner.team);
        writer.WriteInt32(spawner.unitsQuestObjectId);
        writer.WriteInt32(spawner.spawnUnitsCount);
        writer.WriteBoolean(spawner.spawnOnStart);
        writer.WriteBoolean(spawner.isPlayerSpawn);
        writer.WriteByte(EnumByte(spawner.aiBehavior));
        writer.WriteInt32(static_cast<std::int32_t>(spawner.cells.size()));
        for (const SpawnCell& cell : spawner.cells) {
            writer.WriteByte(cell.i);
            writer.WriteByte(cell.j);
            writer.WriteByte(EnumByte(cell.direction));
        }
        writer.WriteInt32(static_cast<std::int32_t>(spawner.units.size()));
        for (const std::vector<std::int32_t>* values :
             {&spawner.units, &spawner.unitsLevel, &spawner.unitsWeight}) {
            for (std::int32_t value : *values) {
                writer.WriteInt32(value);
            }
        }
    }
    writer.WriteInt32(static_cast<std::int32_t>(units.size()));
    for (const Unit& unit : units) {
        writer.WriteInt32(unit.questObjectId);
        writer.WriteByte(unit.i);
        writer.WriteByte(unit.j);
        writer.WriteInt32(unit.team);
        writer.WriteByte(EnumByte(unit.direction));
        writer.WriteInt32(unit.unitDataId);
        writer.WriteInt32(unit.creepGroup);
        writer.WriteByte(EnumByte(unit.aiBehavior));
    }
    writer.WriteInt32(static_cast<std::int32_t>(zones.size()));
    for (const Zone& zone : zones) {
        writer.WriteInt32(zone.questObjectId);
        writer.WriteBoolean(zone.reactOnLastStep);
        writer.WriteInt32(static_cast<std::int32_t>(zone.cells.size()));
        for (const ZoneCell& cell : zone.cells) {
            writer.WriteByte(cell.i);
            writer.WriteByte(cell.j);
        }
    }
    out.WriteBytes(writer.Bytes());
}

}  // namespace BrasskeepServer
