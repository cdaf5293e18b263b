// fuzz_saved_game_seeds <folder>: writes the saved game target's seeds into <folder> (the corpus
// folder fuzz/corpus/saved_game/): the packaged tutorial battle saved before its start, at its
// first turn, after a move card and after some turns, and a few damaged copies of them.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/log.h"
#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "platform/core/log_sink.h"
#include "protocol/requests/battle_requests.h"
#include "rules/cells/cell_data.h"
#include "rules/units/server_unit.h"
#include "server/saved_game.h"
#include "server/server_game_logic.h"

namespace {

using namespace BrasskeepServer;
using Bytes = std::vector<std::uint8_t>;

void EndTurn(ServerGameLogic& driver) {
    EndTurnRequest request;
    request.Execute(driver);
}

// The current unit takes the first move card of its deck into its first slot and moves with it
// to a nearby cell.
bool MoveCurrentUnit(ServerGameLogic& driver) {
    ServerUnit* unit = driver.GetCurrentUnit();
    if (unit == nullptr || unit->GetCell() == nullptr) {
        return false;
    }
    const auto move = std::ranges::find_if(unit->GetDeck(), [](const auto& card) { return card->IsMove(); });
    if (move == unit->GetDeck().end()) {
        return false;
    }
    unit->Equip(*move, 0);
    const CellData* from = unit->GetCell();
    for (int di = -2; di <= 2; ++di) {
        for (int dj = -2; dj <= 2; ++dj) {
            UseCardRequest request;
            request.action = UseCardRequest::ACTION_MOVE;
            request.unitId = unit->id;
            request.cardIndex = 0;
            request.targetCellI = from->i + di;
            request.targetCellJ = from->j + dj;
            request.Execute(driver);
            if (unit->GetCell() != from) {
                return true;
            }
        }
    }
    return false;
}

void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("Cannot write " + (folder / name).string());
    }
}

Bytes Cut(const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

void WriteSeeds(const std::filesystem::path& folder) {
    const BrasskeepFuzz::ScopedFixedRandom random;  // the same seeds on every run
    const std::unique_ptr<ServerGameLogic> driver = BrasskeepFuzz::TutorialBattle();
    BinaryReader level(BrasskeepFuzz::PackagedLevelBytes());
    BinaryReader quests(BrasskeepFuzz::PackagedQuestBytes());
    driver->Init(level, &quests, nullptr);
    const Bytes beforeStart = SavedGame::CreateSaveGame(*driver);
    driver->Start();
    const Bytes firstTurn = SavedGame::CreateSaveGame(*driver);
    if (!MoveCurrentUnit(*driver)) {
        throw std::runtime_error("The tutorial's first unit found no move");
    }
    const Bytes afterMove = SavedGame::CreateSaveGame(*driver);
    for (int turn = 0; turn < 3; ++turn) {
        EndTurn(*driver);
    }
    const Bytes afterTurns = SavedGame::CreateSaveGame(*driver);

    Write(folder, "tutorial_before_start", beforeStart);
    Write(folder, "tutorial_first_turn", firstTurn);
    Write(folder, "tutorial_after_move", afterMove);
    Write(folder, "tutorial_after_turns", afterTurns);
    // The header and the driver's part are the last 21 bytes while no reward is collected.
    constexpr std::size_t headerFromEnd = 16 + 1 + 4;
    Write(folder, "damaged_cut_in_level_block", Cut(afterMove, afterMove.size() / 2));
    Write(folder, "damaged_cut_in_header", Cut(afterMove, afterMove.size() - headerFromEnd + 6));
    Bytes unknownUnit = afterMove;
    unknownUnit[unknownUnit.size() - headerFromEnd] = 99;
    Write(folder, "damaged_unknown_current_unit", unknownUnit);
    Bytes older = firstTurn;
    older[0] = 3;
    Write(folder, "damaged_version_3", older);
    Bytes longer = afterTurns;
    longer.push_back(0);
    Write(folder, "damaged_trailing_byte", longer);
    Bytes rewardTwice = Cut(afterTurns, afterTurns.size() - 4);
    rewardTwice.insert(rewardTwice.end(), {2, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0});
    Write(folder, "damaged_reward_listed_twice", rewardTwice);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        BrasskeepServer::Log::Error("usage: fuzz_saved_game_seeds <folder>");
        return 2;
    }
    try {
        WriteSeeds(argv[1]);
    } catch (const std::exception& e) {
        Platform::LogOutput::SetSink(nullptr);  // the fuzz environment drops log lines
        BrasskeepServer::Log::Error(e.what());
        return 1;
    }
    return 0;
}
