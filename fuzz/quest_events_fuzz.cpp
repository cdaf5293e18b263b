// The quest events file through QuestEventManager::Load, on a fresh level of the packaged scene
// (completed events put their zone cells back on it). What the reader accepted must save, load
// again and save the same bytes; a refused body leaves the manager empty.

#include <vector>

#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "quests/quest_event_manager.h"
#include "quests/quest_events_file.h"
#include "rules/level/level_data.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
using QuestEvents::QuestEventManager;

void FuzzQuestEvents(Input input) {
    const std::unique_ptr<LevelData> level = PackagedLevel(false);
    QuestEventManager& manager = *QuestEventManager::Of(level.get());
    bool accepted = false;
    AcceptOnly<EndOfStreamException, QuestEvents::QuestEventsFileException>([&] {
        BinaryReader reader(input);
        manager.Load(reader);
        accepted = true;
    });
    if (!accepted) {
        if (!manager.GetEvents().empty() || !manager.GetGlobalParameters().empty()) {
            throw FuzzFinding("A refused quest events body left events or parameters in the manager");
        }
        return;
    }
    const std::vector<std::uint8_t> saved = SavedBytes(manager);
    const std::unique_ptr<LevelData> again = PackagedLevel(false);
    QuestEventManager& reloaded = *QuestEventManager::Of(again.get());
    BinaryReader reader(saved);
    reloaded.Load(reader);
    if (!reader.AtEnd() || SavedBytes(reloaded) != saved) {
        throw FuzzFinding("A saved quest events body reads back differently");
    }
}

}  // namespace BrasskeepFuzz
