/*
 * Checks the craft chance records, whose five rarity shares must add up to 1000. The record gives
 * them out both as plain shares and as running totals, refuses a wrong sum, and is looked up in
 * its table by craft level.
 */
#include "foundation/gamedata/economy/craft_chances_db.h"

#include <gtest/gtest.h>

#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

CraftChanceData Chances(std::int32_t id, std::array<std::int32_t, 5> r) {
    CraftChanceData d;
    d.id = id;
    d.rarity0 = r[0];
    d.rarity1 = r[1];
    d.rarity2 = r[2];
    d.rarity3 = r[3];
    d.rarity4 = r[4];
    return d;
}

TEST(CraftChanceDataTest, TheCumulativeChancesOfTheFirstFourRarities) {
    const CraftChanceData d = Chances(1, {500, 300, 150, 40, 10});
    // The totals are 500, 500+300, 800+150 and 950+40. The fifth is left out because it would
    // always be 1000.
    EXPECT_EQ(d.ToCalculatedArray(), (std::array<std::int32_t, 4>{500, 800, 950, 990}));
    // Equal addresses show that repeated calls return the same stored array, not a new one each
    // time.
    EXPECT_EQ(&d.ToCalculatedArray(), &d.ToCalculatedArray());
    EXPECT_EQ(d.ToSimpleArray(), (std::array<std::int32_t, 5>{500, 300, 150, 40, 10}));
    EXPECT_EQ(&d.ToSimpleArray(), &d.ToSimpleArray());
}

TEST(CraftChanceDataTest, ABadSumThrowsOnEveryCall) {
    const CraftChanceData d = Chances(3, {500, 300, 150, 40, 11});
    // These shares add up to 1001. The second call makes sure that a failed first call leaves
    // nothing behind that a later one would return as valid.
    for (int call = 0; call < 2; ++call) {
        try {
            d.ToCalculatedArray();
            FAIL() << "call " << call << " let a bad sum through";
        } catch (const CraftChancesException& e) {
            EXPECT_STREQ(e.what(), "Craft chances summ is not 100%, id=3");
        }
    }
}

// The enum's number is the record id, so Level2 finds record 1 and Level1 looks for a record 0
// that does not exist.
enum class Level : std::int32_t { Level1 = 0, Level2 = 1 };

TEST(CraftChancesDBTest, ARecordIsFoundByCraftLevel) {
    BrasskeepTest::ScopedTables<CraftChancesDB> tables;
    BrasskeepTest::AddRecord<CraftChancesDB>(Chances(1, {0, 600, 300, 80, 20}));
    EXPECT_EQ(CraftChancesDB::Get(Level::Level2).rarity1, 600);
    EXPECT_THROW(CraftChancesDB::Get(Level::Level1), RecordNotFoundException);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
