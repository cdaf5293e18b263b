/*
 * Converts a level's JSON description into a LevelFile and writes it in binary form. LevelFromJson
 * first builds a Grid from the text rows, because cells, links, spawners, units and zones are all
 * checked against it. The Add functions then fill one LevelFile in turn, reading values through a
 * shared Reader that puts the source name and the place in each error it raises. Validate runs
 * last, on the complete file, and ExportLevel serializes the result.
 */
#include "tools/level/level_json.h"

#include <iterator>
#include <limits>
#include <sstream>
#include <vector>

#include "foundation/io/binary_writer.h"
#include "tools/common/json_file.h"

namespace BrasskeepTools {

using BrasskeepServer::CoverType;
using BrasskeepServer::LevelFile;
using BrasskeepServer::UnitDirection;
using BrasskeepServer::BrainTypes::BehaviorType;
using nlohmann::json;

namespace {

// Typed access to JSON members. The where argument is the path shown in errors, such as
// "spawners[2].cells[0]". A fallback applies only when the key is absent: a key that is present
// with null or a wrong type fails.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw LevelJsonError(source_ + ": " + where + ": " + what);
    }

    std::int32_t Int(const json& object, const char* key, const std::string& where,
                     std::int32_t fallback) const {
        if (!object.contains(key)) {
            return fallback;
        }
        return ToInt(object.at(key), where + "." + key);
    }
    // Without a fallback the member is required. An entry that is not an object also ends here,
    // since contains is false for it, and is reported as missing the key.
    std::int32_t Int(const json& object, const char* key, const std::string& where) const {
        if (!object.contains(key)) {
            Fail(where, std::string("missing \"") + key + "\"");
        }
        return ToInt(object.at(key), where + "." + key);
    }
    std::int32_t ToInt(const json& value, const std::string& where) const {
        // The type test must come first: get on a string would throw the library's own error,
        // without the source or the place. Whole numbers written as 3.0 are refused too.
        if (!value.is_number_integer() ||
            value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
            value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            Fail(where, "not a 32-bit integer");
        }
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    }
    bool Bool(const json& object, const char* key, const std::string& where, bool fallback) const {
        if (!object.contains(key)) {
            return fallback;
        }
        if (!object.at(key).is_boolean()) {
            Fail(where + "." + key, "not true or false");
        }
        return object.at(key).get<bool>();
    }
    // Cell positions are stored as bytes, so 0 to 255 is accepted here whatever the size of the
    // grid. Whether the cell exists is a separate check by the callers.
    std::uint8_t Coordinate(const json& value, const std::string& where) const {
        const std::int32_t v = ToInt(value, where);
        if (v < 0 || v > 255) {
            Fail(where, "coordinate " + std::to_string(v) + " does not fit a byte");
        }
        return static_cast<std::uint8_t>(v);
    }
    UnitDirection Direction(const json& value, const std::string& where) const {
        static const std::pair<const char*, UnitDirection> names[] = {{"Up", UnitDirection::Up},
                                                                      {"Down", UnitDirection::Down},
                                                                      {"Right", UnitDirection::Right},
                                                                      {"Left", UnitDirection::Left}};
        for (const auto& [name, direction] : names) {
            // Names must match exactly, letter case included. A value that is not a string matches
            // no name and falls through to the failure below.
            if (value.is_string() && value.get<std::string>() == name) {
                return direction;
            }
        }
        Fail(where, "direction must be Up, Down, Right or Left");
    }
    BehaviorType Behavior(const json& object, const std::string& where) const {
        // Only an absent key means Standing; a misspelt name fails instead of falling back to it.
        if (!object.contains("ai_behavior")) {
            return BehaviorType::Standing;
        }
        static const std::pair<const char*, BehaviorType> names[] = {{"Standing", BehaviorType::Standing},
                                                                     {"Agressive", BehaviorType::Agressive},
                                                                     {"Defensive", BehaviorType::Defensive}};
        const json& value = object.at("ai_behavior");
        for (const auto& [name, behavior] : names) {
            if (value.is_string() && value.get<std::string>() == name) {
                return behavior;
            }
        }
        Fail(where + ".ai_behavior", "must be Standing, Agressive or Defensive");
    }
    const json& Array(const json& object, const char* key, const std::string& where) const {
        // Static because the function returns a reference, which must outlive the call. Callers
        // can loop over an absent list as an empty one, and those that need entries check the size
        // themselves.
        static const json empty = json::array();
        if (!object.contains(key)) {
            return empty;
        }
        if (!object.at(key).is_array()) {
            Fail(where + "." + key, "not an array");
        }
        return object.at(key);
    }

  private:
    std::string source_;
};

