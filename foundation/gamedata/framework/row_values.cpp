/*
 * Each read finds the column by name, then demands the exact type held in the value, so a missing
 * column and a mistyped one throw different messages. Nothing is converted except whole numbers in
 * Float.
 */
#include "foundation/gamedata/framework/row_values.h"

#include <stdexcept>

namespace BrasskeepServer::GameData::RowValues {

namespace {

const FileValue& Column(const ValuesMap& row, std::string_view column) {
    const FileValue* value = row.Find(column);
    if (value == nullptr) {
        throw std::invalid_argument("missing column \"" + std::string(column) + "\"");
    }
    return *value;
}

// The reference points into the row, so it must not outlive it; String returns a copy.
template <class T>
const T& Typed(const ValuesMap& row, std::string_view column, std::string_view kind) {
    const FileValue& value = Column(row, column);
    if (const T* typed = std::get_if<T>(&value)) {
        return *typed;
    }
    throw std::invalid_argument("column \"" + std::string(column) + "\" must be " + std::string(kind));
}

}  // namespace

std::int32_t Int(const ValuesMap& row, std::string_view column) {
    return Typed<std::int32_t>(row, column, "a 32-bit integer");
}

std::string String(const ValuesMap& row, std::string_view column) {
    return Typed<std::string>(row, column, "a string");
}

bool Bool(const ValuesMap& row, std::string_view column) {
    return Typed<bool>(row, column, "a bool");
}

float Float(const ValuesMap& row, std::string_view column) {
    // An integer 3 gives 3.0f. Anything else goes to Typed, which accepts a float and rejects the
    // rest.
    const FileValue& value = Column(row, column);
    if (const std::int32_t* whole = std::get_if<std::int32_t>(&value)) {
        return static_cast<float>(*whole);
    }
    return Typed<float>(row, column, "a number");
}

}  // namespace BrasskeepServer::GameData::RowValues
