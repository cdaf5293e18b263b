/*
 * Reads single fields out of a JSON value for a record's field list. Each Value overload asks
 * Member for the JSON behind a field, checks its type or range, and assigns only when Member found
 * something, so an absent field leaves the caller's value alone. Member also notes every key it is
 * asked for, and UnknownMembers compares the object with those notes, so it gives a useful answer
 * only after all fields have been read.
 */
#include "tools/export/json_record_reader.h"

#include <algorithm>

namespace BrasskeepTools {

using nlohmann::json;

void JsonRecordReader::Bad(const std::string& path, const std::string& why) {
    throw ExportError("\"" + path + "\" " + why);
}

std::int64_t JsonRecordReader::Integer(const json& value, const std::string& path, std::int64_t min,
                                       std::int64_t max) {
    if (!value.is_number_integer()) {
        Bad(path, "must be an integer, found " + value.dump());
    }
    // Unsigned values are compared before the signed conversion, since 18446744073709551615 would
    // otherwise turn into -1 and pass for an int64 field. The cast of max relies on max not being
    // negative. For a byte field, 300 stops here and -1 at the check below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        Bad(path, "value " + value.dump() + " is out of range");
    }
    const std::int64_t v = value.get<std::int64_t>();
    if (v < min || v > max) {
        Bad(path, "value " + value.dump() + " is out of range");
    }
    return v;
}

const json* JsonRecordReader::Member(const BrasskeepServer::Field& field) {
    if (field.key.empty()) {
        return &value_;
    }
    if (!value_.is_object()) {
        Bad(path_, "entries must be objects, found " + value_.dump());
    }
    // Noted before the lookup, so a key counts as known whether or not the object has it. Asking
    // twice for one key only adds a harmless repeat.
    named_.emplace_back(field.key);
    const auto found = value_.find(field.key);
    if (found != value_.end()) {
        return &*found;
    }
    if (membersRequired_) {
        Bad(path_, "entry lacks \"" + std::string(field.key) + "\"");
    }
    return nullptr;
}

const json* JsonRecordReader::Array(const BrasskeepServer::Field& field, std::size_t maxSize,
                                    std::string_view entries) {
    const json* member = Member(field);
    if (member == nullptr) {
        return nullptr;
    }
    if (!member->is_array()) {
        Bad(Path(field), "must be an array, found " + member->dump());
    }
    if (member->size() > maxSize) {
        Bad(Path(field), "holds " + std::to_string(member->size()) + " " + std::string(entries) +
                             ", at most " + std::to_string(maxSize));
    }
    return member;
}

// Joins the names with dots: "level" inside "matesData" gives "matesData.level", while at the top,
// where path_ is empty, it is just "level".
std::string JsonRecordReader::Path(const BrasskeepServer::Field& field) const {
    if (field.key.empty()) {
        return path_;
    }
    return path_.empty() ? std::string(field.key) : path_ + "." + std::string(field.key);
}

void JsonRecordReader::Value(std::int32_t& value, const BrasskeepServer::Field& field) {
    if (const json* member = Member(field)) {
        value = static_cast<std::int32_t>(Integer(*member, Path(field), INT32_LOWEST, INT32_HIGHEST));
    }
}

void JsonRecordReader::Value(std::int64_t& value, const BrasskeepServer::Field& field) {
    if (const json* member = Member(field)) {
        value = Integer(*member, Path(field), std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max());
    }
}

void JsonRecordReader::Value(std::uint8_t& value, const BrasskeepServer::Field& field) {
    if (const json* member = Member(field)) {
        value = static_cast<std::uint8_t>(Integer(*member, Path(field), 0, 255));
    }
}

void JsonRecordReader::Value(bool& value, const BrasskeepServer::Field& field) {
    if (const json* member = Member(field)) {
        if (!member->is_boolean()) {
            Bad(Path(field), "must be true or false");
        }
        value = member->get<bool>();
    }
}

void JsonRecordReader::Value(std::string& value, const BrasskeepServer::Field& field) {
    if (const json* member = Member(field)) {
        if (!member->is_string()) {
            Bad(Path(field), "must be a string");
        }
        value = member->get<std::string>();
    }
}

std::vector<std::string> JsonRecordReader::UnknownMembers() const {
    std::vector<std::string> unknown;
    // An element that is a plain number or string has no members, so nothing can be unknown.
    // Members of nested objects are not searched here; Element checks each of those with its own
    // reader.
    if (!value_.is_object()) {
        return unknown;
    }
    for (const auto& [member, item] : value_.items()) {
        if (std::find(named_.begin(), named_.end(), member) == named_.end()) {
            unknown.push_back(member);
        }
    }
    return unknown;
}

}  // namespace BrasskeepTools
