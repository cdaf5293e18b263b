#pragma once
// The saved game: one battle in progress as one stream, the level block (units and quest state
// inside) followed by the driver's own state. Design note.
//
// - Layout: a version byte, the level block (LevelData::Save), the header (SavedGameData, what
//   the client's replica reads too), then what only the driver reads (DriverState). One
//   Transfer per part; only the current version is written, versions 1 to 5 are read.
// - Reading stages the whole stream before anything is taken: the level block is read and
//   checked aside, then the header and the driver's part, every id they name is checked
//   against the staged units, and each collected reward is listed once. A damaged saved game throws
//   SavedGameException (or the reader's EndOfStreamException) and leaves the level and the driver as they
//   were.
// - Storage: the persistent file "<scene name>_saved_game", replaced only when a whole new saved
//   game has reached the disk (AtomicFileOutput), so a crash during a save leaves the old one.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/streams.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/record_io.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepServer {

class ServerGameLogic;

namespace SavedGame {

inline constexpr std::string_view FILE_SUFFIX = "_saved_game";
// The oldest version whose level block and unit records can still be read.
inline constexpr std::uint8_t OLDEST_VERSION = 1;

// What the replica reads after the level block.
struct SavedGameData {
    std::int32_t currentUnitId = 0;  // 0: no current unit
    bool canUnitTurn = false;        // absent before version 4
    std::int32_t diedHeroId = 0;     // 0: none
    bool isHeroRevived = false;
    bool isGameEnded = false;
    std::int32_t winnerTeam = -1;  // -1: no team won
    bool needGenerateGameEndedEvent = false;
};

// What only the driver reads, after the header.
struct DriverState {
    bool isStarted = false;
    std::vector<std::int32_t> collectedRewards;
};

inline constexpr Field REWARDS = {.label = "collected reward"};

template <class IO>
void Transfer(IO& io, IoRecord<IO, SavedGameData>& header) {
    io.Value(header.currentUnitId);
    if (io.Since(4)) {
        io.Value(header.canUnitTurn);
    }
    io.Value(header.diedHeroId);
    io.Value(header.isHeroRevived);
    io.Value(header.isGameEnded);
    io.Value(header.winnerTeam);
    io.Value(header.needGenerateGameEndedEvent);
}

template <class IO>
void Transfer(IO& io, IoRecord<IO, DriverState>& state) {
    io.Value(state.isStarted);
    io.List(state.collectedRewards, REWARDS, sizeof(std::int32_t),
            [](auto& idIo, auto& id) { idIo.Value(id); });
}

std::string FileName(std::string_view sceneName);

// The driver's saved game as bytes.
std::vector<std::uint8_t> CreateSaveGame(ServerGameLogic& serverLogic);
// Reads the version, the level block into `level` (which has read its level file as a saved
// game) and the header; the driver's part that follows stays unread.
SavedGameData LoadSavedGame(BinaryReader& reader, LevelData& level);

// An output whose bytes become the whole file only at Commit; dropped before it, the old file
// stays as it was.
class CommittingOutput : public OutputStream {
  public:
    virtual void Commit() = 0;
};
// Over Utils::PersistentFileOutput.
std::unique_ptr<CommittingOutput> OpenPersistentOutput(std::string_view fileName);

// Writes the driver's saved game to `output` and commits it; a failure on the way propagates and
// commits nothing.
void WriteSavedGame(ServerGameLogic& serverLogic, CommittingOutput& output);
// The scene's saved game replaced by the driver's.
void SaveToFile(ServerGameLogic& serverLogic, std::string_view sceneName);
// The scene's saved game, or nothing when there is none.
std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view sceneName);
void DeleteFile(std::string_view sceneName);

}  // namespace SavedGame
}  // namespace BrasskeepServer
