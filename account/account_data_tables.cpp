// The rules of AccountData that read game-data tables: cards of a deck, upgrades, missions,
// experience and the PvP groups.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "account/account_data.h"
#include "account/operations_calculator.h"
#include "foundation/core/log.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

using GameData::GameParameters;
using GameData::PvpGroupData;
using GameData::PvpGroupsDB;
using GameData::UpgradeData;
using TargetType = GameData::UpgradeData::TargetType;

std::vector<GameData::CardsDB::Record> AccountData::AccountDeck::ToCardsList() const {
    std::vector<GameData::CardsDB::Record> list;
    for (const DeckCard& card : cards) {
        // Deck entries can stay at 0 once their cards are taken out, so they are skipped before
        // the table lookup. Other entries are looked up once and repeated: counts {2, 0, 1} give a
        // list of three.
        if (card.count <= 0) {
            continue;
        }
        const GameData::CardsDB::Record record = GameData::CardsDB::Get(card.cardId);
        for (std::int32_t i = 0; i < card.count; ++i) {
            list.push_back(record);
        }
    }
    return list;
}

// Target types place the units after the three armours: unit 0 becomes type 3 and unit 6 becomes
// type 9. The range is checked because the cast itself would accept a value that names no unit.
TargetType AccountData::GetUnitTargetType(PlayerUnits unit) {
    const auto v = static_cast<std::int32_t>(unit);
    if (v < 0 || v > 6) {
        throw std::invalid_argument("Unhandled player unit type: " + EnumText(unit));
    }
    return static_cast<TargetType>(v + 3);
}

// Armours keep their own number, 0 to 2, so they cannot collide with the types GetUnitTargetType
// returns.
TargetType AccountData::GetArmorUpgradeType(ArmorType armor) {
    const auto v = static_cast<std::int32_t>(armor);
    if (v < 0 || v > 2) {
        throw std::invalid_argument("Unhandled armor type: " + EnumText(armor));
    }
    return static_cast<TargetType>(v);
}

bool AccountData::IsUpgradeSelected(std::int32_t upgradeId) const {
    return std::find(upgrades.begin(), upgrades.end(), upgradeId) != upgrades.end();
}

// Holding either upgrade of a pair means the slot is open.
bool AccountData::IsUpgradeSlotUnlocked(std::int32_t upgradeId) const {
    return IsUpgradeSelected(upgradeId) ||
           IsUpgradeSelected(GameData::UpgradesDB::GetPairedUpgrade(upgradeId));
}

std::int32_t AccountData::GetSlotUpgrade(const UpgradeData& upgradeData) const {
    for (std::int32_t held : upgrades) {
        const UpgradeData& upgrade = GameData::UpgradesDB::Get(held);
        // Index and target must both match. The first held match wins, and -1 means that no held
        // upgrade fills the slot.
        if (upgrade.slotIndex == upgradeData.slotIndex && upgrade.targetType == upgradeData.targetType) {
            return held;
        }
    }
    return -1;
}

std::int32_t AccountData::GetLevelOf(TargetType type) const {
    const auto v = static_cast<std::int32_t>(type);
    // Types 0 to 2 are the armours and 3 is unit 0; all four follow the hero's level.
    // GetMaxLevelOf splits at the same value, so the two must change together.
    if (v <= 3) {
        return level;
    }
    return GetMateData(static_cast<Mate>(v - 4)).level;
}

std::int32_t AccountData::GetMaxLevelOf(TargetType type) {
    return static_cast<std::int32_t>(type) <= 3 ? GameParameters::heroMaxLevel : GameParameters::mateMaxLevel;
}

bool AccountData::IsSuitable(const GameData::UpgradeSlotData& slotData, TargetType targetType) const {
    return GetLevelOf(targetType) >= slotData.level;
}

bool AccountData::HasAvailableUpgradeSlots(TargetType targetType) const {
    return HasAvailableUpgradeSlots(
        [targetType](const UpgradeData& u) { return u.targetType == targetType; });
}

