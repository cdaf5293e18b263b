#pragma once
// Our readable levels (data/levels/<scene name>.json) as level files. The JSON draws the grid as
// rows of characters, the first row the highest j and i growing to the right:
//
//   '.' a cell          'L' low cover      'H' high cover      '#' full cover
//   'X' blocked (busy)  'J' a low fence a jump passes over (low cover, jump-over)
//   '-' or ' ' no cell
//
// Links: every two cells side by side, then (unless "diagonals" is false) every two diagonal cells
// whose square of four cells all exist, in the order i, then j; "links" adds [i1, j1, i2, j2]
// pairs after them. Spawners, pre-placed units and trigger zones follow the level file's records
// (see rules/level/level_file.h) with names for directions and behaviours. Every unit, spawn cell
// and zone cell must be on a cell; a bad file throws LevelJsonError naming it and the entry.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "rules/level/level_file.h"

namespace BrasskeepTools {

class LevelJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `source` names the level in errors.
BrasskeepServer::LevelFile LevelFromJson(const nlohmann::json& level, const std::string& source);

// data/levels/<scene>.json -> <outDir>/<scene>, replaced atomically.
void ExportLevel(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir);

}  // namespace BrasskeepTools
