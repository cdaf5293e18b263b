#pragma once
// The upgrades table, with two caches dropped on clear: the pairs of upgrades that share a slot,
// and the upgrade of a target by slot level.

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/gamedata/campaign/upgrade_data.h"
#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer::GameData {

// An upgrade alone in its slot.
class PairedUpgradeNotFoundException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class UpgradesDB final : public AbstractDB<UpgradesDB, UpgradeData> {
  public:
    static constexpr std::string_view FILE_NAME = "UpgradesDB";

    // The other upgrade in the same slot of the same target: the first one in table order. Found
    // pairs are kept both ways; an upgrade without partner throws "No paired upgrade found for id=".
    static std::int32_t GetPairedUpgrade(std::int32_t id);
    // The first upgrade of the target whose slot requires exactly `level`, or nullptr; kept under
    // target + level x 10 (nullptr too) until the table is cleared.
    static const UpgradeData* Get(UpgradeData::TargetType target, std::int32_t level);

    using AbstractDB::Get;

  protected:
    void OnClear() override;

  private:
    static inline std::unordered_map<std::int32_t, std::int32_t> upgradePairs_;
    static inline std::unordered_map<std::int32_t, Record> mateUpgradesBySlots_;
};

}  // namespace BrasskeepServer::GameData

namespace Utils {

// Slot index -> the ids of the target's upgrades in that slot, both in table order.
BrasskeepServer::OrderedMap<std::int32_t, std::vector<std::int32_t>> FindAllUpgrades(
    BrasskeepServer::GameData::UpgradeData::TargetType targetType);

}  // namespace Utils
