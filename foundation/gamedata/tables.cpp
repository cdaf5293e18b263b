#include "foundation/gamedata/tables.h"


#include "foundation/gamedata/game_parameters.h"

namespace BrasskeepServer::GameData {

std::span<IDatabase* const> AllTables() {
    // The hand-written parameter tables keep their data in statics; one object each serves.
    static GameParameters gameParameters;
    static GameParametersStr gameParametersStr;
    static IDatabase* const tables[] = {
        &gameParameters,
        &gameParametersStr,
    };
    return tables;
}

IDatabase* FindTable(std::string_view fileName) {
    for (IDatabase* table : AllTables()) {
        if (table->GetFileName() == fileName) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::GameData
