#pragma once
// An upgrade of the player's squad: it belongs to one target (an armour of the hero, the hero's
// genes or one of six mates), sits in a numbered slot of that target and, applied to a battle
// unit, inserts cards into its deck and may show an accessory on the model.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_data.h"

namespace BrasskeepServer::GameData {

class UpgradeData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    enum class TargetType : std::int32_t {
        HeroPowerArmor = 0,
        HeroJuggernaut = 1,
        HeroScout = 2,
        HeroGenetic = 3,
        Mate1 = 4,
        Mate2 = 5,
        Mate3 = 6,
        Mate4 = 7,
        Mate5 = 8,
        Mate6 = 9,
    };
    enum class SlotType : std::int32_t { Armor = 0, Genes = 1, Mates = 2 };
    enum class BonusTypes : std::int32_t {
        DeckInsert = 0,
        AddBuff = 1,
        AddHeroBuffOnMates = 2,
        AddCards = 3
    };

    TargetType targetType = TargetType::HeroPowerArmor;
    SlotType slotType = SlotType::Armor;
    std::int32_t slotIndex = 0;
    BonusTypes bonusType = BonusTypes::DeckInsert;
    std::int32_t value = 0;         // the deck id (DeckInsert) or card id (AddCards)
    std::int32_t visualBonus = -1;  // accessory type shown on the model, -1 for none
    std::string imageName;
    std::int32_t value2 = 0;  // the number of cards (AddCards)

    static bool IsHeroTargetType(TargetType type) { return static_cast<std::int32_t>(type) <= 3; }
    bool IsHeroTargetType() const { return IsHeroTargetType(targetType); }
    // The target as an armour type of the same number (AccountData::ArmorType).
    std::int32_t ToArmorType() const { return static_cast<std::int32_t>(targetType); }

    // Whether the upgrade reaches a unit in the pass for `upgradeType`: a mate upgrade its mate, a
    // hero upgrade the main hero, and other units only when it is AddHeroBuffOnMates. The battle
    // unit (which lives with the rules) needs only IsMainHero().
    template <class Unit>
    requires requires(const Unit& u) {
        { u.IsMainHero() } -> std::convertible_to<bool>;
    }
    bool IsValidFor(const Unit& unit, TargetType upgradeType) const {
        return IsValidFor(static_cast<bool>(unit.IsMainHero()), upgradeType);
    }
    bool IsValidFor(bool unitIsMainHero, TargetType upgradeType) const;

    // The level requirement of the upgrade's slot; throws when UpgradeSlotsDB lacks the slot.
    std::int32_t GetSlotRequiredLevel() const;
};

std::string_view EnumName(UpgradeData::TargetType v);
std::string_view EnumName(UpgradeData::SlotType v);
std::string_view EnumName(UpgradeData::BonusTypes v);

}  // namespace BrasskeepServer::GameData