// The level map as text. i runs along a row and j counts upwards from the last row, so the map
// reads in the JSON as it lies, with the highest j on top. Rows may differ in length, and numI is
// the longest.
struct Grid {
    std::vector<std::string> rows;
    int numI = 0;
    int numJ = 0;

    char At(int i, int j) const {
        // Positions outside the grid read as a hole, so neighbour lookups such as i - 1 at the
        // left edge need no bounds check of their own.
        if (i < 0 || j < 0 || i >= numI || j >= numJ) {
            return ' ';
        }
        // Flips the row order: with numJ 3, j 0 reads rows[2], the last line of text, and j 2
        // reads rows[0]. A row shorter than i counts as holes from its end on.
        const std::string& row = rows[static_cast<std::size_t>(numJ - 1 - j)];
        return static_cast<std::size_t>(i) < row.size() ? row[static_cast<std::size_t>(i)] : ' ';
    }
    bool Exists(int i, int j) const {
        const char c = At(i, j);
        return c != ' ' && c != '-';
    }
};

void AddCells(const Reader& r, const Grid& grid, LevelFile& file) {
    for (int i = 0; i < grid.numI; ++i) {
        for (int j = 0; j < grid.numJ; ++j) {
            if (!grid.Exists(i, j)) {
                continue;
            }
            LevelFile::Cell cell;
            cell.i = static_cast<std::uint8_t>(i);
            cell.j = static_cast<std::uint8_t>(j);
            // Holes were skipped above, so a space or '-' never gets here. A plain '.' keeps the
            // cell's default values.
            switch (grid.At(i, j)) {
                case '.':
                    break;
                case 'L':
                    cell.coverType = CoverType::Low;
                    break;
                case 'H':
                    cell.coverType = CoverType::High;
                    break;
                case '#':
                    cell.coverType = CoverType::Full;
                    break;
                case 'X':
                    cell.busy = true;
                    break;
                // A low cover that can also be jumped over; 'L' gives the same cover without the
                // jump.
                case 'J':
                    cell.coverType = CoverType::Low;
                    cell.canJumpOver = true;
                    break;
                default:
                    r.Fail("cells", "unknown character '" + std::string(1, grid.At(i, j)) + "' at (" +
                                        std::to_string(i) + ", " + std::to_string(j) + ")");
            }
            file.cells.push_back(cell);
        }
    }
}

void AddLinks(const Reader& r, const json& level, const Grid& grid, LevelFile& file) {
    const bool diagonals = r.Bool(level, "diagonals", "level", true);
    const auto link = [&file](int i1, int j1, int i2, int j2) {
        file.links.push_back({static_cast<std::uint8_t>(i1), static_cast<std::uint8_t>(j1),
                              static_cast<std::uint8_t>(i2), static_cast<std::uint8_t>(j2)});
    };
    for (int i = 0; i < grid.numI; ++i) {
        for (int j = 0; j < grid.numJ; ++j) {
            if (!grid.Exists(i, j)) {
                continue;
            }
            // Each cell links only to its right, upper, upper-right and upper-left neighbours. The
            // other four directions are covered when those neighbours take their turn, so a pair
            // is linked once. A full 2 by 2 block gives six links: four sides and two diagonals.
            if (grid.Exists(i + 1, j)) {
                link(i, j, i + 1, j);
            }
            if (grid.Exists(i, j + 1)) {
                link(i, j, i, j + 1);
            }
            // A diagonal needs both cells beside it as well as its far end, so no link cuts past
            // the corner of a hole. Take (1, 1) out of a 2 by 2 block and two side links remain,
            // with no diagonal between (1, 0) and (0, 1).
            if (diagonals && grid.Exists(i + 1, j) && grid.Exists(i, j + 1) && grid.Exists(i + 1, j + 1)) {
                link(i, j, i + 1, j + 1);
            }
            if (diagonals && grid.Exists(i - 1, j) && grid.Exists(i, j + 1) && grid.Exists(i - 1, j + 1)) {
                link(i, j, i - 1, j + 1);
            }
        }
    }
    // Listed links come on top of the automatic ones and may join cells that are not neighbours,
    // for example [0, 0, 5, 0].
    const json& extra = r.Array(level, "links", "level");
    for (std::size_t k = 0; k < extra.size(); ++k) {
        const std::string where = "links[" + std::to_string(k) + "]";
        const json& l = extra[k];
        if (!l.is_array() || l.size() != 4) {
            r.Fail(where, "a link is [i1, j1, i2, j2]");
        }
        const std::uint8_t i1 = r.Coordinate(l[0], where);
        const std::uint8_t j1 = r.Coordinate(l[1], where);
        const std::uint8_t i2 = r.Coordinate(l[2], where);
        const std::uint8_t j2 = r.Coordinate(l[3], where);
        // Exists is false beyond the grid too, so this also stops coordinates that fit a byte but
        // exceed a smaller level.
        if (!grid.Exists(i1, j1) || !grid.Exists(i2, j2)) {
            r.Fail(where, "both ends must be cells");
        }
        link(i1, j1, i2, j2);
    }
}

