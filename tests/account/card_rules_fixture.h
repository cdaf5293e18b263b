#pragma once
// A small content set for the card, deck and squad rules, and an account that holds some of it.
//
// Cards: 1 rifle (greater 2), 2 rifle+ (lesser 1), 3 scope (Scout only, at most 2 a deck), 4
// shield (its greater card 98 is missing from the table), 5 medkit (at most 6 a deck), 6 pistol
// (greater 7), 7 pistol+ (Scout only). A full deck is 6 cards. Free decks: 11 PowerArmor [1, 1,
// 5], 12 Juggernaut [5, 5], 13 Scout [3, 5]; 9 the extra starter cards [5]. Upgrades: 31 and 32
// share PowerArmor slot 1; 41 and 42 share Mate2 slot 0, 43 is Mate2 slot 1; 51 is Mate1 slot 0.
// Slot prices: Armor 1 150, Mates 0 100, Mates 1 350. A mate level costs level x 100, 5 is the
// highest, an armour 750.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/cash_operation_type.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/binary_writer.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/table_records.h"

namespace BrasskeepTest {

using BrasskeepServer::AccountData;
using BrasskeepServer::GameData::UpgradeData;

inline BrasskeepServer::GameData::CardData RulesCard(std::int32_t id, std::int32_t restriction,
                                                     std::vector<bool> armours, std::int32_t lesser = 0,
                                                     std::int32_t greater = 0) {
    BrasskeepServer::GameData::CardData card = BrasskeepServer::GameData::BattleTablesTest::MakeCard(id);
    card.amountRestriction = restriction;
    card.armorCompatibility = std::move(armours);
    card.lesserCardId = lesser;
    card.greaterCardId = greater;
    return card;
}

inline void AddRulesUpgrade(std::int32_t id, UpgradeData::TargetType target, std::int32_t slotIndex) {
    UpgradeData upgrade;
    upgrade.id = id;
    upgrade.targetType = target;
    upgrade.slotType = BrasskeepServer::GameData::UpgradeSlotsDB::GetSlotType(target);
    upgrade.slotIndex = slotIndex;
    AddRecord<BrasskeepServer::GameData::UpgradesDB>(upgrade);
}

inline void AddRulesSlot(std::int32_t id, UpgradeData::SlotType type, std::int32_t index,
                         std::int32_t price) {
    BrasskeepServer::GameData::UpgradeSlotData slot;
    slot.id = id;
    slot.type = type;
    slot.index = index;
    slot.price = price;
    AddRecord<BrasskeepServer::GameData::UpgradeSlotsDB>(slot);
}

// The account file's bytes: what a refused rule must leave as they were.
inline std::vector<std::uint8_t> AccountBytes(const AccountData& account) {
    BrasskeepServer::BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

class CardRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace BrasskeepServer::GameData;
        using Target = UpgradeData::TargetType;
        GameParameters::ResetToDefaults();
        GameParameters::maxDeckSize = 6;
        GameParameters::mateMaxLevel = 5;
        GameParameters::mateLevelUpPriceCoeff = 100;
        GameParameters::armorUnlockPrice = 750;
        GameParameters::freeDeckPowerArmor = 11;
        GameParameters::freeDeckJuggernaut = 12;
        GameParameters::freeDeckScout = 13;
        GameParameters::freeCardsDeckId = 9;
        const std::vector<bool> all{true, true, true};
        const std::vector<bool> scout{false, false, true};
        CardsDB::SetItems({RulesCard(1, 3, all, 0, 2), RulesCard(2, 3, all, 1), RulesCard(3, 2, scout),
                           RulesCard(4, 3, all, 0, 98), RulesCard(5, 6, all), RulesCard(6, 3, all, 0, 7),
                           RulesCard(7, 3, scout, 6)});
        const auto deck = [](std::int32_t id, std::vector<std::int32_t> cards) {
            return DeckData(id, cards);
        };
        DecksDB::SetItems({deck(11, {1, 1, 5}), deck(12, {5, 5}), deck(13, {3, 5}), deck(9, {5})});
        AddRulesUpgrade(31, Target::HeroPowerArmor, 1);
        AddRulesUpgrade(32, Target::HeroPowerArmor, 1);
        AddRulesUpgrade(41, Target::Mate2, 0);
        AddRulesUpgrade(42, Target::Mate2, 0);
        AddRulesUpgrade(43, Target::Mate2, 1);
        AddRulesUpgrade(51, Target::Mate1, 0);
        AddRulesSlot(1, UpgradeData::SlotType::Armor, 1, 150);
        AddRulesSlot(2, UpgradeData::SlotType::Mates, 0, 100);
        AddRulesSlot(3, UpgradeData::SlotType::Mates, 1, 350);

        account.name = "Rules";  // a nameless account cannot be written
        account.cash = std::vector<std::int32_t>{1000, 50, 0, 0, 0};
        account.matesData = std::vector<AccountData::MateConfig>(AccountData::MATES_COUNT);
        for (AccountData::MateConfig& mate : *account.matesData) {
            mate.level = 1;
        }
        Own(1, 4);
        Own(5, 6);
        Own(3, 2);
        account.decks[0].emplace();
        account.decks[0]->cards = {{1, 3}, {5, 3}};
    }
    void TearDown() override {
        using namespace BrasskeepServer::GameData;
        DecksDB().Clear();
        CardsDB().Clear();
        GameParameters::ResetToDefaults();
    }

    void Own(std::int32_t cardId, std::int32_t count) {
        account.cardsOwned[cardId] = AccountData::AccountCard(cardId, count);
    }
    std::int32_t Owned(std::int32_t cardId) const {
        const AccountData::AccountCard* owned = account.cardsOwned.find(cardId);
        return owned == nullptr ? -1 : owned->count;
    }
    AccountData::AccountDeck& Deck(AccountData::ArmorType armor) {
        return *account.decks[static_cast<std::size_t>(armor)];
    }

    // A storage hook for the currency that writes down what it hears in `heard`.
    std::function<void(BrasskeepServer::CashOperationType)> HeardCash() {
        return [this](BrasskeepServer::CashOperationType type) {
            heard.push_back("cash " + std::to_string(static_cast<int>(type)));
        };
    }

    std::vector<std::string> heard;
    ScopedTables<BrasskeepServer::GameData::UpgradesDB, BrasskeepServer::GameData::UpgradeSlotsDB> tables;
    AccountData account;
};

}  // namespace BrasskeepTest
