/*
 * Builds deck files byte by byte, loads them into the shared deck table and checks the decks, the
 * card counts derived from them and the saved bytes. A deck resolves its card ids while loading,
 * so the fixture fills CardsDB first. Counts are made on request and then shared between calls
 * until the table is cleared, which several tests check by comparing pointers.
 */
#include "foundation/gamedata/campaign/decks_db.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/file_bytes.h"

namespace BrasskeepServer::GameData {
namespace {

using Counts = std::vector<std::pair<std::int32_t, std::int32_t>>;
// Copies the counts into a list of pairs, so that a comparison covers their order as well as their
// numbers.
Counts Entries(const DecksDB::CardCounts& counts) {
    Counts entries;
    for (const auto& [card, copies] : counts) {
        entries.emplace_back(card, copies);
    }
    return entries;
}

struct Deck {
    std::int32_t id;
    bool shuffle;
    std::vector<std::int32_t> cards;
};
// Writes the layout by hand: a version byte and deck count, then for each deck its id, shuffle
// byte, card count and card ids. Being independent of DecksDB::Save, it pins the format itself.
std::vector<std::uint8_t> DecksFile(std::uint8_t version, const std::vector<Deck>& decks) {
    BrasskeepTest::FileBytes bytes;
    bytes.U8(version).I32(static_cast<std::int32_t>(decks.size()));
    for (const Deck& d : decks) {
        bytes.I32(d.id).U8(d.shuffle ? 1 : 0).I32(static_cast<std::int32_t>(d.cards.size()));
        for (const std::int32_t card : d.cards) {
            bytes.I32(card);
        }
    }
    return bytes.b;
}

void Load(const std::vector<std::uint8_t>& bytes) {
    BinaryReader reader(bytes);
    DecksDB().Load(reader);
}

class DecksDBTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<CardData> cards;
        // These are the only cards the tests have, so 999 stands for an unknown one.
        for (const std::int32_t id : {10, 11, 12, 101, 205}) {
            cards.push_back(BattleTablesTest::MakeCard(id));
        }
        CardsDB::SetItems(std::move(cards));
        DecksDB().Clear();
    }
    void TearDown() override {
        // Decks refer to card records, so they are emptied before the cards.
        DecksDB().Clear();
        CardsDB().Clear();
        GameParameters::ResetToDefaults();
    }
};

