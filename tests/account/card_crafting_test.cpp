/*
 * Tests how a crafted card is chosen: a first draw out of 1000 picks the rarity from the chances
 * of the craft level, and a second picks one of the cards of that rarity in the account's craft
 * groups. The random answers are scripted, so the expected ids can be worked out by hand. The
 * candidates come from caches built out of CardsDB and shared by the whole process, so the tables
 * are filled before the caches are first used, or ReloadCardsCaches follows the change. Further
 * tests cover the caches themselves, the walk down to a base card, and the cards open to bots.
 */
#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <thread>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "account/account_utils.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/economy/craft_groups_db.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::AddRecord;
using BrasskeepTest::ScopedRandom;
using GameData::CardData;
using GameData::CardsDB;
using CraftLevel = AccountUtils::CraftLevel;

// A lesserCardId of 0 makes a base card; another value makes the upgraded form of that card. The
// cards fit armours 0 and 2, which leaves armour 1 without any.
CardData Card(std::int32_t id, CardData::Rarity rarity, std::int32_t craftGroup,
              std::int32_t lesserCardId = 0) {
    CardData card = GameData::BattleTablesTest::MakeCard(id);
    card.armorCompatibility = {true, false, true};
    card.rarity = rarity;
    card.craftGroup = craftGroup;
    card.lesserCardId = lesserCardId;
    return card;
}

// The five shares run from Common to Legendary. Nothing is checked here, so a test can also store
// a record whose shares do not add up to 1000.
void AddChances(CraftLevel level, std::array<std::int32_t, 5> chances, std::int32_t failChance = 0) {
    GameData::CraftChanceData record;
    record.id = static_cast<std::int32_t>(level);
    record.rarity0 = chances[0];
    record.rarity1 = chances[1];
    record.rarity2 = chances[2];
    record.rarity3 = chances[3];
    record.rarity4 = chances[4];
    record.failChance = failChance;
    AddRecord<GameData::CraftChancesDB>(record);
}

// A group closed to bots still has a record. A card whose group has no record at all is a
// different case, which is also refused but logs an error.
void AddCraftGroup(std::int32_t id, bool forBots) {
    GameData::CraftGroupData group;
    group.id = id;
    group.name = "group" + std::to_string(id);
    group.availableForBot = forBots ? 1 : 0;
    AddRecord<GameData::CraftGroupsDB>(group);
}

class CardCrafting : public ::testing::Test {
  protected:
    // CardsDB is not among the scoped tables below, so it is cleared by hand. The caches go with
    // it, as they would otherwise still list the cards of an earlier test.
    void SetUp() override {
        CardsDB().Clear();
        AccountUtils::ClearCardsCaches();
    }
    void TearDown() override {
        CardsDB().Clear();
        AccountUtils::ClearCardsCaches();
    }
    // One base card of each rarity in craft group 0: ids 10 (Common) to 14 (Legendary).
    static void OneCardPerRarity() {
        std::vector<CardData> cards;
        for (int r = 0; r < 5; ++r) {
            // Rarity r gets id 10 + r, so a crafted id tells directly which rarity was drawn.
            cards.push_back(Card(10 + r, static_cast<CardData::Rarity>(r), 0));
        }
        CardsDB::SetItems(std::move(cards));
    }

    BrasskeepTest::ScopedTables<GameData::CraftChancesDB, GameData::CraftGroupsDB> tables;
    AccountData account;
};

// The cumulative bounds are 600, 850, 950, 990 and 1000, and a draw belongs to the first bound
// above it: 599 is Common, 600 already Uncommon, 989 still Epic and 990 Legendary.
TEST_F(CardCrafting, TheFirstDrawPicksTheRarityAtTheCumulativeBoundariesAndTheSecondTheCard) {
    AddChances(CraftLevel::Level2, {600, 250, 100, 40, 10});
    OneCardPerRarity();
    const std::pair<int, std::int32_t> cases[] = {{0, 10},   {599, 10}, {600, 11}, {849, 11},
                                                  {850, 12}, {989, 13}, {990, 14}, {999, 14}};
    for (const auto& [draw, card] : cases) {
        ScopedRandom random{draw, 0};
        EXPECT_EQ(AccountUtils::CreateCard(CraftLevel::Level2, account, false), card) << "draw " << draw;
        // Ends the test if a draw is missing, because both requests are indexed next.
        ASSERT_EQ(random.Draws(), 2);
        EXPECT_EQ(random.Requests()[0].max, 1000);
        // One card fits the rarity, so the second draw has a single possible answer.
        EXPECT_EQ(random.Requests()[1].max, 1);
    }
}

