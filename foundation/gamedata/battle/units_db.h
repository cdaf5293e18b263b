#pragma once
// UnitsDB: the unit templates by id, hand-written with its own file (version byte 3). One
// process-wide, insertion-ordered store (a repeated id replaces in place); table objects hold
// nothing. Templates are handed out as shared_ptr<const UnitData>. A lookup of a missing id logs
// and yields null; a wrong version byte logs and leaves the table empty. Main thread only.

#include <cstdint>
#include <memory>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/gamedata/battle/unit_data.h"
#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepServer::GameData {

class UnitsDB final : public IDatabase {
  public:
    static constexpr std::uint8_t VERSION = 3;
    using Record = std::shared_ptr<const UnitData>;

    // Null, after logging "Requested unit data not found: " + id, for an id the table lacks.
    static Record Get(std::int32_t id);
    static bool Contains(std::int32_t id);
    static int Count();
    static auto Iterator() {
        return std::views::transform(
            Items().records, [](const std::shared_ptr<UnitData>& u) -> const UnitData& { return *u; });
    }
    static void SetItems(std::vector<UnitData> units);

    std::string GetTableName() const override { return "units_view"; }
    void Clear() override;
    // One source row per (template, band): the first row of a template builds it, and every row
    // whose "unit_level", "deck_id" and "ai_difficulty" are not all 0 appends a band.
    void AddItem(const ValuesMap& map) override;
    // Every template is checked before the first byte is written.
    void Save(BinaryWriter& writer) const override;
    void Load(BinaryReader& reader) override;
    std::string GetFileName() const override { return "Units"; }

  private:
    struct Store {
        std::vector<std::shared_ptr<UnitData>> records;
        std::unordered_map<std::int32_t, std::size_t> indexById;
    };
    static Store& Items();
    static UnitData& Put(std::shared_ptr<UnitData> unit);
};

}  // namespace BrasskeepServer::GameData
