#pragma once
// Where the game's files live when nobody has said otherwise. The engine, the settings store and the
// game's file helpers all start from these, so they can never name two different places.

#include <filesystem>

namespace Platform {

// Persistent data: BRASSKEEP_DATA_DIR, else $XDG_DATA_HOME/brasskeep, else ~/.local/share/brasskeep.
std::filesystem::path DefaultDataDirectory();

// Packaged resources: BRASSKEEP_PACKAGED_DIR, else a "packaged" folder next to the running
// executable, else the build tree's packaged folder when it exists, else the folder next to the
// executable anyway (which then holds nothing).
std::filesystem::path DefaultPackagedDirectory();

}  // namespace Platform
