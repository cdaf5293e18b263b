/*
 * Finds the slot record that belongs to an upgrade or to a target and slot index. Each lookup ends
 * in FindSlot, a linear scan on index and slot type; they differ in where the type comes from and
 * in how a missing slot is reported.
 */
#include "foundation/gamedata/campaign/upgrade_slots_db.h"

#include <string>

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& UpgradeSlotData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpgradeSlotData, index, {.code = 1, .name = "slot_index"}),
        BK_FIELD(UpgradeSlotData, type, {.code = 2, .name = "slot_type"}),
        BK_FIELD(UpgradeSlotData, level, {.code = 3, .name = "level_requirement"}),
        BK_FIELD(UpgradeSlotData, price, {.code = 4, .name = "price"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpgradeSlotData, AbstractData>(
        "UpgradeSlotData", "BrasskeepServer.GameData.UpgradeSlotData", fields);
    return info;
}

namespace {

// Indexes repeat across slot types, so both values must match. The caller gets a non-owning
// pointer.
const UpgradeSlotData* FindSlot(std::int32_t slotIndex, UpgradeData::SlotType type) {
    for (const UpgradeSlotData& slot : UpgradeSlotsDB::Iterator()) {
        if (slot.index == slotIndex && slot.type == type) {
            return &slot;
        }
    }
    return nullptr;
}

}  // namespace

// Relies on the numeric order of TargetType: 0 to 2 are armours, 3 is the genes, and whatever lies
// above counts as a mate. A new target must be numbered with this in mind.
UpgradeData::SlotType UpgradeSlotsDB::GetSlotType(UpgradeData::TargetType targetType) {
    const auto value = static_cast<std::int32_t>(targetType);
    if (value < static_cast<std::int32_t>(UpgradeData::TargetType::HeroGenetic)) {
        return UpgradeData::SlotType::Armor;
    }
    if (targetType == UpgradeData::TargetType::HeroGenetic) {
        return UpgradeData::SlotType::Genes;
    }
    return UpgradeData::SlotType::Mates;
}

const UpgradeSlotData* UpgradeSlotsDB::Get(UpgradeData::TargetType targetType, std::int32_t slotIndex) {
    return FindSlot(slotIndex, GetSlotType(targetType));
}

// Uses the type stored in the upgrade, whereas the overload above derives it from the target.
const UpgradeSlotData* UpgradeSlotsDB::Get(const UpgradeData& upgrade) {
    return FindSlot(upgrade.slotIndex, upgrade.slotType);
}

// Lets callers use the slot without a null check; the exception names the index, type and upgrade
// id.
const UpgradeSlotData& UpgradeSlotsDB::GetRequired(const UpgradeData& upgrade) {
    const UpgradeSlotData* slot = Get(upgrade);
    if (slot == nullptr) {
        throw UpgradeSlotNotFoundException("No upgrade slot " + std::to_string(upgrade.slotIndex) +
                                           " of type " + std::string(EnumName(upgrade.slotType)) +
                                           " for upgrade id=" + std::to_string(upgrade.id));
    }
    return *slot;
}

}  // namespace BrasskeepServer::GameData
