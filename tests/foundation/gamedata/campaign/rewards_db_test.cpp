/*
 * Exercises the reward table and its line records. The fixture loads four lines forming two
 * rewards, 40 named first_win and 7 named bonus; the table tests read them back by name, by number
 * and by number written as text, then add or clear records to see that the indexes follow. The
 * record tests build single lines with the same helper and check how they are classified, how they
 * travel in the wire and file forms, and how a card is obtained. The card crafter is shared state,
 * so the test that installs one puts the earlier one back.
 */
#include "foundation/gamedata/campaign/rewards_db.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/round_trip.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer {
// Stands in for the account record: GetCard only passes it to the crafter.
class AccountData {};
}  // namespace BrasskeepServer

namespace BrasskeepServer::GameData {
namespace {

// The defaults of -1 match those of a fresh record and mean no range and no weight, so a caller
// names only what its case is about.
RewardItemData Line(std::int32_t id, const std::string& name, std::int32_t rewardId, RewardType type,
                    std::int32_t value, std::int32_t valueMax = -1, std::int32_t weight = -1) {
    RewardItemData line;
    line.id = id;
    line.questId = name;
    line.rewardId = rewardId;
    line.type = type;
    line.value = value;
    line.valueMax = valueMax;
    line.probabilityWeight = weight;
    return line;
}

// Reduces a lookup result to its line ids and keeps their order, so one comparison checks both
// which lines came back and in what sequence.
std::vector<std::int32_t> Ids(const RewardLines& lines) {
    std::vector<std::int32_t> ids;
    for (const auto& line : lines) {
        ids.push_back(line->id);
    }
    return ids;
}

class RewardsDBTest : public ::testing::Test {
  protected:
    // Each reward gets two lines, so that order within a reward can be checked. Only first_win's
    // credits line has a range, 50..80, and only the bonus lines have weights.
    void SetUp() override {
        AddRecord(Line(1, "first_win", 40, RewardType::Credits, 50, 80));
        AddRecord(Line(2, "first_win", 40, RewardType::SpecificCard, 101));
        AddRecord(Line(3, "bonus", 7, RewardType::Parts, 10, -1, 3));
        AddRecord(Line(4, "bonus", 7, RewardType::Boosters, 1, -1, 1));
    }
    static void AddRecord(const RewardItemData& line) { BrasskeepTest::AddRecord<RewardsDB>(line); }

