#pragma once
// One record by column name: what a table file entry, an export row and Serializer::GetData hold.
// Insertion-ordered; setting an existing name replaces its value in place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace BrasskeepServer {

// The five kinds a record file can hold; monostate is an absent value (a null cell of an export row).
using FileValue =
    std::variant<std::monostate, std::int32_t, std::string, bool, std::vector<std::int32_t>, float>;

class ValuesMap {
  public:
    using Entry = std::pair<std::string, FileValue>;

    void Set(std::string_view name, FileValue value);
    // Nullptr when the name is missing.
    const FileValue* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    const std::vector<Entry>& Entries() const { return entries_; }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Clear() {
        entries_.clear();
        hint_ = 0;
    }

  private:
    std::optional<std::size_t> IndexOf(std::string_view name) const;

    std::vector<Entry> entries_;
    // Readers look names up in field order, which is usually the file's order: start after the
    // last hit so a whole record is matched in one pass.
    mutable std::size_t hint_ = 0;
};

}  // namespace BrasskeepServer
