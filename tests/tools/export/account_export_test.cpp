/*
 * Tests the path from JSON text to account file bytes. Good input is exported and read back with
 * the account's own binary reader, bad input must raise an ExportError with an exact message, and
 * the account JSON in the source tree must parse and hold a deck that its owned cards cover.
 */
#include "tools/export/account_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/io/binary_reader.h"
#include "tools/export/json_export.h"

namespace BrasskeepTools {
namespace {

using BrasskeepServer::AccountData;

TEST(AccountExport, TheJsonAccountIsWrittenInTheAccountFileFormat) {
    // Leaves out some members, such as upgrades, and gives one mate and two decks, so short and
    // partial input is covered too.
    const std::string text =
        R"({"id": 3, "name": "x", "level": 2, "selectedArmor": 2, "cash": [1, 2, 3, 4, 5],
        "matesData": [{"level": 2, "timeWhenRested": 99}], "cardsOwned": [{"cardId": 7, "count": 2}],
        "decks": [null, [{"cardId": 7, "count": 1}]], "selectedMates": [4], "prefs": [0, 5],
        "craftGroups": [0, 2], "pvpRating": 30})";
    const std::vector<std::uint8_t> bytes = ExportAccount(text, "t.json");
    BrasskeepServer::BinaryReader reader(bytes);
    const AccountData account(reader);
    // Compares the account read from the bytes with one parsed straight from the JSON, so a member
    // lost or shifted in the file shows up. The checks below pin single values, which a mistake
    // shared by both sides would otherwise hide.
    EXPECT_EQ(account, AccountFromJson(text, "t.json"));
    EXPECT_EQ(account.name, "x");
    EXPECT_EQ(account.selectedArmor, AccountData::ArmorType::Scout);
    EXPECT_EQ((*account.matesData)[0].timeWhenRested, 99);
    // A null entry leaves its deck unset but keeps its place, so the list after it lands in deck
    // 1.
    EXPECT_FALSE(account.decks[0].has_value());
    EXPECT_EQ(account.decks[1]->cards, (std::vector<AccountData::DeckCard>{{7, 1}}));
    EXPECT_EQ(account.prefs[1], 5);
    EXPECT_EQ(account.craftGroups, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(account.pvpRating, 30);
}

TEST(AccountExport, MistakesNameTheFileAndTheMember) {
    // Pairs of input and full message. Counts go one past their limit, as with 6 amounts where 5
    // fit. The account with only cash is well-formed JSON and fails because it has no name to
    // write, yet its message carries the file name as well.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"nmae": "x"})", "t.json: unknown account member \"nmae\""},
        {R"({"name": "x", "cash": [1, 2, 3, 4, 5, 6]})", "t.json: \"cash\" holds 6 amounts, at most 5"},
        {R"({"selectedArmor": 3})", "t.json: \"selectedArmor\" value 3 is out of range"},
        {R"({"decks": [null, null, null, null]})", "t.json: \"decks\" holds 4 entries, at most 3"},
        {R"({"cardsOwned": [{"cardId": 1}]})", "t.json: \"cardsOwned\" entry lacks \"count\""},
        {R"({"cash": [1, 2, 3, 4, 5]})", "t.json: Account name is not set; the account cannot be written"},
        {R"({"isOssyanAddonPurchased": 1})", "t.json: \"isOssyanAddonPurchased\" must be true or false"},
        {R"({"prefs": 5})", "t.json: \"prefs\" must be an array, found 5"},
        {R"({"selectedMates": [1, 256]})", "t.json: \"selectedMates\" value 256 is out of range"},
        {R"({"decks": [null, [{"cardId": 1, "count": "x"}]]})",
         "t.json: \"decks[1].count\" must be an integer, found \"x\""},
        {R"({"matesData": [{"level": 1, "timeWhenRested": 0, "mood": 2}]})",
         "t.json: \"matesData\" entry has an unknown member \"mood\""},
        {R"({"cardsOwned": [{"cardId": 1, "count": 1}, {"cardId": 1, "count": 2}]})",
         "t.json: \"cardsOwned\" lists 1 twice"},
    };
    for (const auto& [json, message] : cases) {
        try {
            ExportAccount(json, "t.json");
            // Reached only when nothing was thrown. It is non-fatal, so the remaining cases still
            // run.
            ADD_FAILURE() << "no error for " << json;
        } catch (const ExportError& e) {
            // Compares the whole text, so any change of wording in the exporter must be repeated
            // in the table above.
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(AccountExport, OurFakeAccountReadsBackAndItsDeckHoldsOnlyCardsItOwns) {
    // Built from the source directory, so the test does not depend on where it is run.
    std::ifstream in(std::filesystem::path(BRASSKEEP_SOURCE_DIR) / "data/fake_account_data.json");
    std::ostringstream text;
    text << in.rdbuf();
    const AccountData account = AccountFromJson(text.str(), "fake_account_data.json");
    // Stops the test here if the first deck is unset, before the loop reads it.
    ASSERT_TRUE(account.decks[0].has_value());
    for (const AccountData::DeckCard& card : account.decks[0]->cards) {
        const auto* owned = account.cardsOwned.find(card.cardId);
        // Must be fatal, since the next line reads through the pointer; the card id tells which
        // entry is at fault.
        ASSERT_NE(owned, nullptr) << card.cardId;
        // A deck may use every owned copy of a card but not more.
        EXPECT_LE(card.count, owned->count);
    }
}

}  // namespace
}  // namespace BrasskeepTools
