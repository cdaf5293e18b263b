// The game-parameters file through its table's load. A key the file does not mention keeps the
// value already there, so every input starts from the defaults and leaves the packaged values.

#include "foundation/core/format_exception.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
using namespace BrasskeepServer::GameData;

void FuzzGameParameters(Input input) {
    UsePackagedTables();
    GameParameters table;
    GameParameters::ResetToDefaults();
    BinaryReader reader(input);
    AcceptOnly<EndOfStreamException, FormatException>([&] {
        table.Clear();
        table.Load(reader);
    });
    GameParameters::ResetToDefaults();
    GameDataManager::LoadData(table);
}

}  // namespace BrasskeepFuzz
