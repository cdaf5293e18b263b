// The saved game: writing it, reading it whole before anything is taken, and its file.

#include "server/saved_game.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/files/local_files.h"
#include "foundation/io/binary_writer.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

namespace {

// Written in pieces of this size, as a file copy would.
constexpr std::size_t WRITE_CHUNK = 4096;

// The whole stream read and checked; nothing taken yet.
struct Staged {
    SavedGame::SavedGameData header;
    SavedGame::DriverState driver;
    // Also carries the team of each saved unit by id, used for the checks, and the take call that
    // hands the block to the level.
    LevelData::SavedBlock level;
};

// An id of 0 means no unit and passes. Other ids are looked up among the staged units, because the
// level does not hold the saved units yet.
void CheckUnitId(const LevelData::SavedBlock& level, std::int32_t id, const char* what) {
    if (id != 0 && !level.unitTeams.contains(id)) {
        SavedGame::Damaged(std::string(what) + " " + std::to_string(id) + " is no saved unit");
    }
}

// Shared by both ways of loading; only the driver's own load asks for the driver state. Whatever
// fails in here throws before the caller has taken anything.
Staged ReadStaged(BinaryReader& reader, LevelData& level, bool withDriverState) {
    const std::uint8_t version = reader.ReadByte();
    // Checked before anything else is read, since the version decides the layout of all that
    // follows.
    if (version < SavedGame::OLDEST_VERSION || version > LevelData::SAVE_VERSION) {
        SavedGame::Damaged("unknown version " + std::to_string(version));
    }
    Staged staged;
    // The level block comes first in the stream, and its units are needed to check the ids in the
    // header.
    staged.level = level.ReadSaved(reader, version);
    RecordReader io(reader, version, {.fail = SavedGame::Damaged});
    Transfer(io, staged.header);
    CheckUnitId(staged.level, staged.header.currentUnitId, "current unit");
    CheckUnitId(staged.level, staged.header.diedHeroId, "died hero");
    if (staged.header.winnerTeam < -1) {
        SavedGame::Damaged("winner team " + std::to_string(staged.header.winnerTeam) + " is below -1");
    }
    if (withDriverState) {
        Transfer(io, staged.driver);
        // Each reward is collected once; a repeated id would pay that reward again at the end.
        const std::vector<std::int32_t>& rewards = staged.driver.collectedRewards;
        for (auto it = rewards.begin(); it != rewards.end(); ++it) {
            // Searches only the ids before this one; reaching the current position means no
            // earlier match. For 4, 9, 4 the third search stops at the first entry and the save is
            // refused.
            if (std::find(rewards.begin(), it, *it) != it) {
                SavedGame::Damaged("collected reward " + std::to_string(*it) + " is listed twice");
            }
        }
    }
    return staged;
}

// A unit the level no longer lists is saved as none.
std::int32_t IdIfListed(const LevelData& level, const ServerUnit* unit) {
    // Compares pointers first and reads the id only after a match, so a pointer to a unit already
    // removed is not followed.
    return unit != nullptr && std::ranges::find(level.GetUnits(), unit) != level.GetUnits().end() ? unit->id
                                                                                                  : 0;
}

// Owns the file output from construction on; destroyed without Commit, it leaves the previous file
// in place.
class PersistentOutput final : public SavedGame::CommittingOutput {
  public:
    explicit PersistentOutput(std::string_view fileName)
        : output_(Utils::OpenPersistentFileOutput(fileName)) {}
    void Write(std::span<const std::uint8_t> bytes) override { output_->Write(bytes); }
    void Commit() override { output_->Commit(); }

  private:
    std::unique_ptr<Utils::PersistentFileOutput> output_;
};

}  // namespace

void ServerGameLogic::Save(BinaryWriter& writer) {
    const LevelData& level = RequireLevel("Save");
    // The driver's pointer is dropped as well, not just saved as 0, so the running battle and a
    // loaded one agree that there is no current unit.
    if (IdIfListed(level, _currentUnit) == 0) {
        _currentUnit = nullptr;
    }
    SavedGame::SavedGameData header;
    header.currentUnitId = IdIfListed(level, _currentUnit);
    header.canUnitTurn = canUnitTurn;
    header.diedHeroId = IdIfListed(level, _diedHero);
    header.isHeroRevived = _isHeroRevived;
    header.isGameEnded = _isGameEnded;
    header.winnerTeam = _winnerTeam;
    header.needGenerateGameEndedEvent = _needGenerateGameEndedEvent;
    SavedGame::DriverState state;
    state.isStarted = _isStarted;
    state.collectedRewards = _collectedRewards;

    // Version, level, header and driver state must be written in the order ReadStaged reads them.
    writer.WriteByte(SAVE_VERSION);
    level.Save(writer);
    RecordWriter io(writer, SAVE_VERSION);
    SavedGame::Transfer(io, header);
    SavedGame::Transfer(io, state);
}

