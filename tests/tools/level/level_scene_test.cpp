/*
 * Loads the packaged level scenes into an engine and compares the objects found there with the
 * binary level file of the same name. The two are separate outputs that must agree on cells,
 * spawners, units and camera bounds, because records and objects are matched by position. A second
 * test goes from a tile through the camera to a pixel and back by ray to the tile. The last one
 * works on JSON alone and checks how mission settings are carried over and refused.
 */
#include "tools/level/level_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/cells/cell_map.h"
#include "foundation/io/binary_reader.h"
#include "platform/core/data_paths.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene_format.h"
#include "presentation/level/level_scene_components.h"
#include "rules/level/level_file.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/scoped_data_dir.h"
#include "tools/level/level_json.h"

namespace BrasskeepTools {
namespace {

using BrasskeepClient::Cell;
using BrasskeepClient::CellMap;
using BrasskeepServer::LevelFile;

// Sorts by object name so that the k-th object can be set against the k-th record of the level
// file. Names compare as text, where "10" comes before "2", so numbered names need an equal number
// of digits once they pass 9.
template <class T>
std::vector<T*> ByName(const Platform::Engine& engine) {
    std::vector<T*> found = engine.FindObjectsOfType<T>();
    std::stable_sort(found.begin(), found.end(),
                     [](const T* a, const T* b) { return a->gameObject().name() < b->gameObject().name(); });
    return found;
}

// The level file lies in Export under the bare scene name. It is read completely before the byte
// buffer goes out of scope.
LevelFile PackagedLevel(const std::string& scene) {
    std::ifstream in(Platform::DefaultPackagedDirectory() / "Export" / scene, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    BrasskeepServer::BinaryReader reader(bytes);
    return LevelFile::Read(reader);
}

// Takes the level names from the source content, so a level that was not packaged still gets
// tested and fails.
std::vector<std::string> PackagedLevelNames() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(BRASSKEEP_SOURCE_DIR) / "data/levels")) {
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().stem().string());
        }
    }
    // The order of directory_iterator is unspecified; sorting makes front() pick the same level in
    // each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Content comes from the real packaged folder, while the data directory is the test's own scoped
// one.
Platform::EngineConfig Config(const BrasskeepTest::ScopedDataDir& dataDir) {
    Platform::EngineConfig config;
    config.packagedDir = Platform::DefaultPackagedDirectory();
    config.dataDir = dataDir.Path();
    return config;
}

class LevelScene : public ::testing::Test {
  protected:
    // Must be declared before the engine, whose initializer reads its path. Members are destroyed
    // in reverse order, so the directory also outlives the engine.
    BrasskeepTest::ScopedDataDir dataDir;
    Platform::Engine engine{Config(dataDir)};
    // The types are registered before a test body can load a scene that uses them.
    LevelScene() { BrasskeepClient::RegisterLevelSceneTypes(engine); }
};

