// The saved game's level block through LevelData::Load, on a fresh level read from the packaged
// level file as a saved game: the first byte picks the saved game's version, the rest is the
// block (the quest state last). A refused block leaves the level without units; an accepted one
// must save, load into another fresh level and save the same bytes.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "quests/quest_events_file.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

void FuzzLevelSave(Input input) {
    if (input.empty()) {
        return;
    }
    const auto version = static_cast<std::uint8_t>(1 + input[0] % LevelData::SAVE_VERSION);
    const std::unique_ptr<LevelData> level = PackagedLevel(true);
    bool accepted = false;
    AcceptOnly<EndOfStreamException, SavedGameException, QuestEvents::QuestEventsFileException>([&] {
        BinaryReader reader(input.subspan(1));
        level->Load(reader, version);
        accepted = true;
    });
    if (!accepted) {
        if (!level->GetUnits().empty()) {
            throw FuzzFinding("A refused level block left units in the level");
        }
        return;
    }
    const std::vector<std::uint8_t> saved = SavedBytes(*level);
    const std::unique_ptr<LevelData> again = PackagedLevel(true);
    BinaryReader reader(saved);
    again->Load(reader, LevelData::SAVE_VERSION);
    if (!reader.AtEnd() || SavedBytes(*again) != saved) {
        throw FuzzFinding("A saved level block reads back differently");
    }
}

}  // namespace BrasskeepFuzz
