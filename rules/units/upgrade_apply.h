#pragma once
// Account upgrades on a battle unit. The upgrade record lives in the game data, below the rules,
// so applying one to a ServerUnit is here: UpgradeApply::Apply is the upgrade's Apply, and
// ApplyUpgrades the passes by target type that a spawned unit gets.

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/gamedata/battle/account_types.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/campaign/upgrade_data.h"

namespace BrasskeepServer {

class ServerUnit;

class UpgradeApply {
  public:
    UpgradeApply() = delete;

    // The accessory (not for a hero buff on another unit than the hero), then the deck or the
    // upgraded cards shuffled into the unit's deck.
    static void Apply(const GameData::UpgradeData& upgrade, ServerUnit& unit);
    // The hero: its armour's upgrades, then the genetic ones. Any other unit: its own mate
    // upgrades (a mate), then the hero's armour and genetic upgrades meant for mates. Each pass
    // walks the ids in list order; an id the upgrades table lacks throws the table's error.
    static void ApplyUpgrades(AccountTypes::ArmorType heroArmor, std::span<const std::int32_t> upgrades,
                              ServerUnit& unit);
    // The card climbed along its greaterCardId chain by the unit's levels above requiredLevel,
    // divided by the game parameter of its level band; a coefficient of 0 or less climbs nothing.
    static std::shared_ptr<const GameData::CardData> GetUpgradeCardForUnit(std::int32_t requiredLevel,
                                                                           std::int32_t unitLevel,
                                                                           std::int32_t cardId);

  private:
    static void ApplyPass(AccountTypes::ArmorType heroArmor, std::span<const std::int32_t> upgrades,
                          GameData::UpgradeData::TargetType upgradeType, ServerUnit& unit);
};

}  // namespace BrasskeepServer
