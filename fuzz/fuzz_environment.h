#pragma once
// What the entry points share within one process: a scratch directory of its own (removed at
// exit) that holds the persistent directory, log lines dropped, and the packaged tables.

#include <filesystem>

namespace BrasskeepFuzz {

// Prepares the process on first use; the persistent directory is ScratchDirectory() / "data".
const std::filesystem::path& ScratchDirectory();

// Every packaged table loaded with nothing downloaded, the first time through the loader (with a
// settings store and text table of the scratch directory).
void UsePackagedTables();
// Deletes every downloaded file and loads the packaged copies of those tables again (and the
// translations, when a language or the languages table was among them).
void RestorePackagedTables();

}  // namespace BrasskeepFuzz
