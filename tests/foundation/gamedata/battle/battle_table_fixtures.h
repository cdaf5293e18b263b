#pragma once
// Shared set-up of the battle-table tests: empty tables around each test, a valid card to start
// from, and stand-ins for the battle unit and cell that the card target queries read.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/battle/weapon_tables.h"

namespace BrasskeepServer::GameData::BattleTablesTest {

inline void ClearBattleTables() {
    CardsDB().Clear();
    UnitsDB().Clear();
    WeaponsDB::Instance().Clear();
    WeaponsVisualDB::Instance().Clear();
    AmmoDB::Instance().Clear();
    CoversDB::Instance().Clear();
}

class EmptyBattleTables : public ::testing::Test {
  protected:
    void SetUp() override { ClearBattleTables(); }
    void TearDown() override { ClearBattleTables(); }
};

// A valid card: one armour flag, one copy allowed.
inline CardData MakeCard(std::int32_t id, std::string name = "card") {
    CardData card;
    card.id = id;
    card.name = std::move(name);
    card.amountRestriction = 1;
    card.armorCompatibility = {true};
    card.additionalActionType = CardData::ActionType::None;
    return card;
}

// Cards 1 -> 2 -> ... -> n of one upgrade chain, base first.
inline std::vector<CardData> MakeChain(std::int32_t firstId, int length) {
    std::vector<CardData> cards;
    for (int k = 0; k < length; ++k) {
        CardData card = MakeCard(firstId + k, "chain" + std::to_string(k));
        card.lesserCardId = k == 0 ? 0 : firstId + k - 1;
        card.greaterCardId = k + 1 == length ? 0 : firstId + k + 1;
        cards.push_back(std::move(card));
    }
    return cards;
}

struct FakeCell;

struct FakeUnit {
    std::int32_t team = 0;
    std::int32_t movePoints = 0;
    std::int32_t health = 10;
    std::int32_t maxHealth = 10;
    std::int32_t defencePoints = 0;
    bool targetable = true;
    const FakeCell* cell = nullptr;

    bool IsTargetable() const { return targetable; }
    const FakeCell* GetCell() const { return cell; }
};

struct FakeCell {
    const FakeUnit* occupant = nullptr;
    bool busy = false;
    bool shootable = true;

    const FakeUnit* GetOccupant() const { return occupant; }
    bool IsBusy() const { return busy; }
    bool IsShootable() const { return shootable; }
};

}  // namespace BrasskeepServer::GameData::BattleTablesTest
