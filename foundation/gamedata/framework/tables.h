#pragma once
// The table registry: every game-data table once, in the order the loader reads them. The
// loader's order (GameDataManager::LoadOrder) and the exporter's list (AllTables, FindTable) are
// both taken from it, so a new table is one line of the registry in tables.cpp. The languages
// come first: the translations load right after them. GameParametersStr is exported but never
// loaded (its value stays its default).

#include <span>
#include <string_view>

#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepServer::GameData {

struct RegisteredTable {
    IDatabase* table;
    bool loaded;  // false: the exporter writes its file, the loader never reads it
};

// Every table in load order; the hand-written tables keep their data in statics, so one object
// each serves every load and every export.
std::span<const RegisteredTable> TableRegistry();
// Every table, for the exporter.
std::span<IDatabase* const> AllTables();
// The tables the loader reads, in its order.
std::span<IDatabase* const> LoadedTables();
// Nullptr when no table has that file name.
IDatabase* FindTable(std::string_view fileName);

}  // namespace BrasskeepServer::GameData
