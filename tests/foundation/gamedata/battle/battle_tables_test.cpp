/*
 * Tests the small battle tables by turning a record into bytes with the serializer and reading it
 * back, either through a table's AddItem and lookup or straight into a second record. The shared
 * fixture empties the common tables around each test, and the fixture here adds the AI table to
 * the clean-up.
 */
#include "foundation/gamedata/battle/battle_tables.h"

#include <gtest/gtest.h>

#include "foundation/serializer/serializer.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"

namespace BrasskeepServer::GameData {
namespace {

using BattleTablesTest::EmptyBattleTables;

class BattleTablesTest : public EmptyBattleTables {
  protected:
    void TearDown() override {
        // ClearBattleTables leaves this table out, so without this line the AI records of one test
        // would stay for later ones.
        AIDataDB::Instance().Clear();
        EmptyBattleTables::TearDown();
    }
};

TEST_F(BattleTablesTest, CoverPercentBecomesAFactor) {
    CoverData high;
    // The cover type's number is the record id: 50 percent under High comes out as the factor 0.5,
    // while Full has no row and fails with its number 3 in the message.
    high.id = static_cast<std::int32_t>(CoverType::High);
    high.damagePercent = 50;
    CoversDB::Instance().AddItem(Serializer::GetData(high));
    EXPECT_FLOAT_EQ(CoversDB::GetDamageModifierForCover(CoverType::High), 0.5f);
    try {
        CoversDB::GetDamageModifierForCover(CoverType::Full);
        ADD_FAILURE() << "no throw";
    } catch (const RecordNotFoundException& e) {
        EXPECT_STREQ(e.what(), "BrasskeepServer.GameData.CoverData not found in DB with id=3");
    }
}

TEST_F(BattleTablesTest, AIDataByStrIdIgnoresCase) {
    for (const auto& [id, strId, data] :
         {std::tuple{1, "Brute", "first"}, std::tuple{2, "BRUTE", "second"}}) {
        AIData record;
        record.id = id;
        record.strId = strId;
        record.data = data;
        AIDataDB::Instance().AddItem(Serializer::GetData(record));
    }
    // Both records match when case is ignored; the answer is the one added first.
    EXPECT_EQ(AIDataDB::TryGetByStrId("bRuTe"), "first");
    EXPECT_EQ(AIDataDB::TryGetByStrId("rifleman"), std::nullopt);
}

TEST_F(BattleTablesTest, BuffRecordsKeepTheirEnumerations) {
    BuffData buff;
    buff.id = 3;
    buff.conditionType = BuffTypes::ConditionType::DefenceIsFull;
    buff.eventType = BuffTypes::EventType::TriggersUsedOnlyMove;
    buff.useType = BuffTypes::UseType::UseCardOnMatesInRadius;
    buff.specialType = BuffTypes::SpecialType::CantUseRageQte;
    buff.useCount = -1;
    BuffData read;
    Serializer::SetData(read, Serializer::GetData(buff));
    EXPECT_EQ(read.conditionType, buff.conditionType);
    EXPECT_EQ(read.eventType, buff.eventType);
    EXPECT_EQ(read.useType, buff.useType);
    EXPECT_EQ(read.specialType, buff.specialType);
    EXPECT_EQ(read.useCount, -1);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
