#pragma once
// RowReader: the export row as one more IO of a record's Transfer (foundation/io/record_io.h), so
// a hand-written table's export reads the same field list as its file. Each field is read from
// the column its Field::key names, with the checks of RowValues (a missing or mistyped column
// throws std::invalid_argument naming it); enumerations are whole numbers.
//
// - A row holds no lists: a table whose records have lists fills them one row at a time (the
//   units' level bands), so a count reads as 0.
// - A file section (a flag, then its fields) has no flag column: Section takes the rule that
//   decides it from the row. Columns marked Field::everyRow are read from every row; the others
//   only when the rule says the section is there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data/values_map.h"
#include "foundation/gamedata/framework/row_values.h"
#include "foundation/io/record_io.h"

namespace BrasskeepServer::GameData {

class RowReader {
  public:
    static constexpr bool READS = true;

    explicit RowReader(const ValuesMap& row) : row_(row) {}

    bool Since(int) const { return true; }

    void Value(std::int32_t& value, const Field& field) {
        if (Takes(field)) {
            value = RowValues::Int(row_, field.key);
        }
    }
    void Value(std::string& value, const Field& field) {
        if (Takes(field)) {
            value = RowValues::String(row_, field.key);
        }
    }
    void Value(bool& value, const Field& field) {
        if (Takes(field)) {
            value = RowValues::Bool(row_, field.key);
        }
    }
    void Value(float& value, const Field& field) {
        if (Takes(field)) {
            value = RowValues::Float(row_, field.key);
        }
    }
    template <class E>
    void EnumAsByte(E& value, const Field& field) {
        EnumAsInt32(value, field);
    }
    template <class E>
    void EnumAsInt32(E& value, const Field& field) {
        if (Takes(field)) {
            value = RowValues::Enum<E>(row_, field.key);
        }
    }
    template <class T>
    void Skip(const T&) {}

    std::size_t Count(std::size_t, const Field& = {}, std::size_t = 0) { return 0; }
    template <class... V>
    void Resize(std::size_t, V&...) {}

    // The columns named by the key with "{}" replaced by 0, 1, ... up to the first one the row
    // lacks.
    void Flags(std::vector<bool>& flags, const Field& field);

    template <class T, class Fn>
    void Emplaced(std::optional<T>& value, Fn&& fn) {
        if (pass_ != Pass::EveryRow) {
            fn(*this, value.emplace());
        }
    }
    // `present` decides the section from what the every-row columns gave.
    template <class Fn, class Present>
    void Section(bool& flag, Fn&& fn, Present&& present) {
        pass_ = Pass::EveryRow;
        fn(*this);
        flag = present();
        if (flag) {
            pass_ = Pass::Present;
            fn(*this);
        }
        pass_ = Pass::Outside;
    }

    [[noreturn]] void Fail(const std::string& message) const { throw std::invalid_argument(message); }

  private:
    enum class Pass { Outside, EveryRow, Present };

    bool Takes(const Field& field) const {
        switch (pass_) {
            case Pass::EveryRow:
                return field.everyRow;
            case Pass::Present:
                return !field.everyRow;
            case Pass::Outside:
                break;
        }
        return true;
    }

    const ValuesMap& row_;
    Pass pass_ = Pass::Outside;
};

}  // namespace BrasskeepServer::GameData