TEST_F(CardCrafting, WithCommonsDisabledTheCommonShareGoesToUncommon) {
    AddChances(CraftLevel::Booster, {600, 250, 100, 40, 10});
    OneCardPerRarity();
    // 599 is the last draw that would give a Common. With the Common share added to its own,
    // Uncommon covers 0 to 849.
    ScopedRandom random{599, 0};
    EXPECT_EQ(AccountUtils::CreateCard(CraftLevel::Booster, account, true), 11);
}

TEST_F(CardCrafting, TheSecondDrawWalksTheAccountsCraftGroupsInTheirOrder) {
    // Shares of zero are passed over even by a draw of 0, which lands on Rare, the first share
    // above zero.
    AddChances(CraftLevel::Level1, {0, 0, 1000, 0, 0});
    // The table mixes the groups, but the candidates are counted group by group: 20 and 21 from
    // group 0, then 30, 31 and 32 from group 3. So k = 2 is the first card of group 3. Card 40 is
    // in a group the account lacks, which keeps the range at 5.
    CardsDB::SetItems({Card(30, CardData::Rarity::Rare, 3), Card(20, CardData::Rarity::Rare, 0),
                       Card(31, CardData::Rarity::Rare, 3), Card(21, CardData::Rarity::Rare, 0),
                       Card(32, CardData::Rarity::Rare, 3), Card(40, CardData::Rarity::Rare, 4)});
    account.craftGroups = {0, 3};
    const std::int32_t expected[] = {20, 21, 30, 31, 32};
    for (int k = 0; k < 5; ++k) {
        ScopedRandom random{0, k};
        EXPECT_EQ(AccountUtils::CreateCard(CraftLevel::Level1, account, false), expected[k]) << "k " << k;
        EXPECT_EQ(random.Requests()[1].max, 5);
    }
}

