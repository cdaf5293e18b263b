/*
 * Applies an account's upgrades to one battle unit and looks up the card version that fits a
 * unit's level. The upgrade list is walked once for each target type the unit falls under, and an
 * upgrade takes effect in a walk only if it accepts the unit for that type. Cards therefore enter
 * the deck in the order of the walks. The card lookup stands apart and changes no unit.
 */
#include "rules/units/upgrade_apply.h"

#include <algorithm>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

using GameData::UpgradeData;

void UpgradeApply::Apply(const UpgradeData& upgrade, ServerUnit& unit) {
    const bool heroBuffOnOther =
        upgrade.bonusType == UpgradeData::BonusTypes::AddHeroBuffOnMates && !unit.IsMainHero();
    // A visualBonus of -1 means no accessory; 0 is passed on like any other value.
    if (upgrade.visualBonus != -1 && !heroBuffOnOther) {
        unit.AddVisualUpgrade(upgrade.visualBonus);
    }
    switch (upgrade.bonusType) {
        case UpgradeData::BonusTypes::DeckInsert:
            // A deck the table lacks has logged and inserts nothing.
            if (const GameData::DecksDB::Record deck = GameData::DecksDB::Get(upgrade.value)) {
                unit.InsertToDeckShuffled(
                    std::vector<ServerUnit::CardRecord>(deck->cards.begin(), deck->cards.end()));
            }
            break;
        case UpgradeData::BonusTypes::AddCards:
            unit.InsertUpgradeCardsToDeckShuffled(upgrade.value, upgrade.value2,
                                                  upgrade.GetSlotRequiredLevel());
            break;
        // Buff upgrades leave the deck alone and at most add the accessory above.
        case UpgradeData::BonusTypes::AddBuff:
        case UpgradeData::BonusTypes::AddHeroBuffOnMates:
            break;
    }
}

void UpgradeApply::ApplyUpgrades(AccountTypes::ArmorType heroArmor, std::span<const std::int32_t> upgrades,
                                 ServerUnit& unit) {
    const AccountTypes::PlayerUnits type = unit.playerUnitType;
    if (type != AccountTypes::PlayerUnits::ForcedMate && type != AccountTypes::PlayerUnits::None) {
        ApplyPass(heroArmor, upgrades, AccountData::GetUnitTargetType(type), unit);
        // The hero's own pass already covers armour and genetic upgrades; going on would apply
        // them twice.
        if (unit.IsMainHero()) {
            return;
        }
    }
    ApplyPass(heroArmor, upgrades, UpgradeData::TargetType::HeroGenetic, unit);
}

void UpgradeApply::ApplyPass(AccountTypes::ArmorType heroArmor, std::span<const std::int32_t> upgrades,
                             UpgradeData::TargetType upgradeType, ServerUnit& unit) {
    // Armour upgrades go before genetic ones through this nested call, which goes no deeper as
    // long as the armour's type is not HeroGenetic itself.
    if (upgradeType == UpgradeData::TargetType::HeroGenetic) {
        ApplyPass(heroArmor, upgrades, AccountData::GetArmorUpgradeType(heroArmor), unit);
    }
    for (const std::int32_t upgradeId : upgrades) {
        const UpgradeData& upgrade = GameData::UpgradesDB::Get(upgradeId);
        if (upgrade.IsValidFor(unit, upgradeType)) {
            Apply(upgrade, unit);
        }
    }
}

std::shared_ptr<const GameData::CardData> UpgradeApply::GetUpgradeCardForUnit(std::int32_t requiredLevel,
                                                                              std::int32_t unitLevel,
                                                                              std::int32_t cardId) {
    GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    const std::int32_t coeff = unitLevel < GameData::GameParameters::mateCardUpgradeLevelCoeff
                                   ? GameData::GameParameters::mateCardUpgradeCoeff
                                   : GameData::GameParameters::mateCardUpgradeCoeff2;
    // Whole steps only: with coeff 2, unit level 7 and required level 2 give 5 / 2 = 2 steps; a
    // unit below the required level gets 0.
    const std::int32_t steps = coeff > 0 ? std::max(0, unitLevel - requiredLevel) / coeff : 0;
    // The climb ends early at a card whose greaterCardId is 0. A link that yields no card ends it
    // too and makes the result null.
    for (std::int32_t step = 0; step < steps && card != nullptr && card->greaterCardId != 0; ++step) {
        card = GameData::CardsDB::Get(card->greaterCardId);
    }
    return card;
}

}  // namespace BrasskeepServer
