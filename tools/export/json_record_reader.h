#pragma once
// JsonRecordReader: a JSON value as one more IO of a record's Transfer (foundation/io/record_io.h),
// so our readable content that becomes a binary file reads the same field list as the file.
//
// - A field is the member its Field::key names; a field without a key is the value itself (the
//   elements of a list of numbers). A member the record's own object lacks keeps the record's
//   value; an element of a list that is an object must have every member a field names and no
//   other.
// - Lists are arrays; a fixed-length list (Slots) takes at most as many entries as it has, and
//   the entries it is not given keep their values; an optional is null when absent.
// - Numbers must be whole and fit the field's width (an enumeration stored in a byte: 0 to 255,
//   or to Field::last). Every mistake throws ExportError naming the member, e.g.
//   "\"matesData.level\" must be an integer, found \"x\"".

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/io/record_io.h"
#include "tools/export/json_export.h"

namespace BrasskeepTools {

class JsonRecordReader {
  public:
    static constexpr bool READS = true;

    // The record's own object; `path` names it in messages (empty for the top).
    explicit JsonRecordReader(const nlohmann::json& value, std::string path = {},
                              bool membersRequired = false)
        : value_(value), path_(std::move(path)), membersRequired_(membersRequired) {}

    bool Since(int) const { return true; }

    void Value(std::int32_t& value, const BrasskeepServer::Field& field = {});
    void Value(std::int64_t& value, const BrasskeepServer::Field& field = {});
    void Value(std::uint8_t& value, const BrasskeepServer::Field& field = {});
    void Value(bool& value, const BrasskeepServer::Field& field = {});
    void Value(std::string& value, const BrasskeepServer::Field& field = {});
    template <class T>
    void Value(std::optional<T>& value, const BrasskeepServer::Field& field = {}) {
        if (Member(field) != nullptr) {
            Value(value.emplace(), field);
        }
    }
    template <class E>
    void EnumAsByte(E& value, const BrasskeepServer::Field& field = {}) {
        if (const nlohmann::json* member = Member(field)) {
            value = static_cast<E>(Integer(*member, Path(field), 0, field.last >= 0 ? field.last : 255));
        }
    }
    template <class E>
    void EnumAsInt32(E& value, const BrasskeepServer::Field& field = {}) {
        if (const nlohmann::json* member = Member(field)) {
            value = static_cast<E>(Integer(*member, Path(field), field.last >= 0 ? 0 : INT32_LOWEST,
                                           field.last >= 0 ? field.last : INT32_HIGHEST));
        }
    }
    template <class T>
    void Skip(const T&) {}

    template <class V, class Fn>
    void List(V& values, const BrasskeepServer::Field& field, std::size_t, Fn&& fn) {
        const nlohmann::json* array = Array(field, INT32_HIGHEST);
        if (array == nullptr) {
            return;
        }
        values.clear();
        for (const nlohmann::json& item : *array) {
            values.emplace_back();
            Element(item, Path(field), fn, values.back());
        }
    }
    template <class V, class Fn>
    void List(std::optional<V>& values, const BrasskeepServer::Field& field, std::size_t minSize, Fn&& fn) {
        if (Member(field) != nullptr) {
            List(values.emplace(), field, minSize, fn);
        }
    }

    template <class V, class Fn>
    void Slots(V& values, const BrasskeepServer::Field& field, std::size_t, Fn&& fn) {
        const nlohmann::json* array = Array(field, std::min(values.size(), field.maxCount), field.entries);
        if (array == nullptr) {
            return;
        }
        for (std::size_t i = 0; i < array->size(); ++i) {
            Element((*array)[i], Path(field) + "[" + std::to_string(i) + "]", fn, values[i], i);
        }
    }
    template <class V, class Fn>
    void Slots(std::optional<V>& values, const BrasskeepServer::Field& field, std::size_t minSize, Fn&& fn) {
        if (Member(field) != nullptr) {
            Slots(values.emplace(BrasskeepServer::record_io_detail::FixedLength(field)), field, minSize, fn);
        }
    }

    // A key listed twice is a mistake.
    template <class M, class V, class K, class Fn>
    void Map(M& map, const BrasskeepServer::Field& field, std::size_t, K V::*key, Fn&& fn) {
        const nlohmann::json* array = Array(field, INT32_HIGHEST);
        if (array == nullptr) {
            return;
        }
        map.clear();
        for (const nlohmann::json& item : *array) {
            V value{};
            Element(item, Path(field), fn, value);
            const K k = value.*key;
            if (map.contains(k)) {
                Bad(Path(field), "lists " + std::to_string(k) + " twice");
            }
            map.Add(k, std::move(value));
        }
    }

    template <class T, class Fn>
    void Optional(std::optional<T>& value, const BrasskeepServer::Field& field, Fn&& fn) {
        const nlohmann::json* member = Member(field);
        if (member == nullptr) {
            return;
        }
        if (member->is_null()) {
            value.reset();
        } else if (field.key.empty()) {
            fn(*this, value.emplace());
        } else {
            Element(*member, Path(field), fn, value.emplace());
        }
    }
    template <class T, class Fn>
    void Emplaced(std::optional<T>& value, Fn&& fn) {
        fn(*this, value.emplace());
    }

    [[noreturn]] void Fail(const std::string& message) const { Bad(path_, message); }

    // The members of the object that no field named, in the object's order.
    std::vector<std::string> UnknownMembers() const;

  private:
    static constexpr std::int64_t INT32_LOWEST = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int64_t INT32_HIGHEST = std::numeric_limits<std::int32_t>::max();

    [[noreturn]] static void Bad(const std::string& path, const std::string& why);
    static std::int64_t Integer(const nlohmann::json& value, const std::string& path, std::int64_t min,
                                std::int64_t max);

    // The field's member (the value itself without a key); nullptr when the object lacks it and
    // may.
    const nlohmann::json* Member(const BrasskeepServer::Field& field);
    // The field's array, of at most maxSize entries; nullptr when absent.
    const nlohmann::json* Array(const BrasskeepServer::Field& field, std::size_t maxSize,
                                std::string_view entries = "entries");
    std::string Path(const BrasskeepServer::Field& field) const;

    template <class Fn, class T, class... Index>
    static void Element(const nlohmann::json& item, std::string path, Fn& fn, T& value, Index... index) {
        JsonRecordReader element(item, std::move(path), true);
        fn(element, value, index...);
        if (const std::vector<std::string> unknown = element.UnknownMembers(); !unknown.empty()) {
            Bad(element.path_, "entry has an unknown member \"" + unknown.front() + "\"");
        }
    }

    const nlohmann::json& value_;
    std::string path_;
    bool membersRequired_;
    std::vector<std::string> named_;
};

}  // namespace BrasskeepTools
