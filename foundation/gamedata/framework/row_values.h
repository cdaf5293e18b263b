#pragma once
// Typed reads of an export row's columns for the hand-written tables. A missing column or a value
// of another kind throws std::invalid_argument naming the column.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/data/values_map.h"

namespace BrasskeepServer::GameData::RowValues {

std::int32_t Int(const ValuesMap& row, std::string_view column);
std::string String(const ValuesMap& row, std::string_view column);
bool Bool(const ValuesMap& row, std::string_view column);
// A floating-point column; a whole number is taken as well.
float Float(const ValuesMap& row, std::string_view column);

template <class E>
E Enum(const ValuesMap& row, std::string_view column) {
    return static_cast<E>(Int(row, column));
}

}  // namespace BrasskeepServer::GameData::RowValues