void ServerGameLogic::LoadSavedGame(BinaryReader& reader) {
    LevelData& level = RequireLevel("LoadSavedGame");
    Staged staged = ReadStaged(reader, level, true);
    const SavedGame::SavedGameData& header = staged.header;
    if (header.currentUnitId != 0) {
        // The lookup cannot fail, as ReadStaged has already checked that a current unit other than
        // 0 is among the saved units.
        const std::int32_t team = staged.level.unitTeams.at(header.currentUnitId);
        // The turn resumes with this team's user, so a save whose team is not registered in this
        // battle is refused while nothing has changed.
        if (FindUser(team) == nullptr) {
            SavedGame::Damaged("current unit " + std::to_string(header.currentUnitId) + " is of team " +
                               std::to_string(team) + ", which has no user");
        }
    }
    // Only this load can ask for the end of the stream; the other one leaves the driver's part
    // unread.
    if (!reader.AtEnd()) {
        SavedGame::Damaged(std::to_string(reader.Remaining()) + " bytes follow its end");
    }

    // The checks of the stream end here and the battle starts to change. The units can be found by
    // id only after this call, so the lookups below must follow it.
    staged.level.take(header.diedHeroId);
    _currentUnit = header.currentUnitId != 0 ? level.FindUnit(header.currentUnitId) : nullptr;
    // The turn goes on in the current unit's team, not in the first team.
    if (_currentUnit != nullptr) {
        _currentTeam = _currentUnit->team;
        _currentUser = FindUser(_currentTeam);
    }
    canUnitTurn = header.canUnitTurn;
    _diedHero = header.diedHeroId != 0 ? level.FindUnit(header.diedHeroId) : nullptr;
    _isHeroRevived = header.isHeroRevived;
    _isGameEnded = header.isGameEnded;
    _winnerTeam = header.winnerTeam;
    _needGenerateGameEndedEvent = header.needGenerateGameEndedEvent;
    _isStarted = staged.driver.isStarted;
    _collectedRewards.insert(_collectedRewards.end(), staged.driver.collectedRewards.begin(),
                             staged.driver.collectedRewards.end());
}

namespace SavedGame {

// Saving, reading and deleting all get their name here and so meet the same file: scene "harbour"
// gives "harbour_saved_game".
std::string FileName(std::string_view sceneName) {
    return std::string(sceneName) + std::string(FILE_SUFFIX);
}

std::vector<std::uint8_t> CreateSaveGame(ServerGameLogic& serverLogic) {
    BinaryWriter writer;
    serverLogic.Save(writer);
    return writer.Take();
}

SavedGameData LoadSavedGame(BinaryReader& reader, LevelData& level) {
    Staged staged = ReadStaged(reader, level, false);
    staged.level.take(staged.header.diedHeroId);
    return staged.header;
}

std::unique_ptr<CommittingOutput> OpenPersistentOutput(std::string_view fileName) {
    return std::make_unique<PersistentOutput>(fileName);
}

void WriteSavedGame(ServerGameLogic& serverLogic, CommittingOutput& output) {
    // The whole save is built in memory first, so a failure while saving happens before any byte
    // is written.
    const std::vector<std::uint8_t> bytes = CreateSaveGame(serverLogic);
    const std::span<const std::uint8_t> all(bytes);
    // 10000 bytes go out as 4096, 4096 and 1808.
    for (std::size_t at = 0; at < all.size(); at += WRITE_CHUNK) {
        output.Write(all.subspan(at, std::min(WRITE_CHUNK, all.size() - at)));
    }
    output.Commit();
}

void SaveToFile(ServerGameLogic& serverLogic, std::string_view sceneName) {
    // If anything below throws, the output is destroyed uncommitted and the scene keeps its old
    // save.
    const std::unique_ptr<CommittingOutput> output = OpenPersistentOutput(FileName(sceneName));
    WriteSavedGame(serverLogic, *output);
}

std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view sceneName) {
    const std::unique_ptr<FileInputStream> input = Utils::OpenPersistentFileInput(FileName(sceneName));
    // A scene without a save is an ordinary answer, not an error.
    if (input == nullptr) {
        return std::nullopt;
    }
    return ReadToEnd(*input);
}

void DeleteFile(std::string_view sceneName) {
    Utils::DeletePersistentFile(FileName(sceneName));
}

}  // namespace SavedGame
}  // namespace BrasskeepServer
