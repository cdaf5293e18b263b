/*
 * Answers two questions about the upgrades table by scanning it once and remembering the result:
 * which upgrade shares a slot with a given one, and which upgrade of a target needs a given level.
 * The level lookup also depends on the slots table, which must be loaded first.
 */
#include "foundation/gamedata/campaign/upgrades_db.h"

#include <string>

namespace BrasskeepServer::GameData {

std::int32_t UpgradesDB::GetPairedUpgrade(std::int32_t id) {
    if (const auto it = upgradePairs_.find(id); it != upgradePairs_.end()) {
        return it->second;
    }
    const UpgradeData& upgrade = Get(id);
    for (const UpgradeData& other : Iterator()) {
        if (other.id != id && other.targetType == upgrade.targetType &&
            other.slotIndex == upgrade.slotIndex) {
            // Storing both directions spares the partner its own scan. A failed search stores
            // nothing and is repeated next time.
            upgradePairs_[id] = other.id;
            upgradePairs_[other.id] = id;
            return other.id;
        }
    }
    throw PairedUpgradeNotFoundException("No paired upgrade found for id=" + std::to_string(id));
}

const UpgradeData* UpgradesDB::Get(UpgradeData::TargetType target, std::int32_t level) {
    // Targets run from 0 to 9, so the factor 10 keeps keys distinct: Mate2 (5) at level 12 gives
    // 125.
    const std::int32_t key = static_cast<std::int32_t>(target) + level * 10;
    if (const auto it = mateUpgradesBySlots_.find(key); it != mateUpgradesBySlots_.end()) {
        return it->second.get();
    }
    Record found;
    for (const Record& upgrade : GetAll()) {
        if (upgrade->targetType == target && upgrade->GetSlotRequiredLevel() == level) {
            found = upgrade;
            break;
        }
    }
    mateUpgradesBySlots_[key] = found;
    return found.get();
}

// Cached ids and records belong to the old table and must go with it.
void UpgradesDB::OnClear() {
    upgradePairs_.clear();
    mateUpgradesBySlots_.clear();
}

}  // namespace BrasskeepServer::GameData

namespace Utils {

BrasskeepServer::OrderedMap<std::int32_t, std::vector<std::int32_t>> FindAllUpgrades(
    BrasskeepServer::GameData::UpgradeData::TargetType targetType) {
    BrasskeepServer::OrderedMap<std::int32_t, std::vector<std::int32_t>> slots;
    for (const auto& upgrade : BrasskeepServer::GameData::UpgradesDB::Iterator()) {
        if (upgrade.targetType == targetType) {
            slots[upgrade.slotIndex].push_back(upgrade.id);
        }
    }
    return slots;
}

}  // namespace Utils