TEST_F(DecksDBTest, TheFileLoadsInOrderAndSavesToTheSameBytes) {
    const auto file = DecksFile(1, {{7, true, {101, 101, 205}}, {3, false, {}}, {7, false, {10}}});
    Load(file);
    ASSERT_EQ(DecksDB::Count(), 2);
    const DecksDB::Record seven = DecksDB::Get(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_FALSE(seven->isShuffle) << "the later deck 7 replaced the first";
    ASSERT_EQ(seven->cards.size(), 1u);
    EXPECT_EQ(seven->cards[0]->id, 10);
    // Neither the name nor the armour type is in the file; both are made from the deck id.
    EXPECT_EQ(seven->Name, "armor_type_7");
    EXPECT_EQ(seven->ArmorType, 7);
    EXPECT_TRUE(DecksDB::Get(3)->cards.empty());
    EXPECT_EQ(DecksDB::GetAll().front()->id, 7) << "the replacement keeps the first one's place";

    BinaryWriter writer;
    DecksDB().Save(writer);
    // Two decks are written, not the three that were read, and 7 still comes before 3.
    EXPECT_EQ(writer.Take(), DecksFile(1, {{7, false, {10}}, {3, false, {}}}));
}

TEST_F(DecksDBTest, AWrongVersionLogsAndLeavesTheTableEmpty) {
    BrasskeepTest::CaptureLog log;
    Load(DecksFile(2, {{7, true, {101}}}));
    EXPECT_EQ(DecksDB::Count(), 0);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Decks data has wrong version: 2, expected: 1"}));
    // Drops the version error so that the next check sees only the message from the lookup.
    log.Clear();
    EXPECT_EQ(DecksDB::Get(7), nullptr);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Requested deck data not found: 7"}));
}

TEST_F(DecksDBTest, DamagedOrUnknownCardsFailTheLoad) {
    // One unknown card fails the load even though the card before it is valid.
    EXPECT_THROW(Load(DecksFile(1, {{7, true, {101, 999}}})), RecordNotFoundException);
    EXPECT_THROW(Load(DecksFile(1, {{8, true, {0}}})), DeckDataException) << "card id 0 is no card";
    auto shortFile = DecksFile(1, {{9, true, {101, 101}}});
    // Cuts the last card id in half, leaving 2 of its 4 bytes.
    shortFile.resize(shortFile.size() - 2);
    EXPECT_THROW(Load(shortFile), EndOfStreamException);
    // The header promises a million decks and nothing follows, so reading has to stop at the end
    // of the data.
    EXPECT_THROW(Load(BrasskeepTest::FileBytes().U8(1).I32(1000000).b), EndOfStreamException);
}

TEST_F(DecksDBTest, TheAccountDeckCountsCardsInDeckOrderAndIsSharedBetweenCalls) {
    Load(DecksFile(1, {{5, false, {101, 101, 205}}}));
    const DecksDB::SharedCardCounts counts = DecksDB::GetAsAccountDeck(5);
    EXPECT_EQ(Entries(*counts), (Counts{{101, 2}, {205, 1}}));
    EXPECT_EQ(DecksDB::GetAsAccountDeck(5), counts) << "the same object";
    const std::int32_t ids[] = {205, 101, 205};
    // 205 comes first although 101 is smaller: entries stand in the order of first appearance, not
    // by id.
    EXPECT_EQ(Entries(DecksDB::ConvertToAccountDeck(ids)), (Counts{{205, 2}, {101, 1}}));
}

TEST_F(DecksDBTest, AMissingAccountDeckLogsThrowsAndCachesNothing) {
    BrasskeepTest::CaptureLog log;
    EXPECT_THROW(DecksDB::GetAsAccountDeck(5), std::out_of_range);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Requested deck data not found: 5"}));
    // Loaded without clearing the table first, so a remembered failure from the call above would
    // show up here.
    Load(DecksFile(1, {{5, false, {101}}}));
    EXPECT_EQ(Entries(*DecksDB::GetAsAccountDeck(5)), (Counts{{101, 1}}));
}

TEST_F(DecksDBTest, TheFreeCardsAddTheFreeCardsDeckToThePowerArmorDeckWithoutTouchingIt) {
    GameParameters::freeDeckPowerArmor = 11;
    GameParameters::freeCardsDeckId = 9;
    Load(DecksFile(1, {{11, false, {10, 11, 11}}, {9, false, {11, 12, 12, 12}}}));
    const DecksDB::SharedCardCounts freeCards = DecksDB::GetAccountFreeCards();
    // Deck 11 gives 10 once and 11 twice, deck 9 adds 11 once and 12 three times: 1, 2 + 1 = 3,
    // and 3.
    EXPECT_EQ(Entries(*freeCards), (Counts{{10, 1}, {11, 3}, {12, 3}}));
    // Still two copies of 11. Adding the free cards directly into the shared counts of deck 11
    // would have made it 3.
    EXPECT_EQ(Entries(*DecksDB::GetAsAccountDeck(11)), (Counts{{10, 1}, {11, 2}}));
    EXPECT_EQ(DecksDB::GetAccountFreeCards(), freeCards);
}

TEST_F(DecksDBTest, AReloadServesTheNewDecksNotTheCachedCounts) {
    GameParameters::freeDeckPowerArmor = 11;
    GameParameters::freeCardsDeckId = 9;
    Load(DecksFile(1, {{11, false, {10}}, {9, false, {12}}}));
    // Both kinds of counts are requested before the reload, so that there is something cached to
    // go stale.
    const DecksDB::SharedCardCounts oldDeck = DecksDB::GetAsAccountDeck(11);
    const DecksDB::SharedCardCounts oldFree = DecksDB::GetAccountFreeCards();

    DecksDB().Clear();
    Load(DecksFile(1, {{11, false, {101, 101}}, {9, false, {205}}}));
    EXPECT_EQ(Entries(*DecksDB::GetAsAccountDeck(11)), (Counts{{101, 2}}));
    EXPECT_EQ(Entries(*DecksDB::GetAccountFreeCards()), (Counts{{101, 2}, {205, 1}}));
    EXPECT_EQ(Entries(*oldDeck), (Counts{{10, 1}})) << "maps handed out before stay as they were";
    EXPECT_EQ(Entries(*oldFree), (Counts{{10, 1}, {12, 1}}));
}

TEST_F(DecksDBTest, ExportRowsBuildDecksCardByCardKeepingTheFirstFlag) {
    DecksDB table;
    // The first row creates deck 4 with shuffle on; the second adds a card to it, and its own flag
    // is ignored.
    for (const auto& [deck, card, shuffle] : {std::tuple{4, 101, true}, {4, 205, false}, {6, 10, false}}) {
        ValuesMap row;
        row.Set("deck_id", deck);
        row.Set("card_id", card);
        row.Set("shuffle", shuffle);
        table.AddItem(row);
    }
    EXPECT_TRUE(DecksDB::Get(4)->isShuffle);
    EXPECT_EQ(DecksDB::Get(4)->cards.size(), 2u);
    ValuesMap bad;
    bad.Set("deck_id", 4);
    bad.Set("card_id", 999);
    bad.Set("shuffle", false);
    // The deck already exists here, so the unknown card alone causes the failure.
    EXPECT_THROW(table.AddItem(bad), RecordNotFoundException);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