bool AccountData::HasAvailableUpgradeSlots(const std::function<bool(const UpgradeData&)>& match) const {
    for (const UpgradeData& upgrade : GameData::UpgradesDB::Iterator()) {
        if (IsUpgradeSlotUnlocked(upgrade.id) || !match(upgrade)) {
            continue;
        }
        const GameData::UpgradeSlotData* slot = GameData::UpgradeSlotsDB::Get(upgrade);
        // An upgrade without a slot record is passed over. Only the level is tested here, not
        // whether the account can pay.
        if (slot != nullptr && IsSuitable(*slot, upgrade.targetType)) {
            return true;
        }
    }
    return false;
}

bool AccountData::IsMissionAvailable(const GameData::MissionData& mission) const {
    const auto met = [this](std::int32_t challenge) {
        // A requirement of 0 means there is none, and a challenge completed by money opens the
        // mission as well.
        return challenge == 0 || IsChallengeCompleted(challenge) || IsChallengeCompletedByMoney(challenge);
    };
    return met(mission.requiredChallenge) && met(mission.requiredChallenge2);
}

bool AccountData::WillAccountLevelUp(std::int32_t xpAdded) const {
    if (xpAdded == 0 || IsHeroReachedMaxLevel()) {
        return false;
    }
    // The sum is made in 64 bits, so a large reward cannot overflow int32 and compare as negative.
    return std::int64_t{heroExperience} + xpAdded >= OperationsCalculator::GetHeroXpToNextLevel(level);
}

void AccountData::AddExperience(std::int32_t xp) {
    const std::int32_t oldLevel = level;
    const std::int32_t oldExperience = heroExperience;
    if (IsHeroReachedMaxLevel()) {
        return;
    }
    heroExperience = WrappingAdd(heroExperience, xp);
    std::int32_t need = OperationsCalculator::GetHeroXpToNextLevel(level);
    if (heroExperience < need) {
        return;
    }
    // Each pass pays for one level and carries the rest over. If levels 1, 2 and 3 cost 100, 150
    // and 200, then 300 experience from zero at level 1 ends at level 3 with 50. Reaching the
    // maximum level ends the loop with the remainder kept.
    while (!IsHeroReachedMaxLevel()) {
        ++level;
        heroExperience -= need;
        need = OperationsCalculator::GetHeroXpToNextLevel(level);
        if (heroExperience < need) {
            break;
        }
    }
    Log::Debug("Player level up. user_id:" + std::to_string(id) + "; name: '" + name.value_or("") +
               "'; Old_level: " + std::to_string(oldLevel) +
               "; Level_delta: " + std::to_string(level - oldLevel) +
               "; New_level: " + std::to_string(level) + "; Old_XP: " + std::to_string(oldExperience) +
               "; XP_delta: " + std::to_string(xp) + "; New_XP: " + std::to_string(heroExperience));
}

std::shared_ptr<const PvpGroupData> AccountData::GetPvpGroup(std::int32_t rating) {
    for (const PvpGroupsDB::Record& group : PvpGroupsDB::GetAll()) {
        // The first match wins, so this is the highest group reached only while the table lists
        // groups from the highest required rating down.
        if (group->requiredRating <= rating) {
            return group;
        }
    }
    Log::Error("Not found pvp group for rating: " + std::to_string(rating) +
               ", groups count=" + std::to_string(PvpGroupsDB::Count()));
    // GetLeague and others dereference the result without a null test, so a default group stands
    // in.
    return std::make_shared<const PvpGroupData>();
}

std::int32_t AccountData::GetLeague() const {
    return GetPvpGroup()->GetLeague();
}

std::int32_t AccountData::GetPvpGroupRatingScoresCount(std::int32_t rating) {
    const std::shared_ptr<const PvpGroupData> group = GetPvpGroup(rating);
    // The next group up has the id one lower, so the result is the width of the rating band: if
    // group 5 starts at 1000 and group 4 at 1200, a rating in group 5 gives 200. The top group has
    // no such neighbour and gives -1.
    if (!PvpGroupsDB::Contains(group->id - 1)) {
        return -1;
    }
    return PvpGroupsDB::Get(group->id - 1).requiredRating - group->requiredRating;
}

bool AccountData::IsLowPvpGroup(std::int32_t rating) {
    return PvpGroupsDB::Get(GameParameters::pvpMinimumGroupId).requiredRating >= rating;
}

}  // namespace BrasskeepServer
