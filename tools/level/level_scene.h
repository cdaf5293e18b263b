#pragma once
// The level scene of a readable level (data/levels/<scene>.json): the same level source as its
// level file, read by the same reader, written in the engine's scene format as
// <packaged>/Scenes/<scene>.json. Its roots, in the order they wake:
//   "GameLogic"  the battle driver's object with MissionParams (the level's optional "mission")
//   "CameraRig"  CameraMovement over the grid's middle, the main camera its child
//   "CameraBounds" CameraLevelBounds with one box child: the grid and a cell's margin
//   "Cells"      one child "Cell_<i>_<j>" per floor tile (layer "Cell"): a Cell linked to its
//                neighbours by the cell generator, and a collider for picking
//   "CellMap"    the grid's size, built from the cells when it wakes
//   "Spawners"   "Spawner_<n>" in the level file's spawner order, one child per spawn cell
//   "Units"      "Unit_<n>" for the level's placed unit n (from 1), so their name order is the
//                level file's unit order (layer "Units")
// Tile (i, j) is centred at (i + 0.5, 0, j + 0.5) with cells of size 1.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace BrasskeepTools {

inline constexpr const char* LEVEL_SCENES_FOLDER = "Scenes";

// Throws LevelJsonError as LevelFromJson does.
nlohmann::ordered_json LevelSceneFromJson(const nlohmann::json& level, const std::string& source);

// data/levels/<scene>.json -> <outDir>/<scene>.json, replaced atomically.
void ExportLevelScene(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir);

}  // namespace BrasskeepTools
