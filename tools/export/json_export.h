#pragma once
// The content pipeline: our readable JSON rows (data/<FileName>.json, an array of row objects
// keyed by column name, or {"defaults": {columns}, "rows": [...]} where every row starts from the
// defaults) become packaged binary table files through the tables' own export path,
// IDatabase::AddItem for each row and then Save. A bad file stops the export with an error naming
// the file and the row; nothing is written for it.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/data/values_map.h"
#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepTools {

class ExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One JSON row as the export row of a table: integers that fit 32 bits, strings, bools, arrays of
// integers, floats and nulls (absent values). Anything else throws ExportError naming the column.
// The row's columns override those of `defaults` (an object of columns, empty by default).
BrasskeepServer::ValuesMap RowFromJson(const nlohmann::json& row,
                                       const nlohmann::json& defaults = nlohmann::json::object());

// Parses the JSON text and feeds its rows into the (cleared) table, then returns the table file.
// `source` names the file in errors. A row that the table logs an error for fails too, so a
// misspelt parameter key cannot slip through.
std::vector<std::uint8_t> ExportTable(BrasskeepServer::GameData::IDatabase& table,
                                      const std::string& jsonText, const std::string& source);

// data/<FileName>.json -> <outDir>/<FileName>, replaced atomically.
void ExportFile(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir);

}  // namespace BrasskeepTools