TEST_F(LevelScene, EveryPackagedSceneLoadsAndAgreesWithItsLevelFile) {
    const std::vector<std::string> scenes = PackagedLevelNames();
    // An empty list would let the loop pass without checking a scene.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        const LevelFile file = PackagedLevel(scene);
        // Created before the load, so it catches errors from both loading and the first step.
        BrasskeepTest::CaptureLog log;
        engine.scenes().RegisterSceneFile(scene, std::string(LEVEL_SCENES_FOLDER) + "/" + scene + ".json");
        engine.scenes().LoadScene(scene);
        engine.Step(0.02f);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();

        // One engine serves the whole loop, so objects left over from the scene before would upset
        // the counts below.
        const CellMap* map = engine.FindObjectOfType<CellMap>();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->cellNumX, file.cellNumI);
        ASSERT_EQ(map->cellNumZ, file.cellNumJ);
        // A flat grid with j running fastest: with cellNumJ = 4, cell (2, 1) is at 2 * 4 + 1 = 9.
        // Squares the file does not list stay false.
        std::vector<bool> inFile(static_cast<std::size_t>(file.cellNumI * file.cellNumJ));
        for (const LevelFile::Cell& c : file.cells) {
            inFile[static_cast<std::size_t>(c.i * file.cellNumJ + c.j)] = true;
        }
        // Differences are summed over the board and reported once per scene instead of once per
        // tile.
        int mismatches = 0;
        for (int i = 0; i < file.cellNumI; ++i) {
            for (int j = 0; j < file.cellNumJ; ++j) {
                const Cell* cell = map->GetCell(i, j);
                // Counts a tile missing from the scene as well as one the file does not have.
                mismatches += (cell != nullptr) != inFile[static_cast<std::size_t>(i * file.cellNumJ + j)];
                if (cell != nullptr) {
                    mismatches += cell->i != i || cell->j != j;
                    // Linked to exactly the tiles that stand around it.
                    int around = 0;
                    for (int di = -1; di <= 1; ++di) {
                        for (int dj = -1; dj <= 1; ++dj) {
                            // Diagonals count and the tile itself does not, so an inner tile with
                            // no gaps around it has 8. At the border this asks for squares off the
                            // board, such as i = -1, which must not exist.
                            around += (di != 0 || dj != 0) && map->IsExist(i + di, j + dj);
                        }
                    }
                    mismatches += static_cast<int>(cell->neighbours.size()) != around;
                    for (const auto& n : cell->neighbours) {
                        // The right number of links could still lead to the wrong tiles, so each
                        // one must be at most one step away. IsDestroyed comes first, so a dead
                        // reference is not read.
                        mismatches += n.IsDestroyed() || std::abs(n->i - i) > 1 || std::abs(n->j - j) > 1;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(map->cellsCount(), static_cast<int>(file.cells.size()));

        const auto spawners = ByName<BrasskeepClient::Spawner>(engine);
        // The sizes must match before the loop may index both lists with k.
        ASSERT_EQ(spawners.size(), file.spawners.size());
        for (std::size_t k = 0; k < spawners.size(); ++k) {
            EXPECT_EQ(spawners[k]->questObjectId, file.spawners[k].questObjectId);
            EXPECT_EQ(spawners[k]->team, file.spawners[k].team);
            // A spawner has one child object for each of its cells in the file.
            EXPECT_EQ(spawners[k]->gameObject().childCount(), file.spawners[k].cells.size());
        }
        // The view at name position p binds the level's unit p + 1, the file's unit p.
        const auto views = ByName<BrasskeepClient::Unit>(engine);
        ASSERT_EQ(views.size(), file.units.size());
        for (std::size_t k = 0; k < views.size(); ++k) {
            const LevelFile::Unit& u = file.units[k];
            EXPECT_EQ(views[k]->questObjectId, u.questObjectId);
            EXPECT_EQ(views[k]->team, u.team);
            EXPECT_EQ(views[k]->GetComponent<BrasskeepClient::UnitParams>()->dataId, u.unitDataId);
            // Both sides are pointers into the same map, so the view must stand on the very tile
            // the file names.
            EXPECT_EQ(map->FindCell(views[k]->transform().position()), map->GetCell(u.i, u.j));
        }
        EXPECT_NE(engine.FindObjectOfType<BrasskeepClient::MissionParams>(), nullptr);
        const auto* rig = engine.FindObjectOfType<BrasskeepClient::CameraMovement>();
        ASSERT_NE(rig, nullptr);
        // The rig's bounds hold the whole board and nothing far off it.
        EXPECT_TRUE(rig->IsInsideBox(rig->transform().position()));
        EXPECT_FALSE(rig->IsInsideBox({-10.0f, 0.0f, -10.0f}));
        int cellsOutside = 0;
        for (const LevelFile::Cell& c : file.cells) {
            cellsOutside += !rig->IsInsideBox(map->GetCell(c.i, c.j)->transform().position());
        }
        EXPECT_EQ(cellsOutside, 0);
        EXPECT_TRUE(rig->IsInsideZoomRange());
        EXPECT_NE(Platform::Camera::main(engine), nullptr);
    }
}

TEST_F(LevelScene, TapOnATilePicksItsCellThroughTheMainCamera) {
    const std::string scene = PackagedLevelNames().front();
    const LevelFile file = PackagedLevel(scene);
    engine.scenes().RegisterSceneFile(scene, std::string(LEVEL_SCENES_FOLDER) + "/" + scene + ".json");
    engine.scenes().LoadScene(scene);
    const CellMap& map = *engine.FindObjectOfType<CellMap>();
    // Picked from the file's own list, so it is a tile that exists and not a gap.
    const LevelFile::Cell& target = file.cells[file.cells.size() / 2];
    const Platform::Camera& camera = *Platform::Camera::main(engine);
    // Tiles are one unit wide with their corner at (i, j), so half a unit is added to aim at the
    // middle: tile (3, 2) gives (3.5, 0, 2.5).
    const Platform::Vector3 pixel = camera.WorldToScreenPoint(
        {static_cast<float>(target.i) + 0.5f, 0.0f, static_cast<float>(target.j) + 0.5f});
    // The mask limits the ray to the Cell layer, so colliders on other layers cannot take the hit.
    const auto hit =
        Platform::Physics::Raycast(engine, camera.ScreenPointToRay(pixel), Platform::Physics::INFINITE,
                                   engine.layers().GetMask({"Cell"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().GetComponent<Cell>(), map.GetCell(target.i, target.j));
}

TEST(LevelSceneJson, MissionSettingsReachTheDriverAndBadOnesNameTheLevel) {
    nlohmann::json level =
        nlohmann::json::parse(R"({"cells": [".."], "mission": {"scene_id": 4, "test_mate_1": 7}})");
    const nlohmann::ordered_json scene = LevelSceneFromJson(level, "tiny");
    const nlohmann::ordered_json& params = scene["objects"][0]["components"][0];
    EXPECT_EQ(params["type"], "MissionParams");
    EXPECT_EQ(params["sceneIdReadOnly"], 4);
    EXPECT_EQ(params["testMate1"], 7);
    // An optional setting that the level leaves out is omitted from the component, not written as
    // a zero.
    EXPECT_FALSE(params.contains("testMate2"));
    // The same level is damaged twice: first one setting has the wrong type, then the whole
    // mission is no object. The error path gets shorter accordingly.
    level["mission"]["scene_id"] = "four";
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { LevelSceneFromJson(level, "tiny"); }),
              "tiny: mission.scene_id: not a 32-bit integer");
    level["mission"] = 3;
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { LevelSceneFromJson(level, "tiny"); }),
              "tiny: mission: not an object");
}

}  // namespace
}  // namespace BrasskeepTools
