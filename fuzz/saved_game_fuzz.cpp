// The whole saved game through ServerGameLogic::Init, as its saved game stream, on a battle of the
// packaged tutorial mission (its packaged level file, the real quest script). A refused saved game
// leaves the battle without units, current unit or start; an accepted one must save, resume
// another fresh battle and save the same bytes, and the rules must go on with it: it starts (when
// it had not) and plays a few turns, each unit trying its cards.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"
#include "rules/quests/quest_events_file.h"
#include "rules/server/saved_game.h"
#include "rules/server/server_game_logic.h"
#include "rules/units/server_unit.h"
#include "rules/units/unit_save_record.h"
#include "services/protocol/requests/battle_requests.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

namespace {

constexpr int PLAYED_TURNS = 3;

void Resume(ServerGameLogic& driver, Input saved) {
    BinaryReader level(PackagedLevelBytes());
    BinaryReader reader(saved);
    driver.Init(level, nullptr, &reader);
}

// The current unit tries each of its slots, to use and to move, on its own cell and on the first
// unit of another team; the rules refuse what does not fit and carry out the rest.
void PlayCards(ServerGameLogic& driver) {
    const ServerUnit* current = driver.GetCurrentUnit();
    if (current == nullptr || current->GetCell() == nullptr) {
        return;
    }
    const std::int32_t unitId = current->id;
    std::vector<std::pair<int, int>> targets{{current->GetCell()->i, current->GetCell()->j}};
    for (const ServerUnit* other : driver.GetLevel()->GetUnits()) {
        if (other->team != current->team && other->GetCell() != nullptr) {
            targets.emplace_back(other->GetCell()->i, other->GetCell()->j);
            break;
        }
    }
    for (int slot = 0; slot < ServerUnit::EQUIPMENT_SIZE; ++slot) {
        for (const std::uint8_t action : {UseCardRequest::ACTION_USE, UseCardRequest::ACTION_MOVE}) {
            for (const auto& [i, j] : targets) {
                // The unit may have died or lost its turn to an earlier use.
                if (driver.GetCurrentUnit() == nullptr || driver.GetCurrentUnit()->id != unitId) {
                    return;
                }
                UseCardRequest request;
                request.action = action;
                request.unitId = unitId;
                request.cardIndex = slot;
                request.targetCellI = i;
                request.targetCellJ = j;
                request.Execute(driver);
            }
        }
    }
}

}  // namespace

void FuzzSavedGame(Input input) {
    const ScopedFixedRandom random;
    const std::unique_ptr<ServerGameLogic> driver = TutorialBattle();
    bool accepted = false;
    AcceptOnly<EndOfStreamException, SavedGameException, QuestEvents::QuestEventsFileException>([&] {
        Resume(*driver, input);
        accepted = true;
    });
    if (!accepted) {
        if (!driver->GetLevel()->GetUnits().empty() || driver->GetCurrentUnit() != nullptr ||
            driver->IsStarted()) {
            throw FuzzFinding("A refused saved game left a part of it in the battle");
        }
        return;
    }
    const std::vector<std::uint8_t> saved = SavedGame::CreateSaveGame(*driver);
    const std::unique_ptr<ServerGameLogic> again = TutorialBattle();
    Resume(*again, saved);
    if (SavedGame::CreateSaveGame(*again) != saved) {
        throw FuzzFinding("A saved game reads back differently");
    }
    again->Start();
    for (int turn = 0; turn < PLAYED_TURNS; ++turn) {
        PlayCards(*again);
        EndTurnRequest request;
        request.Execute(*again);
    }
}

}  // namespace BrasskeepFuzz
