// Every table file through its table's load: the input is a table's file name, a NUL byte and the
// file's bytes. The cards are linked afterwards as the loader links them; then the packaged table
// comes back so the next input finds the packaged content.

#include <algorithm>
#include <string_view>

#include "foundation/core/format_exception.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/deck_data.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/gamedata/framework/tables.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "foundation/io/binary_reader.h"
#include "foundation/serializer/class_info.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
using namespace BrasskeepServer::GameData;

void FuzzTables(Input input) {
    const auto nul = std::find(input.begin(), input.end(), std::uint8_t{0});
    if (nul == input.end()) {
        return;
    }
    const std::string_view fileName(reinterpret_cast<const char*>(input.data()),
                                    static_cast<std::size_t>(nul - input.begin()));
    IDatabase* table = FindTable(fileName);
    if (table == nullptr || fileName == "GameParameters" || fileName == "GameParametersStr") {
        return;  // the parameter files have a target of their own
    }
    UsePackagedTables();
    const bool cards = fileName == CardsDB().GetFileName();
    BinaryReader reader(input.subspan(static_cast<std::size_t>(nul - input.begin()) + 1));
    AcceptOnly<EndOfStreamException, FormatException, DataVersionException, RecordNotFoundException,
               SerializationException, CardDataException, DeckDataException, MissionsChainException>([&] {
        table->Clear();
        table->Load(reader);
        if (cards) {
            CardsDB::Link();
        }
    });
    GameDataManager::LoadData(*table);
    if (cards) {
        CardsDB::Link();
    }
}

}  // namespace BrasskeepFuzz