void RequireCell(const Reader& r, const Grid& grid, int i, int j, const std::string& where) {
    if (!grid.Exists(i, j)) {
        r.Fail(where, "(" + std::to_string(i) + ", " + std::to_string(j) + ") is not a cell");
    }
}

void AddSpawners(const Reader& r, const json& level, const Grid& grid, LevelFile& file) {
    const json& spawners = r.Array(level, "spawners", "level");
    for (std::size_t k = 0; k < spawners.size(); ++k) {
        const std::string where = "spawners[" + std::to_string(k) + "]";
        const json& s = spawners[k];
        LevelFile::Spawner spawner;
        // The quest object id and the team have no fallback here, so a spawner without either one
        // fails.
        spawner.questObjectId = r.Int(s, "quest_object_id", where);
        spawner.team = r.Int(s, "team", where);
        spawner.unitsQuestObjectId = r.Int(s, "units_quest_object_id", where, 0);
        spawner.spawnUnitsCount = r.Int(s, "spawn_units_count", where, 1);
        spawner.spawnOnStart = r.Bool(s, "spawn_on_start", where, false);
        spawner.isPlayerSpawn = r.Bool(s, "player_spawn", where, false);
        spawner.aiBehavior = r.Behavior(s, where);
        const json& cells = r.Array(s, "cells", where);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string cellWhere = where + ".cells[" + std::to_string(c) + "]";
            // All three parts are required: unlike a unit's direction, that of a spawn cell has no
            // default.
            if (!cells[c].is_array() || cells[c].size() != 3) {
                r.Fail(cellWhere, "a spawn cell is [i, j, direction]");
            }
            LevelFile::SpawnCell cell{r.Coordinate(cells[c][0], cellWhere),
                                      r.Coordinate(cells[c][1], cellWhere),
                                      r.Direction(cells[c][2], cellWhere)};
            RequireCell(r, grid, cell.i, cell.j, cellWhere);
            spawner.cells.push_back(cell);
        }
        const json& units = r.Array(s, "units", where);
        for (std::size_t u = 0; u < units.size(); ++u) {
            const std::string unitWhere = where + ".units[" + std::to_string(u) + "]";
            // These three lists run in parallel, so each entry must push to all of them. Units
            // [{"unit": 7}, {"unit": 9, "level": 3, "weight": 2}] give units 7, 9, levels 0, 3 and
            // weights 1, 2.
            spawner.units.push_back(r.Int(units[u], "unit", unitWhere));
            spawner.unitsLevel.push_back(r.Int(units[u], "level", unitWhere, 0));
            spawner.unitsWeight.push_back(r.Int(units[u], "weight", unitWhere, 1));
        }
        // Array turns a missing "cells" or "units" into an empty list, so this catches absent keys
        // as well as empty ones.
        if (spawner.cells.empty() || spawner.units.empty()) {
            r.Fail(where, "a spawner needs cells and units");
        }
        file.spawners.push_back(std::move(spawner));
    }
}

void AddUnits(const Reader& r, const json& level, const Grid& grid, LevelFile& file) {
    const json& units = r.Array(level, "units", "level");
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::string where = "units[" + std::to_string(k) + "]";
        const json& u = units[k];
        const json& cell = r.Array(u, "cell", where);
        // An absent "cell" arrives as an empty array and gets the same message as one of the wrong
        // length. The check must precede the reads of cell[0] and cell[1].
        if (cell.size() != 2) {
            r.Fail(where, "\"cell\" is [i, j]");
        }
        LevelFile::Unit unit;
        unit.questObjectId = r.Int(u, "quest_object_id", where, 0);
        unit.i = r.Coordinate(cell[0], where + ".cell");
        unit.j = r.Coordinate(cell[1], where + ".cell");
        RequireCell(r, grid, unit.i, unit.j, where);
        unit.team = r.Int(u, "team", where);
        // Direction has no fallback of its own, so the key is tested here and an absent one means
        // Up.
        unit.direction = u.contains("direction") ? r.Direction(u.at("direction"), where + ".direction")
                                                 : UnitDirection::Up;
        unit.unitDataId = r.Int(u, "unit", where);
        unit.creepGroup = r.Int(u, "creep_group", where, 0);
        unit.aiBehavior = r.Behavior(u, where);
        file.units.push_back(unit);
    }
}

