/*
 * Collects a numbered run of bool columns into a flag list, stopping at the first number the row
 * lacks.
 */
#include "foundation/gamedata/framework/row_reader.h"

namespace BrasskeepServer::GameData {

void RowReader::Flags(std::vector<bool>& flags, const Field& field) {
    if (!Takes(field)) {
        return;
    }
    const std::string_view key = field.key;
    const std::size_t hole = key.find("{}");
    if (hole == std::string_view::npos) {
        throw std::logic_error("the flag columns' key needs a {}: " + std::string(key));
    }
    flags.clear();
    // A gap ends the list: for key "a{}_b", a row with a0_b, a1_b and a3_b gives two flags.
    for (int k = 0;; ++k) {
        const std::string column =
            std::string(key.substr(0, hole)) + std::to_string(k) + std::string(key.substr(hole + 2));
        if (!row_.Contains(column)) {
            return;
        }
        flags.push_back(RowValues::Bool(row_, column));
    }
}

}  // namespace BrasskeepServer::GameData
