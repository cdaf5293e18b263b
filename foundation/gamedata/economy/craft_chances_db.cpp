/*
 * Turns the rarity chances of a craft record into arrays, plain or cumulative, built on first use
 * and kept in the record. The fields must therefore be filled before either method is first
 * called, as later changes would not reach a cached array.
 */
#include "foundation/gamedata/economy/craft_chances_db.h"

#include <string>

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& CraftChanceData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CraftChanceData, rarity0, {.code = 1, .name = "rarity0_chance"}),
        BK_FIELD(CraftChanceData, rarity1, {.code = 2, .name = "rarity1_chance"}),
        BK_FIELD(CraftChanceData, rarity2, {.code = 3, .name = "rarity2_chance"}),
        BK_FIELD(CraftChanceData, rarity3, {.code = 4, .name = "rarity3_chance"}),
        BK_FIELD(CraftChanceData, rarity4, {.code = 5, .name = "rarity4_chance"}),
        BK_FIELD(CraftChanceData, failChance, {.code = 6, .name = "fail_chance"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CraftChanceData, AbstractData>(
        "CraftChanceData", "BrasskeepServer.GameData.CraftChanceData", fields);
    return info;
}

const std::array<std::int32_t, 5>& CraftChanceData::ToSimpleArray() const {
    if (!simpleArray_) {
        simpleArray_ = std::array{rarity0, rarity1, rarity2, rarity3, rarity4};
    }
    return *simpleArray_;
}

// Chances 500, 300, 150, 40 and 10 give 500, 800, 950 and 990; adding the last 10 makes 1000, so
// the check passes. The fifth sum is left out because it always equals MAX_CHANCE. failChance
// takes no part in the total.
const std::array<std::int32_t, 4>& CraftChanceData::ToCalculatedArray() const {
    if (!calculatedArray_) {
        std::array<std::int32_t, 4> sums{rarity0, rarity1, rarity2, rarity3};
        // Starts at 1 because the first sum is rarity0 itself; each step adds the already summed
        // element before it.
        for (std::size_t i = 1; i < sums.size(); ++i) {
            sums[i] += sums[i - 1];
        }
        calculatedArray_ = sums;
    }
    // Checked on every call: a cached array must not let a bad record through the second time.
    if (rarity4 + calculatedArray_->back() != MAX_CHANCE) {
        throw CraftChancesException("Craft chances summ is not 100%, id=" + std::to_string(id));
    }
    return *calculatedArray_;
}

}  // namespace BrasskeepServer::GameData