void AddZones(const Reader& r, const json& level, const Grid& grid, LevelFile& file) {
    const json& zones = r.Array(level, "zones", "level");
    for (std::size_t k = 0; k < zones.size(); ++k) {
        const std::string where = "zones[" + std::to_string(k) + "]";
        const json& z = zones[k];
        LevelFile::Zone zone;
        zone.questObjectId = r.Int(z, "quest_object_id", where);
        zone.reactOnLastStep = r.Bool(z, "last_step", where, false);
        // "rect": [i0, j0, i1, j1] takes every cell in it; "cells": [[i, j], ...] adds single cells.
        if (z.contains("rect")) {
            const json& rect = r.Array(z, "rect", where);
            if (rect.size() != 4) {
                r.Fail(where, "\"rect\" is [i0, j0, i1, j1]");
            }
            // Kept as int, not bytes, because the loops below include their upper bound: a byte
            // counter could never pass 255 and would not stop.
            const int i0 = r.Coordinate(rect[0], where);
            const int j0 = r.Coordinate(rect[1], where);
            const int i1 = r.Coordinate(rect[2], where);
            const int j1 = r.Coordinate(rect[3], where);
            for (int i = i0; i <= i1; ++i) {
                for (int j = j0; j <= j1; ++j) {
                    // Holes and positions beyond the grid are left out quietly, so a rectangle may
                    // be drawn generously. [2, 1, 3, 2] covers (2, 1), (2, 2), (3, 1) and (3, 2).
                    // With i0 above i1 or j0 above j1 it adds nothing.
                    if (grid.Exists(i, j)) {
                        zone.cells.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)});
                    }
                }
            }
        }
        const json& cells = r.Array(z, "cells", where);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string cellWhere = where + ".cells[" + std::to_string(c) + "]";
            if (!cells[c].is_array() || cells[c].size() != 2) {
                r.Fail(cellWhere, "a zone cell is [i, j]");
            }
            LevelFile::ZoneCell cell{r.Coordinate(cells[c][0], cellWhere),
                                     r.Coordinate(cells[c][1], cellWhere)};
            // A cell listed by itself must exist, unlike one covered by a rectangle. Listed cells
            // are added to those of the rectangle, not used in its place.
            RequireCell(r, grid, cell.i, cell.j, cellWhere);
            zone.cells.push_back(cell);
        }
        // Checked after both sources, so a rectangle that covers only holes fails unless single
        // cells are listed too.
        if (zone.cells.empty()) {
            r.Fail(where, "a zone needs cells");
        }
        file.zones.push_back(std::move(zone));
    }
}

}  // namespace

LevelFile LevelFromJson(const json& level, const std::string& source) {
    const Reader r(source);
    if (!level.is_object()) {
        r.Fail("level", "not an object");
    }
    Grid grid;
    for (const json& row : r.Array(level, "cells", "level")) {
        if (!row.is_string()) {
            r.Fail("cells", "every row is a string");
        }
        grid.rows.push_back(row.get<std::string>());
        grid.numI = std::max(grid.numI, static_cast<int>(grid.rows.back().size()));
    }
    grid.numJ = static_cast<int>(grid.rows.size());
    // No rows at all, or only empty ones, leave numI at 0, so numJ needs no zero test. The upper
    // limit has to hold before the Add functions run, because they cast grid positions to bytes:
    // with 256 columns the last index is 255.
    if (grid.numI == 0 || grid.numI > LevelFile::MAX_GRID_SIZE || grid.numJ > LevelFile::MAX_GRID_SIZE) {
        r.Fail("cells", "the grid must have 1 to 256 rows and columns");
    }
    LevelFile file;
    file.cellNumI = grid.numI;
    file.cellNumJ = grid.numJ;
    AddCells(r, grid, file);
    AddLinks(r, level, grid, file);
    AddSpawners(r, level, grid, file);
    AddUnits(r, level, grid, file);
    AddZones(r, level, grid, file);
    try {
        file.Validate();
    } catch (const BrasskeepServer::LevelFileException& e) {
        r.Fail("level", e.what());
    }
    return file;
}

void ExportLevel(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir) {
    // Conversion and serialization happen in memory, so an error in the level is thrown before
    // WriteExportFile is reached.
    const LevelFile file = LevelFromJson(ReadJsonFile<LevelJsonError>(jsonFile), jsonFile.string());
    BrasskeepServer::BinaryWriter writer;
    file.Write(writer);
    WriteExportFile(jsonFile, outDir, writer.Bytes());
}

}  // namespace BrasskeepTools
