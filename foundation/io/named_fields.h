#pragma once
// Named fields: a record read off its one binary description as (name, value) entries. Design note.
//
// NamedFieldsWriter runs a record's Transfer (record_io.h) as a writer that writes no bytes: each
// value becomes one entry named by its Field (the label, else the key), so two records compare
// field by field and a difference is named without a second list of the fields. A list gives an
// entry "<name> count", then its elements under "<name>[k]": an unnamed value inside an element is
// "<name>[k]", a named one "<name>[k].<its name>". An unnamed value outside any element is a
// description to mend and throws std::logic_error. Enumerations show their EnumName (found by ADL)
// where one exists; they compare by number. It offers what the described save records use.
//
// FirstDifference compares two such lists entry by entry, the ignored top-level fields left out
// of both, and names the first entry that differs: "health 12 != 9".

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/io/record_io.h"

namespace BrasskeepServer {

struct NamedField {
    std::string root;   // the top-level field the entry belongs to
    std::string name;   // "deck[2]", "status[0].power"
    std::string value;  // exact: what is compared
    std::string shown;  // readable: what a difference shows
};

namespace named_fields_detail {
template <class>
inline constexpr bool NO_TEXT = false;

template <class T>
std::string Text(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        // The shortest text that reads back to the same bits: two different values never look alike.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "\"" + value + "\"";
    } else {
        static_assert(NO_TEXT<T>, "no text for this type");
    }
}
}  // namespace named_fields_detail

class NamedFieldsWriter {
  public:
    static constexpr bool READS = false;

    explicit NamedFieldsWriter(int version) : version_(version) {}

    int Version() const { return version_; }
    bool Since(int version) const { return version_ >= version; }

    template <class T>
    void Value(const T& value, const Field& field = {}) {
        const std::string text = named_fields_detail::Text(value);
        Add(NameOf(field), "", text, text);
    }
    template <class T>
    void Value(const std::optional<T>& value, const Field& field = {}) {
        const std::string text = value ? named_fields_detail::Text(*value) : "none";
        Add(NameOf(field), "", text, text);
    }
    template <class E>
    void EnumAsByte(const E& value, const Field& field = {}) {
        Enum(value, field);
    }
    template <class E>
    void EnumAsInt32(const E& value, const Field& field = {}) {
        Enum(value, field);
    }

    template <class V, class Fn>
    void List(const V& values, const Field& field, std::size_t, Fn&& fn) {
        const std::string name = NameOf(field);
        const std::string count = std::to_string(values.size());
        Add(name, " count", count, count);
        const std::string outer = scope_;
        const std::string outerRoot = root_;
        if (outer.empty()) {
            root_ = name;
        }
        for (std::size_t k = 0; k < values.size(); ++k) {
            scope_ = name + "[" + std::to_string(k) + "]";
            fn(*this, values[k]);
        }
        scope_ = outer;
        root_ = outerRoot;
    }

    std::vector<NamedField> Take() { return std::move(fields_); }

  private:
    template <class E>
    void Enum(const E& value, const Field& field) {
        const auto number = static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value));
        std::string shown = std::to_string(number);
        if constexpr (requires { EnumName(value); }) {
            if (const std::string_view name = EnumName(value); !name.empty()) {
                shown = std::string(name);
            }
        }
        Add(NameOf(field), "", std::to_string(number), std::move(shown));
    }

    std::string NameOf(const Field& field) const;
    // The entry `name` + `suffix`, under the top-level field `name` when outside any list element.
    void Add(const std::string& name, std::string_view suffix, std::string value, std::string shown);

    int version_;
    std::string scope_;  // the list element being written; empty at the top level
    std::string root_;   // the top-level list that element belongs to
    std::vector<NamedField> fields_;
};

// The record's entries, as its Transfer describes it in the given version.
template <class R, class TransferFn>
std::vector<NamedField> NamedFields(const R& record, int version, TransferFn&& transfer) {
    NamedFieldsWriter io(version);
    transfer(io, record);
    return io.Take();
}

// "<name> <authority's> != <replica's>" for the first entry that differs, the entries whose root is
// ignored left out of both lists; none when they agree.
std::optional<std::string> FirstDifference(std::span<const NamedField> a, std::span<const NamedField> b,
                                           std::span<const std::string_view> ignoredRoots = {});

}  // namespace BrasskeepServer