    BrasskeepTest::ScopedTables<RewardsDB> tables;
};

TEST_F(RewardsDBTest, ARewardIsFoundByItsNameAndByItsIdAsTextInFileOrder) {
    EXPECT_EQ(Ids(RewardsDB::GetRewards("first_win")), (std::vector<std::int32_t>{1, 2}));
    // The same lookup takes a name or a number as text: "40" matches no name here and is then read
    // as reward id 40.
    EXPECT_EQ(Ids(RewardsDB::GetRewards("40")), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Ids(RewardsDB::GetRewards(7)), (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(Ids(RewardsDB::GetRewardsByType("bonus", RewardType::Boosters)),
              (std::vector<std::int32_t>{4}));
    EXPECT_TRUE(RewardsDB::IsRewardExists(40));
    // Counts rewards, not lines: the four lines form two groups.
    EXPECT_EQ(RewardsDB::GetAllRewards().size(), 2u);
}

TEST_F(RewardsDBTest, AMissingRewardIdLogsAndThrowsWhileTheTryFormIsQuiet) {
    BrasskeepTest::CaptureLog log;
    // Leading zeros are accepted when the text is read as a number, so "041" asks for reward 41,
    // and the message shows the parsed value.
    EXPECT_THROW(RewardsDB::GetRewards("041"), RecordNotFoundException);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Reward 41 not found in RewardsDB!"}));
    log.Clear();
    // The log was cleared just before, and it must still be empty after these three calls: the
    // numeric overload throws without logging, while the text overload above logs first.
    EXPECT_THROW(RewardsDB::GetRewards(41), RecordNotFoundException);
    EXPECT_TRUE(RewardsDB::TryGetRewards(41).empty());
    EXPECT_FALSE(RewardsDB::IsRewardExists(41));
    EXPECT_TRUE(log.Lines().empty());
    // Text that is neither a known name nor a whole 32-bit number fails as a bad argument, not as
    // a missing record. The cases are a misspelt name, empty text, an inner space, and a value
    // above the int32 maximum of 2147483647.
    for (const char* notANumber : {"frist_win", "", "4 0", "99999999999"}) {
        EXPECT_THROW(RewardsDB::GetRewards(notANumber), std::invalid_argument) << notANumber;
    }
}

TEST_F(RewardsDBTest, ListsHandedOutSurviveAReload) {
    const RewardLines before = RewardsDB::GetRewards(40);
    RewardsDB::Instance().Clear();
    EXPECT_TRUE(RewardsDB::TryGetRewards(40).empty());
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[1]->value, 101);
}

TEST(RewardItemDataTest, TheKindQueriesFollowTypeRangeAndWeight) {
    struct Case {
        RewardType type;
        std::int32_t value, valueMax;
        bool fromRange;
        std::int32_t cashIndex;
    };
    // A range counts only when valueMax is not below value, so 10..10 is one and 10..5 is not.
    // Boosters 1..3 shows that the type matters as well: it is cash, with index 4, yet not cash
    // from a range. Mate and SpecificCard get index -1, meaning not cash.
    const Case cases[] = {
        {RewardType::Credits, 10, 10, true, 0},      {RewardType::Credits, 10, 5, false, 0},
        {RewardType::Parts, 0, 20, true, 1},         {RewardType::Credits, 10, -1, false, 0},
        {RewardType::Boosters, 1, 3, false, 4},      {RewardType::Mate, 2, 5, false, -1},
        {RewardType::SpecificCard, 1, 3, false, -1}, {RewardType::ReviveRunes, 1, 1, false, 2},
    };
    for (const Case& c : cases) {
        const RewardItemData line = Line(1, "r", 1, c.type, c.value, c.valueMax);
        // Names the failing row, for instance "Credits 10..5", since all rows share the same three
        // expectations.
        SCOPED_TRACE(std::string(EnumName(c.type)) + " " + std::to_string(c.value) + ".." +
                     std::to_string(c.valueMax));
        EXPECT_EQ(line.IsCashFromRange(), c.fromRange);
        EXPECT_EQ(line.GetCashIndex(), c.cashIndex);
        // IsCash must agree with the index: zero is a valid cash index, so the test is for not
        // negative rather than for non-zero.
        EXPECT_EQ(line.IsCash(), c.cashIndex >= 0);
    }
    EXPECT_TRUE(Line(1, "r", 1, RewardType::Skulls, 1).IsCounter());
    EXPECT_TRUE(Line(1, "r", 1, RewardType::RandomCard, 1).IsCard());
    // Three meanings of the weight are told apart: 0 is a real weight, -2 marks a precalculated
    // random line, and -1 means that no weight was given.
    const RewardItemData weighted = Line(1, "r", 1, RewardType::Parts, 1, -1, 0);
    EXPECT_TRUE(weighted.IsHaveProbabity());
    EXPECT_FALSE(weighted.IsPrecalculatedRandom());
    EXPECT_TRUE(Line(1, "r", 1, RewardType::Parts, 1, -1, -2).IsPrecalculatedRandom());
    EXPECT_FALSE(Line(1, "r", 1, RewardType::Parts, 1).IsHaveProbabity());
}

TEST_F(RewardsDBTest, ALineIdRepeatedWithinARewardReplacesTheEarlierLineInTheIndexesToo) {
    AddRecord(Line(3, "bonus", 7, RewardType::Parts, 25, -1, 3));
    ASSERT_EQ(RewardsDB::Count(), 4);
    for (const RewardLines& lines : {RewardsDB::GetRewards(7), RewardsDB::GetRewards("bonus")}) {
        EXPECT_EQ(Ids(lines), (std::vector<std::int32_t>{3, 4}));
        EXPECT_EQ(lines[0]->value, 25);
    }
    // A repeat that moves the line to another reward leaves the old reward without it.
    AddRecord(Line(4, "first_win", 40, RewardType::Boosters, 2));
    EXPECT_EQ(Ids(RewardsDB::GetRewards(7)), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(Ids(RewardsDB::GetRewards("bonus")), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(Ids(RewardsDB::GetRewards(40)), (std::vector<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(Ids(RewardsDB::GetRewards("first_win")), (std::vector<std::int32_t>{1, 2, 4}));
    AddRecord(Line(3, "first_win", 40, RewardType::Boosters, 2));
    EXPECT_FALSE(RewardsDB::IsRewardExists(7));
    EXPECT_EQ(RewardsDB::GetAllRewards().size(), 1u);
}

TEST(RewardItemDataTest, ANewLineHasNoRangeAndNoWeight) {
    const RewardItemData line;
    EXPECT_EQ(line.valueMax, -1);
    EXPECT_EQ(line.probabilityWeight, -1);
}

TEST(RewardItemDataTest, ALineTravelsWholeInBothFormsAndClonesWhole) {
    const RewardItemData line = Line(12, "boss_chest", 30, RewardType::Credits, 100, 150, 4);
    // Every field has a value different from its neighbours, so a field that is dropped or swapped
    // in any of the three copies shows up.
    for (const RewardItemData& copy :
         {BrasskeepTest::WireRoundTrip(line), BrasskeepTest::FileRoundTrip(line), line.Clone()}) {
        EXPECT_EQ(copy.id, 12);
        EXPECT_EQ(copy.questId, "boss_chest");
        EXPECT_EQ(copy.rewardId, 30);
        EXPECT_EQ(copy.type, RewardType::Credits);
        EXPECT_EQ(copy.value, 100);
        EXPECT_EQ(copy.valueMax, 150);
        EXPECT_EQ(copy.probabilityWeight, 4);
    }
    EXPECT_TRUE(RewardItemData::StaticClassInfo().IsSendable());
}

TEST(RewardItemDataTest, ALineWithoutARewardNameLeavesItOutOfBothFormsAndPrintsNull) {
    const RewardItemData line;
    const std::optional<DataDictionary> wire = Serializer::ToData(line);
    ASSERT_TRUE(wire.has_value());
    // The wire form omits the entry under key 1 when the name is unset, whereas the file form
    // below keeps the reward_name column and stores an empty value in it.
    EXPECT_FALSE(wire->Contains(1)) << Serializer::DataToString(wire);
    EXPECT_NE(Serializer::SerializableObjectToString(line).find("questId=null"), std::string::npos)
        << Serializer::SerializableObjectToString(line);
    const ValuesMap file = Serializer::GetData(line);
    const FileValue* name = file.Find("reward_name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*name));
    // After the round trip the name must still be unset, not turned into an empty string.
    EXPECT_EQ(BrasskeepTest::WireRoundTrip(line).questId, std::nullopt);

    // Such a row is indexed by its reward id alone.
    BrasskeepTest::ScopedTables<RewardsDB> tables;
    RewardItemData nameless = line;
    nameless.id = 5;
    nameless.rewardId = 9;
    BrasskeepTest::AddRecord<RewardsDB>(nameless);
    ASSERT_EQ(RewardsDB::GetRewards("9").size(), 1u);
    EXPECT_EQ(RewardsDB::GetRewards(9)[0]->questId, std::nullopt);
}

TEST(RewardItemDataTest, GetCardChecksASpecificCardAndCraftsARandomOneThroughTheInstalledCrafter) {
    // Only card 101 exists, so a specific card of 101 passes its check against the card table and
    // 102 fails it.
    CardsDB::SetItems({BattleTablesTest::MakeCard(101)});
    const AccountData account;
    EXPECT_EQ(Line(1, "r", 1, RewardType::SpecificCard, 101).GetCard(account), 101);
    EXPECT_THROW(Line(1, "r", 1, RewardType::SpecificCard, 102).GetCard(account), RecordNotFoundException);
    EXPECT_THROW(Line(1, "r", 1, RewardType::RandomCard, 2).GetCard(account), RewardException)
        << "no crafter";

    std::vector<std::int32_t> levels;
    // Installing a crafter returns the one that was set before, which is kept for the end of the
    // test. The lambda captures locals by reference and must not stay installed after they are
    // gone.
    const auto previous = RewardItemData::SetCardCrafter([&](std::int32_t craftLevel, const AccountData& a) {
        // Comparing addresses proves that the caller's own account object reaches the crafter, not
        // a copy of it.
        EXPECT_EQ(&a, &account);
        levels.push_back(craftLevel);
        return 101;
    });
    EXPECT_EQ(Line(1, "r", 1, RewardType::RandomCard, 2).GetCard(account), 101);
    // For a random card the line's value is the craft level: the crafter is called once, with 2,
    // and the 101 it returns becomes the result.
    EXPECT_EQ(levels, (std::vector<std::int32_t>{2}));
    try {
        Line(1, "r", 1, RewardType::Credits, 2).GetCard(account);
        FAIL() << "a credits line gave a card";
    } catch (const RewardException& e) {
        EXPECT_STREQ(e.what(), "Reward is not a card type!");
    }
    RewardItemData::SetCardCrafter(previous);
    CardsDB().Clear();
}

}  // namespace
}  // namespace BrasskeepServer::GameData
