/*
 * Turns a readable level into the JSON scene the engine loads. The level is first parsed into a
 * LevelFile, from which the camera, cell, spawner and unit builders make the root objects; the
 * mission part is read from the raw JSON instead. Cells point at each other by name, so one helper
 * forms the name for both sides. The builders share no state, but the order of the roots matters,
 * as the cell map gets its component by its place in the list. The scene text is complete before
 * the output folder is touched.
 */
#include "tools/level/level_scene.h"

#include <cstdio>
#include <vector>

#include "battle/cells/cell_generator.h"
#include "foundation/files/file_streams.h"
#include "tools/common/json_file.h"
#include "tools/level/level_json.h"

namespace BrasskeepTools {

using BrasskeepServer::LevelFile;
using nlohmann::ordered_json;

namespace {

// Edge of a square cell. Positions, the neighbour search, the tile colliders and the cell map use
// it, so they stay in step.
constexpr float kCellSize = 1.0f;

// Pads to three digits, so text order equals number order up to 999: 7 ends in "_007", 1234 in
// "_1234".
std::string Numbered(const char* prefix, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s_%03d", prefix, n);
    return text;
}

std::string CellName(int i, int j) {
    char text[32];
    std::snprintf(text, sizeof text, "Cell_%03d_%03d", i, j);
    return text;
}

// i runs along x and j along z: cell (3, 2) has its centre at (3.5, 0, 2.5).
ordered_json Centre(int i, int j) {
    return ordered_json::array(
        {(static_cast<float>(i) + 0.5f) * kCellSize, 0.0f, (static_cast<float>(j) + 0.5f) * kCellSize});
}

ordered_json Object(const std::string& name) {
    ordered_json o;
    o["name"] = name;
    return o;
}

ordered_json Group(const std::string& name, ordered_json children) {
    ordered_json root = Object(name);
    root["children"] = std::move(children);
    return root;
}

// One index k serves for a cell, its centre and its neighbour list, so the centres must be filled
// in the order of file.cells with none skipped.
ordered_json Cells(const LevelFile& file) {
    std::vector<Platform::Vector3> centres;
    for (const LevelFile::Cell& c : file.cells) {
        centres.push_back({(static_cast<float>(c.i) + 0.5f) * kCellSize, 0.0f,
                           (static_cast<float>(c.j) + 0.5f) * kCellSize});
    }
    const std::vector<std::vector<int>> neighbours =
        BrasskeepClient::CellGenerator::FindNeighbours(centres, kCellSize);
    ordered_json children = ordered_json::array();
    for (std::size_t k = 0; k < file.cells.size(); ++k) {
        const LevelFile::Cell& c = file.cells[k];
        ordered_json cell = Object(CellName(c.i, c.j));
        cell["layer"] = "Cell";
        cell["transform"] = {{"position", Centre(c.i, c.j)}};
        ordered_json refs = ordered_json::array();
        // The other cell's object may not be built yet; its name follows from (i, j) alone.
        for (const int n : neighbours[k]) {
            const LevelFile::Cell& other = file.cells[static_cast<std::size_t>(n)];
            refs.push_back({{"ref", CellName(other.i, other.j)}});
        }
        // 0.1 is a double literal; JSON numbers are kept as doubles, so 0.1f would be printed as
        // 0.10000000149011612.
        cell["components"] = ordered_json::array(
            {{{"type", "Cell"}, {"size", kCellSize}, {"neighbours", refs}},
             {{"type", "BoxCollider"}, {"size", ordered_json::array({kCellSize, 0.1, kCellSize})}}});
        children.push_back(std::move(cell));
    }
    return Group("Cells", std::move(children));
}

ordered_json Spawners(const LevelFile& file) {
    ordered_json children = ordered_json::array();
    for (std::size_t k = 0; k < file.spawners.size(); ++k) {
        const LevelFile::Spawner& s = file.spawners[k];
        ordered_json spawner = Object(Numbered("Spawner", static_cast<int>(k)));
        ordered_json directions = ordered_json::array();
        ordered_json cells = ordered_json::array();
        // Directions and child markers are filled in the same pass, so entry c of
        // spawnCellDirections belongs to child c. The marker holds a position but no direction, so
        // both lists must keep the same length and order.
        for (std::size_t c = 0; c < s.cells.size(); ++c) {
            directions.push_back(static_cast<int>(s.cells[c].direction));
            ordered_json marker = Object(Numbered("SpawnCell", static_cast<int>(c)));
            marker["transform"] = {{"position", Centre(s.cells[c].i, s.cells[c].j)}};
            cells.push_back(std::move(marker));
        }
        spawner["components"] = ordered_json::array({{{"type", "Spawner"},
                                                      {"questObjectId", s.questObjectId},
                                                      {"unitsQuestObjectId", s.unitsQuestObjectId},
                                                      {"spawnUnitsCount", s.spawnUnitsCount},
                                                      {"team", s.team},
                                                      {"spawnOnStart", s.spawnOnStart},
                                                      {"spawnPlayer", s.isPlayerSpawn},
                                                      {"aiBehavior", static_cast<int>(s.aiBehavior)},
                                                      {"spawnCellDirections", directions},
                                                      {"spawnUnitDataIds", s.units},
                                                      {"spawnUnitLevels", s.unitsLevel},
                                                      {"spawnUnitWeights", s.unitsWeight}}});
        spawner["children"] = std::move(cells);
        children.push_back(std::move(spawner));
    }
    return Group("Spawners", std::move(children));
}

ordered_json Units(const LevelFile& file) {
    ordered_json children = ordered_json::array();
    for (std::size_t k = 0; k < file.units.size(); ++k) {
        const LevelFile::Unit& u = file.units[k];
        // The loop counts from 0 but the names from 1, so file.units[0] becomes "Unit_001".
        ordered_json unit = Object(Numbered("Unit", static_cast<int>(k) + 1));
        unit["layer"] = "Units";
        // Degrees about the vertical axis, indexed by the direction's number: 2 gives 90. The mask
        // keeps the index inside the four entries, so 5 would read entry 1. Reordering the
        // direction enum means reordering this table.
        static const int kHeading[] = {0, 180, 90, 270};  // Up, Down, Right, Left
        unit["transform"] = {
            {"position", Centre(u.i, u.j)},
            {"rotation", ordered_json::array({0, kHeading[static_cast<int>(u.direction) & 3], 0})}};
        // Centre 1 and height 2 stand the capsule on the floor, and radius 0.4 makes it 0.8 wide,
        // narrower than a cell.
        unit["components"] =
            ordered_json::array({{{"type", "Unit"}, {"questObjectId", u.questObjectId}, {"team", u.team}},
                                 {{"type", "UnitParams"},
                                  {"dataId", u.unitDataId},
                                  {"creepGroup", u.creepGroup},
                                  {"aiBehavior", static_cast<int>(u.aiBehavior)}},
                                 {{"type", "CapsuleCollider"},
                                  {"center", ordered_json::array({0.0f, 1.0f, 0.0f})},
                                  {"radius", 0.4},
                                  {"height", 2.0f}}});
        children.push_back(std::move(unit));
    }
    return Group("Units", std::move(children));
}

// The component is written even without a "mission", then holding its type alone. A field the
// mission leaves out is left out here too, not set to zero.
ordered_json Driver(const nlohmann::json& level, const std::string& source) {
    ordered_json params = {{"type", "MissionParams"}};
    static const std::pair<const char*, const char*> kFields[] = {
        {"scene_id", "sceneIdReadOnly"},        {"min_creeps_level", "minCreepsLevel"},
        {"max_creeps_level", "maxCreepsLevel"}, {"forced_mate_id", "forcedMateId"},
        {"test_mate_1", "testMate1"},           {"test_mate_2", "testMate2"},
        {"test_hero_armor", "testHeroArmor"}};
    if (level.contains("mission")) {
        const nlohmann::json& mission = level.at("mission");
        // contains() is false on anything but an object, so without this test a mission given as a
        // list would pass as an empty one.
        if (!mission.is_object()) {
            throw LevelJsonError(source + ": mission: not an object");
        }
        for (const auto& [key, field] : kFields) {
            if (!mission.contains(key)) {
                continue;
            }
            const nlohmann::json& v = mission.at(key);
            // The integer test must come first: get would throw the library's own error on a text
            // and cut 2.5 to 2. Comparing in 64 bits lets 3000000000 be seen as too large instead
            // of wrapping.
            if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
                v.get<std::int64_t>() > INT32_MAX) {
                throw LevelJsonError(source + ": mission." + key + ": not a 32-bit integer");
            }
            params[field] = v.get<std::int64_t>();
        }
    }
    ordered_json driver = Object("GameLogic");
    driver["components"] = ordered_json::array({params});
    return driver;
}

ordered_json CameraRig(const LevelFile& file) {
    ordered_json rig = Object("CameraRig");
    // Half the grid's size is its middle: a grid of 10 by 6 puts the rig at (5, 0, 3).
    rig["transform"] = {
        {"position", ordered_json::array({static_cast<float>(file.cellNumI) * kCellSize / 2, 0.0f,
                                          static_cast<float>(file.cellNumJ) * kCellSize / 2})}};
    rig["components"] = ordered_json::array({{{"type", "CameraMovement"},
                                              {"allowZoom", true},
                                              {"allowRotation", true},
                                              {"maxZoom", 8},
                                              {"defaultZoom", 16.48},
                                              {"minZoom", 20.75}}});
    ordered_json camera = Object("Main Camera");
    camera["tag"] = "MainCamera";
    camera["transform"] = {{"position", ordered_json::array({0, 12, -12})},
                           {"rotation", ordered_json::array({45, 0, 0})}};
    camera["components"] = ordered_json::array({{{"type", "Camera"}, {"fieldOfView", 40}}});
    rig["children"] = ordered_json::array({camera});
    return rig;
}

// One box over the grid and a cell's margin around it: the camera's root stays above the board.
ordered_json CameraBounds(const LevelFile& file) {
    const float width = static_cast<float>(file.cellNumI) * kCellSize;
    const float depth = static_cast<float>(file.cellNumJ) * kCellSize;
    ordered_json box = Object("Box");
    box["layer"] = "Ignore Raycast";  // no picking ray stops on it
    box["transform"] = {{"position", ordered_json::array({width / 2, 0.0f, depth / 2})}};
    // The margin counts on both sides, hence twice the cell size: a grid of 10 by 6 gives a box of
    // 12 by 8, reaching from -1 to 11 and from -1 to 7. The height of 2 around 0 keeps a root on
    // the floor inside.
    box["components"] = ordered_json::array(
        {{{"type", "BoxCollider"},
          {"isTrigger", true},
          {"size", ordered_json::array({width + 2 * kCellSize, 2.0f, depth + 2 * kCellSize})}}});
    ordered_json bounds = Object("CameraBounds");
    bounds["components"] = ordered_json::array({{{"type", "CameraLevelBounds"}}});
    bounds["children"] = ordered_json::array({box});
    return bounds;
}

}  // namespace

ordered_json LevelSceneFromJson(const nlohmann::json& level, const std::string& source) {
    const LevelFile file = LevelFromJson(level, source);
    ordered_json scene;
    scene["objects"] = ordered_json::array({Driver(level, source), CameraRig(file), CameraBounds(file),
                                            Cells(file), Object("CellMap"), Spawners(file), Units(file)});
    // Index 4 is the bare CellMap object in the list above. Putting another root before it without
    // changing this number would give the component to the wrong object.
    scene["objects"][4]["components"] = ordered_json::array({{{"type", "CellMap"},
                                                              {"cellSize", kCellSize},
                                                              {"cellNumX", file.cellNumI},
                                                              {"cellNumZ", file.cellNumJ}}});
    return scene;
}

void ExportLevelScene(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir) {
    // A level that fails to read or parse throws here, so a scene exported earlier stays as it
    // was.
    const std::string text =
        LevelSceneFromJson(ReadJsonFile<LevelJsonError>(jsonFile), jsonFile.string()).dump() + "\n";
    std::filesystem::create_directories(outDir);
    BrasskeepServer::AtomicFileOutput out(outDir / (jsonFile.stem().string() + ".json"), 0644);
    out.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    out.Commit();
}

}  // namespace BrasskeepTools
