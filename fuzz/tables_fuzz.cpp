// Every table file the game reads through its table's load: the input is a table's file name, a
// NUL byte and the file's bytes. The cards are linked afterwards as the loader links them; then the packaged
// table comes back so the next input finds the packaged content.

#include <algorithm>
#include <span>
#include <string_view>

#include "foundation/core/format_exception.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/deck_data.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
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
    // The tables the game reads; the game-parameters file has a target of its own.
    const std::span<IDatabase* const> order = GameDataManager::LoadOrder();
    const auto found = std::find_if(order.begin(), order.end(),
                                    [fileName](const IDatabase* t) { return t->GetFileName() == fileName; });
    if (found == order.end() || fileName == GameParameters().GetFileName()) {
        return;
    }
    IDatabase* table = *found;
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
