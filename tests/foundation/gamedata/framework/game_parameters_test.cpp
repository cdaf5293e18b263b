/*
 * Checks how name and value pairs from a file or an export row end up in the static members of
 * GameParameters and GameParametersStr. Since the values belong to the classes, a short-lived
 * instance can load them and later code reads them without it. Clear does not bring the defaults
 * back, so a reload changes just the parameters its file names, and ResetToDefaults is what
 * separates one test from the next. Unknown names are logged and skipped, while a damaged file or
 * a row of the wrong type throws.
 */
#include "foundation/gamedata/framework/game_parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/capture_log.h"

namespace BrasskeepServer::GameData {
namespace {

using BrasskeepTest::CaptureLog;

// The layout is a pair count followed by a string key and a 32-bit value per pair, with no version
// in front. Keys are written as given, so tests can repeat them or use unknown ones.
std::vector<std::uint8_t> ParameterFile(const std::vector<std::pair<std::string, std::int32_t>>& pairs) {
    BinaryWriter writer;
    writer.WriteInt32(static_cast<std::int32_t>(pairs.size()));
    for (const auto& [key, value] : pairs) {
        writer.WriteString(key);
        writer.WriteInt32(value);
    }
    return writer.Take();
}

// What the loader does for each table: clear, then load.
void Reload(const std::vector<std::uint8_t>& file) {
    // A new instance for each call is enough, because the loaded values outlive it in static
    // members.
    GameParameters table;
    table.Clear();
    BinaryReader reader(file);
    table.Load(reader);
}

// Resets on both sides, because the values would otherwise carry over into the next test in the
// same process.
class GameParametersTest : public ::testing::Test {
  protected:
    void SetUp() override { GameParameters::ResetToDefaults(); }
    void TearDown() override { GameParameters::ResetToDefaults(); }
};

TEST_F(GameParametersTest, AFileOfCountZeroLeavesTheDefaults) {
    // Clear runs before this load as well, so the non-zero defaults such as 15 and 1000 also show
    // that clearing does not zero the parameters.
    Reload(ParameterFile({}));
    EXPECT_EQ(GameParameters::heroMaxLevel, 0);
    EXPECT_EQ(GameParameters::unitBasicEfforts, 15);
    EXPECT_EQ(GameParameters::serverRequestRepeatPeriod, 1000);
    EXPECT_EQ(GameParameters::disassembleCardCoeffDecrease, 95);
    EXPECT_EQ(GameParameters::showOffersChallengeId, 1048);
    EXPECT_EQ(GameParameters::saveLegendaryCardCost, 5000);
}

TEST_F(GameParametersTest, SaveWritesEveryPairInDeclarationOrder) {
    // These two are the first and the last pair of the file, so both ends are checked with values
    // that differ from the defaults. The -3 also shows that the sign survives.
    GameParameters::minDeckSize = 12;
    GameParameters::unitBasicEfforts = -3;
    BinaryWriter writer;
    GameParameters().Save(writer);
    const std::vector<std::uint8_t> bytes = writer.Take();

    BinaryReader reader(bytes);
    ASSERT_EQ(reader.ReadInt32(), 148);
    std::vector<std::pair<std::string, std::int32_t>> pairs;
    for (int i = 0; i < 148; ++i) {
        // The key is read in a statement of its own because C++ does not fix the order in which
        // function arguments are evaluated. With both reads inside emplace_back, the value could
        // be read before the key.
        std::string key = reader.ReadString();
        pairs.emplace_back(std::move(key), reader.ReadInt32());
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(pairs.front(), (std::pair<std::string, std::int32_t>{"min_deck_size", 12}));
    EXPECT_EQ(pairs[1].first, "max_deck_size");
    // Checks at positions inside the list notice a pair that was inserted, dropped or moved while
    // the two ends stayed the same.
    EXPECT_EQ(pairs[56].first, "account_credits");
    EXPECT_EQ(pairs[94].first, "disassemble_card_coeff_decrease");
    EXPECT_EQ(pairs.back(), (std::pair<std::string, std::int32_t>{"unit_basic_efforts", -3}));
    std::set<std::string> keys;
    for (const auto& pair : pairs) {
        keys.insert(pair.first);
    }
    // A set drops repeats, so 148 keys left from 148 pairs means that no key is written twice.
    EXPECT_EQ(keys.size(), 148u);

    // The file it wrote restores the values it held.
    GameParameters::ResetToDefaults();
    Reload(bytes);
    EXPECT_EQ(GameParameters::minDeckSize, 12);
    EXPECT_EQ(GameParameters::unitBasicEfforts, -3);
}

TEST_F(GameParametersTest, AnUnknownKeyIsLoggedAndSkippedAndLoadingGoesOn) {
    CaptureLog log;
    // The unknown key comes first on purpose: its value 7 must still be consumed, or the reader
    // would be out of step for hero_max_level.
    Reload(ParameterFile({{"no_such_parameter", 7}, {"hero_max_level", 30}}));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Not found field for parameter: no_such_parameter"}));
    EXPECT_EQ(GameParameters::heroMaxLevel, 30);
}

TEST_F(GameParametersTest, ARepeatedKeyKeepsTheLastValueAndAReloadKeepsWhatItDoesNotMention) {
    Reload(ParameterFile({{"pvp_turn_time", 40}, {"pvp_turn_time", 45}, {"hero_max_level", 30}}));
    EXPECT_EQ(GameParameters::pvpTurnTime, 45);
    // This file names a single parameter. The hero level of 30 set by the previous file stays,
    // although Reload clears the table first.
    Reload(ParameterFile({{"pvp_turn_time", 50}}));
    EXPECT_EQ(GameParameters::pvpTurnTime, 50);
    EXPECT_EQ(GameParameters::heroMaxLevel, 30);
}

TEST_F(GameParametersTest, FreeDeckIdsFollowAReload) {
    Reload(
        ParameterFile({{"free_deck_powerarmor", 10}, {"free_deck_juggernaut", 11}, {"free_deck_scout", 12}}));
    EXPECT_EQ(GameParameters::GetArmorFreeDeckId(0), 10);
    EXPECT_EQ(GameParameters::GetArmorFreeDeckId(1), 11);
    EXPECT_EQ(GameParameters::GetArmorFreeDeckId(2), 12);
    // Replaces one of the three ids after they have been looked up, so a lookup that kept its
    // first answers would still return 12.
    Reload(ParameterFile({{"free_deck_scout", 14}}));
    EXPECT_EQ(GameParameters::GetArmorFreeDeckId(2), 14);
    // The valid indexes are 0 to 2. Both neighbours of that range throw instead of returning a
    // default id.
    EXPECT_THROW(GameParameters::GetArmorFreeDeckId(3), std::out_of_range);
    EXPECT_THROW(GameParameters::GetArmorFreeDeckId(-1), std::out_of_range);
}

TEST_F(GameParametersTest, AShortFileFailsAfterApplyingThePairsBeforeIt) {
    std::vector<std::uint8_t> file = ParameterFile({{"hero_max_level", 30}, {"mate_max_level", 20}});
    // Takes two of the four bytes of the last value. The hero level is already applied by then,
    // while the mate level keeps its default of 0 because its value can't be read whole.
    file.resize(file.size() - 2);
    EXPECT_THROW(Reload(file), EndOfStreamException);
    EXPECT_EQ(GameParameters::heroMaxLevel, 30);
    EXPECT_EQ(GameParameters::mateMaxLevel, 0);

    BinaryWriter negative;
    negative.WriteInt32(-1);
    EXPECT_THROW(Reload(negative.Take()), FormatException);
}

TEST_F(GameParametersTest, ExportRowsNeedAStringNameAndAnIntegerValue) {
    GameParameters table;
    ValuesMap row;
    row.Set("name", std::string("craft1_cost"));
    row.Set("value", std::int32_t{250});
    table.AddItem(row);
    EXPECT_EQ(GameParameters::craft1Cost, 250);

    // The digits are not converted: a string in the value column is refused even when it spells a
    // number.
    row.Set("value", std::string("250"));
    EXPECT_THROW(table.AddItem(row), std::invalid_argument);
    ValuesMap nameless;
    nameless.Set("value", std::int32_t{1});
    EXPECT_THROW(table.AddItem(nameless), std::invalid_argument);
}

// Runs without the fixture, which resets just the integer parameters, so it has to restore the
// string defaults itself.
TEST(GameParametersStrTest, RoundTripsItsStringParameterAndLogsUnknownKeys) {
    CaptureLog log;
    GameParametersStr table;
    ValuesMap row;
    row.Set("name", std::string("analytics_enable_countries"));
    row.Set("value", std::string("NZ,IS"));
    table.AddItem(row);
    BinaryWriter writer;
    table.Save(writer);
    const std::vector<std::uint8_t> bytes = writer.Take();

    // Empties the parameter between saving and loading, so the text found afterwards can only come
    // from the saved bytes.
    GameParametersStr::ResetToDefaults();
    EXPECT_EQ(GameParametersStr::analyticsEnabledCountries, "");
    BinaryReader reader(bytes);
    table.Load(reader);
    EXPECT_EQ(GameParametersStr::analyticsEnabledCountries, "NZ,IS");
    GameParametersStr::AddItem("nope", "x");
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Not found field for parameter: nope"}));
    GameParametersStr::ResetToDefaults();
}

}  // namespace
}  // namespace BrasskeepServer::GameData
