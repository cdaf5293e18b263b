// The level file through the level's reader, then LevelData::Init on what it read: the cells,
// links, spawners, units (from the packaged units table) and trigger zones. What the reader
// accepts has a grid the level can be built on, and a battle of the packaged tutorial mission
// on it must start and play on.

#include <memory>

#include "foundation/core/format_exception.h"
#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "rules/level/level_data.h"
#include "rules/level/level_file.h"
#include "server/server_game_logic.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

void FuzzLevelFile(Input input) {
    UsePackagedTables();
    const ScopedFixedRandom random;
    BinaryReader reader(input);
    bool accepted = false;
    AcceptOnly<EndOfStreamException, FormatException, LevelFileException>([&] {
        const LevelFile file = LevelFile::Read(reader);
        if (file.cellNumI < 0 || file.cellNumJ < 0) {
            throw FuzzFinding("A level file with a grid of negative size was read");
        }
        LevelData level;
        level.Init(file, false);
        accepted = true;
    });
    if (!accepted) {
        return;
    }
    const std::unique_ptr<ServerGameLogic> battle = TutorialBattle();
    BinaryReader again(input);
    battle->Init(again, nullptr, nullptr);
    PlayOn(*battle);
}

}  // namespace BrasskeepFuzz
