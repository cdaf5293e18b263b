#pragma once
// What the entry points share within one process: a scratch directory of its own (removed at
// exit) that holds the persistent directory, log lines dropped, and the packaged tables.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "foundation/io/binary_writer.h"

namespace BrasskeepServer {
class AccountData;
class LevelData;
class RandomGenerator;
class ServerGameLogic;
}  // namespace BrasskeepServer

namespace BrasskeepFuzz {

// Prepares the process on first use; the persistent directory is ScratchDirectory() / "data".
const std::filesystem::path& ScratchDirectory();

// Every packaged table loaded with nothing downloaded, the first time through the loader (with a
// settings store and text table of the scratch directory).
void UsePackagedTables();
// Deletes every downloaded file and loads the packaged copies of those tables again (and the
// translations, when a language or the languages table was among them).
void RestorePackagedTables();

// The packaged level file of the scene the level targets play on, and its quest script; read once.
inline constexpr const char* PACKAGED_SCENE = "foundry_gate";
std::span<const std::uint8_t> PackagedLevelBytes();
std::span<const std::uint8_t> PackagedQuestBytes();
// A fresh level built from the packaged level file (isSavedGame as for LevelData::Init), with a
// quest manager of its own that holds nothing yet.
std::unique_ptr<BrasskeepServer::LevelData> PackagedLevel(bool isSavedGame);

// The packaged tutorial mission (mission 1, on PACKAGED_SCENE) with the real quest script: the
// phone's user (the packaged fake account, shared by every battle) and the computer, registration
// ended. The driver is the caller's; the quest script factory stays installed.
inline constexpr std::int32_t TUTORIAL_MISSION = 1;
std::unique_ptr<BrasskeepServer::ServerGameLogic> TutorialBattle();

// The battle goes on for a few turns: it starts (when it had not), and in each turn the current
// unit tries each of its slots, to use and to move, on its own cell and on the first unit of
// another team, then ends its turn. The rules refuse what does not fit and carry out the rest.
void PlayOn(BrasskeepServer::ServerGameLogic& driver);

// GameUtils draws from a generator of one fixed seed while this lives (the same numbers for the
// same input whatever ran before it), then from the one it replaced.
class ScopedFixedRandom {
  public:
    ScopedFixedRandom();
    ~ScopedFixedRandom();
    ScopedFixedRandom(const ScopedFixedRandom&) = delete;
    ScopedFixedRandom& operator=(const ScopedFixedRandom&) = delete;

  private:
    std::unique_ptr<BrasskeepServer::RandomGenerator> previous_;
};

// What the object's Save writes.
template <class T>
std::vector<std::uint8_t> SavedBytes(const T& object) {
    BrasskeepServer::BinaryWriter writer;
    object.Save(writer);
    return writer.Take();
}

}  // namespace BrasskeepFuzz
