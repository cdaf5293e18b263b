// The whole saved game through ServerGameLogic::Init, as its saved game stream, on a battle of the
// packaged tutorial mission (its packaged level file, the real quest script). A refused saved game
// leaves the battle without units, current unit or start; an accepted one must save, resume
// another fresh battle and save the same bytes, and the rules must go on with it: it starts (when
// it had not) and plays a few turns, each unit trying its cards.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "quests/quest_events_file.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_save_record.h"
#include "server/saved_game.h"
#include "server/server_game_logic.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

namespace {

void Resume(ServerGameLogic& driver, Input saved) {
    BinaryReader level(PackagedLevelBytes());
    BinaryReader reader(saved);
    driver.Init(level, nullptr, &reader);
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
    PlayOn(*again);
}

}  // namespace BrasskeepFuzz
