#pragma once
// Enumerations of the account (AccountData::ArmorType, AccountData::PlayerUnits) that the cards
// and unit templates store. The account record sits above the tables and names them as its own.

#include <cstdint>

namespace BrasskeepServer::AccountTypes {

// One armour flag per value on a card, in this order.
enum class ArmorType : std::int32_t { PowerArmor = 0, Juggernaut = 1, Scout = 2 };

// A unit template's playerUnitType.
enum class PlayerUnits : std::int32_t {
    ForcedMate = -2,
    None = -1,
    Hero = 0,
    Mate1 = 1,
    Mate2 = 2,
    Mate3 = 3,
    Scout = 4,
    Jugg = 5,
    Mate6 = 6,
};

}  // namespace BrasskeepServer::AccountTypes