TEST_F(CardCrafting, NoCardInTheAccountsGroupsFailsAfterAnEmptySecondDraw) {
    AddChances(CraftLevel::Level1, {1000, 0, 0, 0, 0});
    OneCardPerRarity();
    // Card 10 has the drawn rarity but belongs to group 0, so an account with group 5 alone has
    // nothing to choose from.
    account.craftGroups = {5};
    ScopedRandom random{0};
    // EXPECT_THROW would check the type only; the catch block also compares the message.
    try {
        AccountUtils::CreateCard(CraftLevel::Level1, account, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Something went wrong while crafting card.");
    }
    EXPECT_EQ(random.Draws(), 1);  // Random(0) answers 0 without drawing
}

TEST_F(CardCrafting, UpgradedCardsAndUncraftableGroupsAreNeverCrafted) {
    AddChances(CraftLevel::Level1, {1000, 0, 0, 0, 0});
    // 50 is a base card, 51 its upgraded form, and 52 lies in group -1, so 50 is the only one that
    // may be crafted.
    CardsDB::SetItems({Card(50, CardData::Rarity::Common, 0), Card(51, CardData::Rarity::Common, 0, 50),
                       Card(52, CardData::Rarity::Common, -1)});
    const auto cache = AccountUtils::GetCardsByRarityCache();
    EXPECT_EQ(cache->at(0).at(0), std::vector<std::int32_t>{50});
    // The group -1 gets no key of its own in the cache.
    EXPECT_EQ(cache->at(0).size(), 1u);

    CardsDB::SetItems({Card(60, CardData::Rarity::Rare, 0)});
    // The caches were already built from the cards above, so they have to be rebuilt. The draw of
    // 0 then picks Common, for which no card is filed, and this shows as std::out_of_range, unlike
    // a rarity that merely has no card in the account's groups.
    AccountUtils::ReloadCardsCaches();
    ScopedRandom random{0};
    EXPECT_THROW(AccountUtils::CreateCard(CraftLevel::Level1, account, false), std::out_of_range);
}

TEST_F(CardCrafting, ACraftLevelWhoseChancesMissTheThousandFails) {
    // The shares add up to 910, so draws from 910 to 999 would match no rarity.
    AddChances(CraftLevel::Level3, {500, 200, 100, 100, 10});
    OneCardPerRarity();
    ScopedRandom random{};
    EXPECT_THROW(AccountUtils::CreateCard(CraftLevel::Level3, account, false),
                 GameData::CraftChancesException);
}

TEST_F(CardCrafting, TheArmourCacheFilesEachPlayerCardUnderEveryCompatibleArmour) {
    CardsDB::SetItems({Card(70, CardData::Rarity::Common, 0), Card(71, CardData::Rarity::Common, 0, 70),
                       Card(72, CardData::Rarity::Common, -1)});
    // The first key is the armour and the second the card type; the last tells a base card (0)
    // from its upgraded form (1). Unlike the rarity cache, this one keeps upgraded cards such as
    // 71.
    const auto cache = AccountUtils::GetCardsByArmorCache();
    const auto move = static_cast<std::int32_t>(CardData::Type::Move);
    EXPECT_EQ(cache->at(0).at(move).at(0).at(0), std::vector<std::int32_t>{70});
    EXPECT_EQ(cache->at(0).at(move).at(0).at(1), std::vector<std::int32_t>{71});
    EXPECT_EQ(cache->at(2).at(move).at(0).at(0), std::vector<std::int32_t>{70});
    // An armour that no card fits gets no key at all, so a reader must not assume an empty entry.
    EXPECT_FALSE(cache->contains(1));
}

TEST_F(CardCrafting, ARebuildReplacesTheCachesAndLeavesAHeldOneAsItWas) {
    CardsDB::SetItems({Card(80, CardData::Rarity::Epic, 0)});
    BrasskeepTest::CaptureLog log;
    // The first use builds the caches and logs it. Holding the pointer keeps this map alive
    // through the rebuild below.
    const auto before = AccountUtils::GetCardsByRarityCache();
    EXPECT_TRUE(log.Contains("AccountUtils: reloaded cards caches."));
    // Loaded once: the next use does not rebuild.
    log.Clear();
    // Compares the pointers, so a rebuilt map would fail here even with equal contents.
    EXPECT_EQ(AccountUtils::GetCardsByRarityCache(), before);
    EXPECT_FALSE(log.Contains("reloaded"));

    CardsDB::SetItems({Card(81, CardData::Rarity::Epic, 0)});
    AccountUtils::ReloadCardsCaches();
    // A rebuild publishes new maps and does not edit the old one, so a holder of the earlier map
    // still reads card 80 while a new caller gets 81.
    EXPECT_EQ(before->at(3).at(0), std::vector<std::int32_t>{80});
    EXPECT_EQ(AccountUtils::GetCardsByRarityCache()->at(3).at(0), std::vector<std::int32_t>{81});
}

// The caches' first use from two threads at once. Race-free by construction: every read and write
// of the two published pointers happens under _cardsCacheLock, and the maps they point to are
// built aside and never changed once published; this run (under ASan) shows both threads get
// complete, equal caches.
TEST_F(CardCrafting, FirstUseOfTheCachesFromTwoThreadsAtOnceGivesBothTheSameCaches) {
    std::vector<CardData> cards;
    for (int i = 0; i < 200; ++i) {
        cards.push_back(Card(1000 + i, static_cast<CardData::Rarity>(i % 5), i % 3));
    }
    CardsDB::SetItems(std::move(cards));
    for (int round = 0; round < 20; ++round) {
        // Each round needs the caches unbuilt again; otherwise only the first would exercise two
        // threads building them.
        AccountUtils::ClearCardsCaches();
        std::latch start(2);
        std::shared_ptr<const AccountUtils::CardsByRarity> rarity[2];
        std::shared_ptr<const AccountUtils::CardsByArmor> armor[2];
        // The latch releases both threads together. Each writes only its own array elements, which
        // are read after the joins, so the results need no lock.
        const auto use = [&](int t) {
            start.arrive_and_wait();
            rarity[t] = AccountUtils::GetCardsByRarityCache();
            armor[t] = AccountUtils::GetCardsByArmorCache();
        };
        std::thread a(use, 0);
        std::thread b(use, 1);
        a.join();
        b.join();
        ASSERT_TRUE(rarity[0] && rarity[1] && armor[0] && armor[1]);
        // Contents are compared, not pointers: the test asks for equal maps, not for one shared
        // object.
        EXPECT_EQ(*rarity[0], *rarity[1]);
        EXPECT_EQ(*armor[0], *armor[1]);
        // Rarity 4 needs i % 5 == 4 and group 2 needs i % 3 == 2, which meet at every 15th value
        // of i from 14 on: (194 - 14) / 15 + 1 = 13.
        EXPECT_EQ(rarity[0]->at(4).at(2).size(), 13u);  // ids 14, 29, ... 194
    }
}

TEST_F(CardCrafting, TheLesserCardWalkStopsAtTheBaseAMissingCardOrAfterAHundredSteps) {
    // Three chains: 3 leads to 2 and then 1, 7 leads to the absent 99, and 8 and 9 point at each
    // other.
    CardsDB::SetItems({Card(1, CardData::Rarity::Common, 0), Card(2, CardData::Rarity::Common, 0, 1),
                       Card(3, CardData::Rarity::Common, 0, 2), Card(7, CardData::Rarity::Common, 0, 99),
                       Card(8, CardData::Rarity::Common, 0, 9), Card(9, CardData::Rarity::Common, 0, 8)});
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(AccountUtils::GetMinimalLesserCardFor(3), 1);
    EXPECT_TRUE(log.Errors().empty());

    // The missing id itself is the answer, so a caller can receive an id with no card behind it.
    EXPECT_EQ(AccountUtils::GetMinimalLesserCardFor(7), 99);
    EXPECT_TRUE(log.Contains("Bad card id: 99. Not found card in bk_data.cards"));

    // Two steps lead from 8 back to 8, so after a hundred steps, an even number, the walk stands
    // at 8 again.
    EXPECT_EQ(AccountUtils::GetMinimalLesserCardFor(8), 8);
    EXPECT_TRUE(log.Contains("Bad card chain for card id: 8. Cycle!. Check lesser/greater card chain"));
}

TEST_F(CardCrafting, ABotMayUseACardOfTheSameKindWhoseGroupIsOpenToBots) {
    AddCraftGroup(0, true);
    AddCraftGroup(1, false);
    // Cards 1 and 2 are in the open group, 3 is in the closed one, and the group of 4 has no
    // record.
    CardsDB::SetItems({Card(1, CardData::Rarity::Common, 0), Card(2, CardData::Rarity::Rare, 0),
                       Card(3, CardData::Rarity::Common, 1), Card(4, CardData::Rarity::Common, 7)});
    BrasskeepTest::CaptureLog log;
    EXPECT_TRUE(AccountUtils::IsAvailableForBot(2));
    EXPECT_FALSE(AccountUtils::IsAvailableForBot(3));
    EXPECT_FALSE(AccountUtils::IsAvailableForBot(4));
    EXPECT_TRUE(
        log.Contains("Bad craft group id: 7. Not found craft group bk_data.craft_groups. Card id: 4"));
    EXPECT_FALSE(AccountUtils::IsAvailableForBot(55));
    EXPECT_TRUE(log.Contains("Bad card id: 55. Not found card in bk_data.cards"));
    // The filter keeps the order of its input and drops the cards that bots may not use.
    EXPECT_EQ(AccountUtils::GetAvailableForBotCardsOnly({3, 1, 2, 4}), (std::vector<std::int32_t>{1, 2}));

    {
        ScopedRandom random{1};
        // Card 3 is itself closed to bots, which leaves 1 and 2 as candidates, and the draw of 1
        // takes the second. The rarity need not match: 3 is Common and 2 is Rare.
        EXPECT_EQ(AccountUtils::GetRandomCardForAi(AccountTypes::ArmorType::PowerArmor, *CardsDB::Get(3)), 2);
    }
    // No such kind for the Juggernaut: logged, and the card itself.
    ScopedRandom none{};
    EXPECT_EQ(AccountUtils::GetRandomCardForAi(AccountTypes::ArmorType::Juggernaut, *CardsDB::Get(3)), 3);
}

TEST_F(CardCrafting, TheMinimalRarityIsTheFirstWithAChance) {
    AddChances(CraftLevel::Level1, {0, 0, 500, 400, 100});
    AddChances(CraftLevel::Level2, {0, 0, 0, 0, 0});
    EXPECT_EQ(AccountGameUtils::GetMinimalCardRarity(CraftLevel::Level1), 2);
    // With no share above zero the search ends at the last rarity, 4. Unlike crafting, this lookup
    // accepts chances that do not add up to 1000.
    EXPECT_EQ(AccountGameUtils::GetMinimalCardRarity(CraftLevel::Level2), 4);
}

}  // namespace
}  // namespace BrasskeepServer
