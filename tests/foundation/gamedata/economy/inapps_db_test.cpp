/*
 * Covers the in-app products and the records around them: product numbering, lookup by product,
 * markers of the cash packs, and the achievement tables with their store-specific SKUs. A
 * product's number doubles as its record id, so the numbering test guards the link between the
 * enum and stored data. Achievement keys are compared without regard to case.
 */
#include "foundation/gamedata/economy/inapps_db.h"

#include <gtest/gtest.h>

#include "foundation/gamedata/campaign/achievements_db.h"
#include "foundation/gamedata/economy/shop_items_test_db.h"
#include "tests/support/round_trip.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

using Product = InappData::Product;

TEST(InappDataTest, TheProductsAreNumberedInCatalogueOrder) {
    const std::pair<Product, const char*> cases[] = {
        {Product::CashPack1, "CashPack1"},
        {Product::StarterPack, "StarterPack"},
        {Product::GoogleEmberfellPack_3, "GoogleEmberfellPack_3"},
        {Product::Mate_6_3, "Mate_6_3"},
        {Product::RevolverSuggestion_1, "RevolverSuggestion_1"},
        {Product::RevolverSuggestion_90, "RevolverSuggestion_90"},
        {Product::EpicCardSave, "EpicCardSave"},
        {Product::QirTrophy_Pvp_Skip, "QirTrophy_Pvp_Skip"},
    };
    // The numbers are written out by hand, so inserting or removing a product in the middle of the
    // enum fails here: it would shift the later ones and make existing record ids point to other
    // products.
    const int numbers[] = {0, 5, 26, 33, 34, 123, 124, 131};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(static_cast<int>(cases[i].first), numbers[i]);
        EXPECT_EQ(EnumName(cases[i].first), cases[i].second);
    }
    // A number without an enumerator gives an empty name instead of failing.
    EXPECT_EQ(EnumName(static_cast<Product>(132)), "");
}

TEST(InappsDBTest, AProductsRecordIsFoundByTheProduct) {
    BrasskeepTest::ScopedTables<InappsDB> tables;
    InappData d;
    // The record is stored under the product's number, which is how Get finds it and how product()
    // can turn the id back into the enum.
    d.id = static_cast<std::int32_t>(Product::CashPack2);
    d.productId = "brasskeep.cash.2";
    d.ammount = 550;
    BrasskeepTest::AddRecord<InappsDB>(d);
    EXPECT_EQ(InappsDB::Get(Product::CashPack2).ammount, 550);
    EXPECT_EQ(InappsDB::Get(Product::CashPack2).product(), Product::CashPack2);
    EXPECT_THROW(InappsDB::Get(Product::CashPack3), RecordNotFoundException);
}

TEST(ShopItemsTestDataTest, OnlyTheFiveCashPacksHaveMarkers) {
    ShopItemsTestData d;
    d.cashPack1MarkerId = "a";
    d.cashPack2MarkerId = "b";
    d.cashPack3MarkerId = "c";
    d.cashPack4MarkerId = "d";
    d.cashPack5MarkerId = "e";
    // Products 0 to 4 are the cash packs, each with a marker of its own so that a mix-up shows.
    // Product 5 is StarterPack, which has none and gives empty text.
    const char* expected[] = {"a", "b", "c", "d", "e", ""};
    for (int product = 0; product <= 5; ++product) {
        EXPECT_EQ(d.GetCashPackMarkerIdByItem(static_cast<Product>(product)), expected[product]) << product;
    }
}

TEST(AchievementsDBTest, TheSkuNeedsBothTheKeyAndTheStore) {
    BrasskeepTest::ScopedTables<AchievementsDB, AchievementsByStoreDB> tables;
    // Rows 2 and 3 have the same store, and their keys differ only in case, so they compete for
    // one lookup; row 1 has the same key under another store.
    const std::tuple<int, const char*, Store, const char*> rows[] = {
        {1, "first_blood", Store::AppStore, "ios.first"},
        {2, "First_Blood", Store::GooglePlay, "gp.first"},
        {3, "first_blood", Store::GooglePlay, "gp.first.dup"},
    };
    for (const auto& [id, key, store, sku] : rows) {
        AchievementByStore row;
        row.id = id;
        row.strId = key;
        row.storeId = static_cast<std::int32_t>(store);
        row.sku = sku;
        BrasskeepTest::AddRecord<AchievementsByStoreDB>(row);
    }
    // Row 2 comes first in the table and wins over row 3.
    EXPECT_EQ(AchievementsByStoreDB::TryGetSku("FIRST_BLOOD", Store::GooglePlay), "gp.first");
    EXPECT_EQ(AchievementsByStoreDB::TryGetSku("first_blood", Store::AppStore), "ios.first");
    // A known key is not enough: without a row for the store the result is empty, not another
    // store's SKU.
    EXPECT_EQ(AchievementsByStoreDB::TryGetSku("first_blood", Store::Amazon), std::nullopt);

    Achievement a;
    a.id = 1;
    a.strId = "first_blood";
    a.maxProgress = 1;
    BrasskeepTest::AddRecord<AchievementsDB>(a);
    ASSERT_NE(AchievementsDB::TryGetByStrId("First_blood"), nullptr);
    EXPECT_EQ(AchievementsDB::TryGetByStrId("second_blood"), nullptr);
}

TEST(AchievementStateTest, TheProgressTravelsWhole) {
    AchievementState s;
    s.strId = "first_blood";
    s.maxProgress = 10;
    s.oldProgress = 3;
    s.newProgress = 4;
    const AchievementState copy = BrasskeepTest::WireRoundTrip(s);
    EXPECT_EQ(copy.newProgress, 4);
    EXPECT_EQ(copy.strId, "first_blood");
}

}  // namespace
}  // namespace BrasskeepServer::GameData
