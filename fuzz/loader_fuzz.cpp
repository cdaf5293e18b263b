// The loader's stored server archives: a batch of (file name, zip archive) as the server sends it
// is stored, then the data is loaded as at the next start. The input is up to four entries, each a
// name length byte, the name, a mode byte, a two-byte little-endian length and that many bytes;
// an odd mode zips the bytes first (so the fuzzer reaches the stored tables' content), an even one
// takes them as the archive. Afterwards nothing may lie outside the persistent directory or in it
// but downloaded data files, and the game must have its cards, units and decks.

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "tests/support/zip_bytes.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
using namespace BrasskeepServer::GameData;

namespace {

constexpr int kMaxEntries = 4;

class Bytes {
  public:
    explicit Bytes(Input input) : input_(input) {}
    bool AtEnd() const { return position_ >= input_.size(); }
    std::uint8_t Byte() { return AtEnd() ? 0 : input_[position_++]; }
    std::vector<std::uint8_t> Take(std::size_t n) {
        n = std::min(n, input_.size() - std::min(position_, input_.size()));
        std::vector<std::uint8_t> out(input_.begin() + static_cast<std::ptrdiff_t>(position_),
                                      input_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
        position_ += n;
        return out;
    }

  private:
    Input input_;
    std::size_t position_ = 0;
};

GameDataManager::DataBytes DecodeBatch(Input input) {
    GameDataManager::DataBytes batch;
    Bytes bytes(input);
    for (int i = 0; i < kMaxEntries && !bytes.AtEnd(); ++i) {
        const std::vector<std::uint8_t> nameBytes = bytes.Take(bytes.Byte());
        std::string name(nameBytes.begin(), nameBytes.end());
        const bool zipIt = (bytes.Byte() & 1) != 0;
        const std::size_t length = bytes.Byte() | (static_cast<std::size_t>(bytes.Byte()) << 8);
        std::vector<std::uint8_t> payload = bytes.Take(length);
        batch[name] = zipIt ? BrasskeepTest::MakeZip(name.empty() ? "x" : name, payload) : std::move(payload);
    }
    return batch;
}

// The broken promise after storing and loading, if any.
std::optional<std::string> CheckStoredAndLoaded() {
    const std::filesystem::path& scratch = ScratchDirectory();
    constexpr std::array<std::string_view, 3> kOwn = {"data", "settings", "engine"};
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        const std::string name = entry.path().filename().string();
        if (std::find(kOwn.begin(), kOwn.end(), name) == kOwn.end()) {
            return "A file was stored outside the persistent directory: " + name;
        }
    }
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "data", missing)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.ends_with(GameDataManager::DATA_EXTENSION)) {
            return "Something other than a data file is in the persistent directory: " + name;
        }
    }
    if (CardsDB::Count() == 0 || UnitsDB::Count() == 0 || DecksDB::Count() == 0) {
        return "The data loaded without cards, units or decks";
    }
    return std::nullopt;
}

}  // namespace

void FuzzLoaderArchives(Input input) {
    UsePackagedTables();
    GameDataManager::SaveData(DecodeBatch(input));
    GameDataManager::CheckDataIsLoaded();
    const std::optional<std::string> finding = CheckStoredAndLoaded();
    // Restored first, so that a replayed corpus goes on from the packaged data.
    RestorePackagedTables();
    if (finding) {
        throw FuzzFinding(*finding);
    }
}

}  // namespace BrasskeepFuzz
