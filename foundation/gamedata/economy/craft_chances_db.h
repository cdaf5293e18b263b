#pragma once
// The chances of each card rarity when crafting at one craft level, in thousandths.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

// A craft-chance record whose rarities do not add up to MAX_CHANCE.
class CraftChancesException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CraftChanceData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    static constexpr std::int32_t MAX_CHANCE = 1000;

    std::int32_t rarity0 = 0;
    std::int32_t rarity1 = 0;
    std::int32_t rarity2 = 0;
    std::int32_t rarity3 = 0;
    std::int32_t rarity4 = 0;
    std::int32_t failChance = 0;

    // rarity0 to rarity4; the same array on every call.
    const std::array<std::int32_t, 5>& ToSimpleArray() const;
    // Element i holds the sum of the first i + 1 rarities, for the first four rarities. Throws
    // CraftChancesException on every call while the five rarities do not add up to MAX_CHANCE.
    const std::array<std::int32_t, 4>& ToCalculatedArray() const;

  private:
    // Derived from the stored fields on first use; records are otherwise read-only.
    mutable std::optional<std::array<std::int32_t, 5>> simpleArray_;
    mutable std::optional<std::array<std::int32_t, 4>> calculatedArray_;
};

class CraftChancesDB final : public AbstractDB<CraftChancesDB, CraftChanceData> {
  public:
    static constexpr std::string_view FILE_NAME = "CraftChancesDB";

    using AbstractDB::Get;
    // By craft level (the account rules' AccountUtils::CraftLevel: Level1 0 ... Booster 4), which is
    // the record's id.
    template <class CraftLevel>
    requires std::is_enum_v<CraftLevel>
    static const CraftChanceData& Get(CraftLevel craftLevel) {
        return Get(static_cast<std::int32_t>(craftLevel));
    }
};

}  // namespace BrasskeepServer::GameData
