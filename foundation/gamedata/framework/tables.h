#pragma once
// Every table the export tool can fill, found by file name. A new table adds its line to
// AllTables() in tables.cpp, or the exporter refuses its content file.

#include <span>
#include <string_view>

#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepServer::GameData {

std::span<IDatabase* const> AllTables();
// Nullptr when no table has that file name.
IDatabase* FindTable(std::string_view fileName);

}  // namespace BrasskeepServer::GameData
