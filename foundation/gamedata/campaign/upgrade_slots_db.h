#pragma once
// The upgrade slots of each kind with their level requirement and unlock price.

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "foundation/gamedata/campaign/upgrade_data.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

// An upgrade whose slot the slots table lacks.
class UpgradeSlotNotFoundException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class UpgradeSlotData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t index = 0;
    UpgradeData::SlotType type = UpgradeData::SlotType::Armor;
    std::int32_t level = 0;  // the level the hero or mate must have reached
    std::int32_t price = 0;
};

class UpgradeSlotsDB final : public AbstractDB<UpgradeSlotsDB, UpgradeSlotData> {
  public:
    static constexpr std::string_view FILE_NAME = "UpgradeSlotsDB";
    static constexpr std::uint8_t VERSION = 1;

    // The hero's armours use Armor slots, the genes Genes slots, every other target Mates slots.
    static UpgradeData::SlotType GetSlotType(UpgradeData::TargetType targetType);
    // The first slot of the target's kind with that index; nullptr when none.
    static const UpgradeSlotData* Get(UpgradeData::TargetType targetType, std::int32_t slotIndex);
    // The first slot matching the upgrade's slot index and slot type; nullptr when none.
    static const UpgradeSlotData* Get(const UpgradeData& upgrade);
    // As Get(upgrade), but a missing slot throws UpgradeSlotNotFoundException.
    static const UpgradeSlotData& GetRequired(const UpgradeData& upgrade);

    using AbstractDB::Get;
};

}  // namespace BrasskeepServer::GameData
