/*
 * Keeps named game settings in static members and moves them between export rows, parameter files
 * and code. Integers and strings have separate tables, whose entries join a key, a pointer to the
 * static value and a default. Rows and files both end in the AddItem that takes a name, which
 * finds the entry and writes through its pointer. Saving walks the same entries in table order.
 */
#include "foundation/gamedata/framework/game_parameters.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "foundation/core/log.h"

namespace BrasskeepServer::GameData {

namespace {

const std::array<GameParameters::DataField, GameParameters::PARAMETER_COUNT>& IntFields() {
#define BK_GAME_PARAMETER_ENTRY(field, key, value) \
    GameParameters::DataField{key, &GameParameters::field, value},
    // The macro expands once per listed parameter, so key, member and default come from a single
    // list. More entries than PARAMETER_COUNT would not compile.
    static const std::array<GameParameters::DataField, GameParameters::PARAMETER_COUNT> fields = {
        BK_GAME_PARAMETERS(BK_GAME_PARAMETER_ENTRY)};
#undef BK_GAME_PARAMETER_ENTRY
    return fields;
}

template <class Field>
const Field* FindIn(std::span<const Field> fields, std::string_view key) {
    // A linear search; the result points into the span's own storage, so the table behind it must
    // outlive the pointer.
    const auto it =
        std::find_if(fields.begin(), fields.end(), [key](const Field& f) { return f.key == key; });
    return it == fields.end() ? nullptr : &*it;
}

void LogUnknown(std::string_view name) {
    std::string message = "Not found field for parameter: ";
    message += name;
    Log::Error(message);
}

// A row's entry of one kind, or a clear error naming the table and the column.
template <class T>
const T& RowValue(const ValuesMap& map, std::string_view column, std::string_view table,
                  std::string_view kind) {
    const FileValue* value = map.Find(column);
    // A missing column and a value of another type give the same error; nothing is converted, so
    // an integer where a string is due throws.
    if (value == nullptr || !std::holds_alternative<T>(*value)) {
        std::string message(table);
        message += ": the row's \"";
        message += column;
        message += "\" must be ";
        message += kind;
        throw std::invalid_argument(message);
    }
    return std::get<T>(*value);
}

void WriteValue(BinaryWriter& writer, std::int32_t value) {
    writer.WriteInt32(value);
}
void WriteValue(BinaryWriter& writer, const std::string& value) {
    writer.WriteString(value);
}
// Overloads cannot differ by return type alone, so the unnamed pointer, which LoadPairs passes as
// null, selects the version by its type.
std::int32_t ReadValue(BinaryReader& reader, std::int32_t*) {
    return reader.ReadInt32();
}
std::string ReadValue(BinaryReader& reader, std::string*) {
    return reader.ReadString();
}

// The parameter file: count, then (key, value) pairs.
template <class Field>
void SavePairs(std::span<const Field> fields, BinaryWriter& writer) {
    writer.WriteInt32(static_cast<std::int32_t>(fields.size()));
    // Current values are written, not defaults, and entries that still equal their default are
    // written too.
    for (const Field& field : fields) {
        writer.WriteString(field.key);
        WriteValue(writer, *field.value);
    }
}

// Applies each pair in file order; the pairs read before a failure stay applied.
template <class Value, class Add>
void LoadPairs(BinaryReader& reader, std::string_view table, Add add) {
    const std::int32_t count = reader.ReadInt32();
    if (count < 0) {
        throw FormatException(std::string(table) + ": negative parameter count " + std::to_string(count));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // The key is read in its own statement because the evaluation order of call arguments is
        // not fixed, and it comes first in the file.
        std::string key = reader.ReadString();
        add(key, ReadValue(reader, static_cast<Value*>(nullptr)));
    }
}

}  // namespace

std::span<const GameParameters::DataField> GameParameters::DataFields() {
    return IntFields();
}

const GameParameters::DataField* GameParameters::FindField(std::string_view key) {
    // Built on the first call and kept. The pointers stay valid because IntFields returns a static
    // array; if a key occurred twice, emplace would keep the first entry.
    static const std::unordered_map<std::string_view, const DataField*> byKey = [] {
        std::unordered_map<std::string_view, const DataField*> index;
        for (const DataField& field : IntFields()) {
            index.emplace(field.key, &field);
        }
        return index;
    }();
    const auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
}

void GameParameters::AddItem(std::string_view name, std::int32_t value) {
    if (const DataField* field = FindField(name)) {
        *field->value = value;
    } else {
        // An unknown name is logged and its value dropped, without an exception, so a file holding
        // a parameter this table lacks still loads to its end.
        LogUnknown(name);
    }
}

std::int32_t GameParameters::GetArmorFreeDeckId(int armorType) {
    // The three deck ids are copied on first use and served from that copy until ResetToDefaults
    // or Clear drops it. The order sets the index: armor type 1 gives freeDeckJuggernaut, while -1
    // and 3 throw.
    if (!heroFreeDecks_) {
        heroFreeDecks_ = std::array<std::int32_t, 3>{freeDeckPowerArmor, freeDeckJuggernaut, freeDeckScout};
    }
    if (armorType < 0 || armorType >= static_cast<int>(heroFreeDecks_->size())) {
        throw std::out_of_range("No free deck for armor type: " + std::to_string(armorType));
    }
    return (*heroFreeDecks_)[static_cast<std::size_t>(armorType)];
}

void GameParameters::ResetToDefaults() {
    for (const DataField& field : IntFields()) {
        *field.value = field.defaultValue;
    }
    heroFreeDecks_.reset();
}

// Only the cached deck ids go; the parameters keep their values, so a load that follows changes
// just the keys it carries.
void GameParameters::Clear() {
    heroFreeDecks_.reset();
}

void GameParameters::AddItem(const ValuesMap& map) {
    const std::string& name = RowValue<std::string>(map, "name", "GameParameters", "a string");
    const std::int32_t value = RowValue<std::int32_t>(map, "value", "GameParameters", "a 32-bit integer");
    AddItem(name, value);
}

void GameParameters::Save(BinaryWriter& writer) const {
    SavePairs(DataFields(), writer);
}

// The file begins with the pair count and has no version number, unlike the files of AbstractDB
// tables.
void GameParameters::Load(BinaryReader& reader) {
    LoadPairs<std::int32_t>(reader, "GameParameters",
                            [](const std::string& key, std::int32_t value) { AddItem(key, value); });
}

std::span<const GameParametersStr::DataField> GameParametersStr::DataFields() {
    static const std::array<DataField, 1> fields = {
        DataField{"analytics_enable_countries", &analyticsEnabledCountries, ""},
    };
    return fields;
}

void GameParametersStr::AddItem(std::string_view name, std::string value) {
    // Uses the linear search instead of an index, as this table has a single entry.
    if (const DataField* field = FindIn(DataFields(), name)) {
        *field->value = std::move(value);
    } else {
        LogUnknown(name);
    }
}

void GameParametersStr::ResetToDefaults() {
    for (const DataField& field : DataFields()) {
        *field.value = std::string(field.defaultValue);
    }
}

void GameParametersStr::AddItem(const ValuesMap& map) {
    const std::string& name = RowValue<std::string>(map, "name", "GameParametersStr", "a string");
    AddItem(name, RowValue<std::string>(map, "value", "GameParametersStr", "a string"));
}

void GameParametersStr::Save(BinaryWriter& writer) const {
    SavePairs(DataFields(), writer);
}

void GameParametersStr::Load(BinaryReader& reader) {
    LoadPairs<std::string>(reader, "GameParametersStr",
                           [](const std::string& key, std::string value) { AddItem(key, std::move(value)); });
}

}  // namespace BrasskeepServer::GameData
