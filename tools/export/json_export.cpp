/*
 * Turns JSON rows into the bytes of a game table and writes them out. ExportFile picks the table
 * by the file's stem and hands the text to ExportTable, which converts each row with RowFromJson
 * and adds it to the table while a ScopedErrorCapture collects what gets logged. Problems travel
 * up as exceptions and gain the source and row label on the way. The table passed in is cleared
 * and refilled, and the log sink is replaced while each row is handled.
 */
#include "tools/export/json_export.h"

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "foundation/files/file_streams.h"
#include "foundation/gamedata/framework/tables.h"
#include "foundation/io/binary_writer.h"
#include "platform/core/log_sink.h"
#include "tools/export/account_export.h"

namespace BrasskeepTools {

using BrasskeepServer::FileValue;
using BrasskeepServer::ValuesMap;
using nlohmann::json;

namespace {

[[noreturn]] void BadColumn(const std::string& column, const std::string& why) {
    throw ExportError("column \"" + column + "\" " + why);
}

std::int32_t ToInt32(const json& value, const std::string& column) {
    // Unsigned values are tested before any signed conversion: 18446744073709551615 read as int64
    // would become -1 and pass the range check below. The parser stores non-negative literals as
    // unsigned, so parsed negatives take the signed branch, where -2147483648 is the lowest
    // accepted.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            BadColumn(column, "value " + value.dump() + " does not fit a 32-bit integer");
        }
        return static_cast<std::int32_t>(value.get<std::uint64_t>());
    }
    const std::int64_t v = value.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        BadColumn(column, "value " + value.dump() + " does not fit a 32-bit integer");
    }
    return static_cast<std::int32_t>(v);
}

// The JSON type alone picks the stored type, so the way a number is written matters: 5 becomes an
// int32, 5.0 a float.
FileValue ToFileValue(const json& value, const std::string& column) {
    switch (value.type()) {
        case json::value_t::null:
            return std::monostate{};
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return ToInt32(value, column);
        case json::value_t::number_float:
            return value.get<float>();
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::array: {
            std::vector<std::int32_t> items;
            for (const json& item : value) {
                // Items such as 1.0, true or null are refused, not converted. An empty array gives
                // an empty list.
                if (!item.is_number_integer()) {
                    BadColumn(column, "must be an array of integers, found " + item.dump());
                }
                items.push_back(ToInt32(item, column));
            }
            return items;
        }
        default:
            BadColumn(column, "cannot hold " + value.dump());
    }
}

// Collects the errors a table logs while it takes a row.
class ErrorSink final : public Platform::LogSink {
  public:
    explicit ErrorSink(std::vector<std::string>& errors) : errors_(errors) {}
    // Text of other levels is dropped, not passed on to the sink that was replaced. Errors are
    // copied because a string_view does not own its characters.
    void Write(Platform::LogLevel level, std::string_view text) override {
        if (level == Platform::LogLevel::Error) {
            errors_.emplace_back(text);
        }
    }

  private:
    std::vector<std::string>& errors_;
};

// Installs an ErrorSink for its own lifetime. The destructor puts the former sink back, also when
// an exception leaves the scope.
class ScopedErrorCapture {
  public:
    ScopedErrorCapture() : previous_(Platform::LogOutput::SetSink(std::make_unique<ErrorSink>(errors_))) {}
    ~ScopedErrorCapture() { Platform::LogOutput::SetSink(std::move(previous_)); }
    ScopedErrorCapture(const ScopedErrorCapture&) = delete;
    ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;
    std::vector<std::string>& Errors() { return errors_; }

  private:
    // Keep this declared before previous_: members are built in declaration order, and the
    // initializer of previous_ hands the sink a reference to this vector.
    std::vector<std::string> errors_;
    std::unique_ptr<Platform::LogSink> previous_;
};

// Counts rows from 1 and prefers "id" over "name": index 4 with id 12 gives "row 5 (id 12)". A key
// that holds neither text nor a number is passed over.
std::string RowLabel(std::size_t index, const json& row) {
    std::string label = "row " + std::to_string(index + 1);
    if (row.is_object()) {
        for (const char* key : {"id", "name"}) {
            if (const auto it = row.find(key); it != row.end() && (it->is_string() || it->is_number())) {
                label += std::string(" (") + key + " " + it->dump() + ")";
                break;
            }
        }
    }
    return label;
}

}  // namespace

ValuesMap RowFromJson(const json& row, const json& defaults) {
    if (!row.is_object()) {
        throw ExportError("a row must be an object of columns, found " + row.dump());
    }
    ValuesMap map;
    // Defaults go in first so that the row's own value is set last. A null in the row counts as a
    // value and makes the column absent despite its default.
    for (const auto& [column, value] : defaults.items()) {
        map.Set(column, ToFileValue(value, column));
    }
    for (const auto& [column, value] : row.items()) {
        map.Set(column, ToFileValue(value, column));
    }
    return map;
}

std::vector<std::uint8_t> ExportTable(BrasskeepServer::GameData::IDatabase& table,
                                      const std::string& jsonText, const std::string& source) {
    json rows;
    try {
        rows = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw ExportError(source + ": invalid JSON: " + e.what());
    }
    // {"defaults": {columns}, "rows": [rows]}: every row starts from the defaults, so wide tables
    // list only what differs.
    json defaults = json::object();
    // An object needs exactly these two keys; with a third it stays an object and fails the array
    // check below.
    if (rows.is_object() && rows.size() == 2 && rows.contains("defaults") && rows.contains("rows")) {
        defaults = rows.at("defaults");
        // The array lives inside rows, so it is moved into its own value before rows is replaced.
        json onlyRows = std::move(rows.at("rows"));
        rows = std::move(onlyRows);
        if (!defaults.is_object()) {
            throw ExportError(source + ": the defaults must be an object of columns");
        }
    }
    if (!rows.is_array()) {
        throw ExportError(source + ": the file must hold an array of rows");
    }
    // Cleared only once the file's shape is accepted. If row 3 then fails, rows 1 and 2 remain in
    // the table.
    table.Clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& row = rows[i];
        // A new capture for each row ties errors to the row that caused them. It stands outside
        // the try so that its list is still alive for the check afterwards.
        ScopedErrorCapture capture;
        try {
            table.AddItem(RowFromJson(row, defaults));
        } catch (const std::exception& e) {
            throw ExportError(source + ": " + RowLabel(i, row) + ": " + e.what());
        }
        if (!capture.Errors().empty()) {
            throw ExportError(source + ": " + RowLabel(i, row) + ": " + capture.Errors().front());
        }
    }
    BrasskeepServer::BinaryWriter writer;
    table.Save(writer);
    return writer.Take();
}

void ExportFile(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir) {
    const std::string source = jsonFile.string();
    const std::string fileName = jsonFile.stem().string();
    BrasskeepServer::GameData::IDatabase* table = BrasskeepServer::GameData::FindTable(fileName);
    if (table == nullptr && fileName != FAKE_ACCOUNT_FILE_NAME) {
        throw ExportError(source + ": no table has the file name \"" + fileName + "\"");
    }
    std::ifstream in(jsonFile, std::ios::binary);
    if (!in) {
        throw ExportError(source + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The bytes are complete before the directory is made, so a failed conversion leaves outDir
    // untouched.
    const std::vector<std::uint8_t> bytes =
        table != nullptr ? ExportTable(*table, text.str(), source) : ExportAccount(text.str(), source);
    std::filesystem::create_directories(outDir);
    BrasskeepServer::WriteFileAtomically(outDir / fileName, bytes, 0644);
}

}  // namespace BrasskeepTools
