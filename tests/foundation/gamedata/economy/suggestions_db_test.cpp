/*
 * Covers the two kinds of shop offer, the plain suggestion and the revolver suggestion, along with
 * the state object sent for a shown offer. The tests go through the conditions an offer must meet,
 * namely dates, store, challenge band with weight, and paying group, and then the lookups by key
 * and the rewards behind them. The date tests run on a fixture clock that they move by hand, so
 * each expectation depends on the steps before it. The last tests compare the serialized forms
 * field by field, because both records are expected to share a common beginning.
 */
#include "foundation/gamedata/economy/suggestions_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "foundation/gamedata/economy/revolver_suggestions_db.h"
#include "foundation/gamedata/economy/suggestion_state.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/round_trip.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

// Clock steps are in milliseconds, so Advance(1) is the smallest step past a bound.
constexpr std::int64_t HOUR = 3'600'000;

Suggestion Offer(const std::string& start, const std::string& end) {
    Suggestion s;
    s.startDate = start;
    s.endDate = end;
    return s;
}

// The local clock stands at 2029-12-31 23:00:00 in a zone one hour ahead of UTC, i.e. 22:00 UTC.
class SuggestionDatesTest : public ::testing::Test {
  protected:
    BrasskeepTest::ScopedClock clock{DateTimeUtils::MakeUTC(2029, 12, 31, 22, 0, 0), HOUR};
};

TEST_F(SuggestionDatesTest, TheIntervalIsReadOnTheLocalClockWithBothBoundsInside) {
    // The clock starts one hour before this end by local time, though two hours before it by UTC.
    // Moving on by one hour reaches the bound exactly, and one more millisecond passes it, which
    // shows that the dates are read as local time.
    const Suggestion endsAtNewYear = Offer("", "2030-01-01 00:00:00");
    EXPECT_TRUE(endsAtNewYear.IsActiveByDateInterval());
    clock.Advance(HOUR);
    EXPECT_TRUE(endsAtNewYear.IsActiveByDateInterval()) << "a bound equal to now is inside";
    clock.Advance(1);
    EXPECT_FALSE(endsAtNewYear.IsActiveByDateInterval());

    const Suggestion fromNewYear = Offer("2030-01-01 00:00:00", "");
    EXPECT_TRUE(fromNewYear.IsActiveByDateInterval());
    // The clock stood one millisecond after midnight, so going back two puts it at 23:59:59.999,
    // just before the start bound.
    clock.Advance(-2);
    EXPECT_FALSE(fromNewYear.IsActiveByDateInterval());
    // About a thousand years ahead; a missing end date must not act as a limit.
    clock.Advance(1'000LL * HOUR * 24 * 365);
    EXPECT_TRUE(fromNewYear.IsActiveByDateInterval()) << "no end: active for ever";
    EXPECT_TRUE(Offer("", "").IsActiveByDateInterval());
}

TEST_F(SuggestionDatesTest, DatesParseExactlyAndAMalformedOneThrowsFromEveryReader) {
    const Suggestion offer = Offer("2030-01-01 08:30:05", "");
    ASSERT_TRUE(offer.GetStartDate().has_value());
    EXPECT_EQ(DateTimeUtils::ToYYYYMMDD_HHMMSS(*offer.GetStartDate()), "2030-01-01 08:30:05");
    EXPECT_FALSE(offer.GetEndDate().has_value());
    // Empty text means that no date is set, and it must stay distinct from malformed text, which
    // throws.
    EXPECT_FALSE(Suggestion::TryParseDateTime("").has_value());
    // Each text breaks the exact format in one way: no time part, a one-digit month, a T in place
    // of the space, and a leading space.
    for (const char* bad :
         {"2030-01-01", "2030-1-01 08:30:05", "2030-01-01T08:30:05", " 2030-01-01 08:30:05"}) {
        const Suggestion broken = Offer("", bad);
        EXPECT_THROW(broken.GetEndDate(), FormatException) << bad;
        // The start is empty here, so the check goes on to the end date and has to pass the error
        // on instead of treating the offer as active or inactive.
        EXPECT_THROW(broken.IsActiveByDateInterval(), FormatException) << bad;
    }
}

TEST(SuggestionTest, AStoreMatchesItselfAndUndefinedRecords) {
    // A record with an undefined store is valid for any store that asks, while a record with a
    // store of its own matches only that one.
    const std::pair<Store, bool> cases[] = {
        {Store::GooglePlay, true}, {Store::Undefined, true}, {Store::AppStore, false}};
    for (const auto& [recordStore, matches] : cases) {
        Suggestion s;
        s.store = recordStore;
        RevolverSuggestion r;
        r.store = recordStore;
        EXPECT_EQ(s.IsStoreMatches(Store::GooglePlay), matches) << EnumName(recordStore);
        EXPECT_EQ(r.IsStoreMatches(Store::GooglePlay), matches) << EnumName(recordStore);
    }
}

TEST(RevolverSuggestionTest, TheChallengeBandAndWeightDecideActivity) {
    struct Case {
        std::int32_t from, to, weight;
        std::vector<std::int32_t> completed;
        bool active;
    };
    // With both bounds 0 only the weight decides. Band 3..5 is active once 3 is completed and ends
    // when 5 is completed too; an upper bound of 0 leaves it open. An empty list does not enter
    // it, and 0..5 is not met by {1, 2}. A weight of 0 or below switches the offer off even when
    // the band is met.
    const Case cases[] = {
        {0, 0, 1, {}, true},      {0, 0, 0, {}, false}, {0, 5, 1, {1, 2}, false}, {3, 5, 1, {3}, true},
        {3, 5, 1, {3, 5}, false}, {3, 0, 2, {3}, true}, {3, 5, -1, {3}, false},   {3, 5, 1, {}, false},
    };
    for (const Case& c : cases) {
        RevolverSuggestion r;
        r.challengeFrom = c.from;
        r.challengeTo = c.to;
        r.weight = c.weight;
        EXPECT_EQ(r.IsActiveByChallengeIntervalAndWeight(c.completed), c.active)
            << c.from << ".." << c.to << " weight " << c.weight;
    }
}

TEST(RevolverSuggestionTest, ThePayingGroupOfThePurchaseCountMustLieInTheBand) {
    BrasskeepTest::ScopedTables<PayingUserGroupsDB> tables;
    // These thresholds make 0 purchases group 0, 1 to 4 purchases group 1, and 5 or more group 2.
    for (const auto& [id, threshold] : {std::pair{1, 0}, {2, 1}, {3, 5}}) {
        PayingUserData d;
        d.id = id;
        d.purchasesCount = threshold;
        BrasskeepTest::AddRecord<PayingUserGroupsDB>(d);
    }
    RevolverSuggestion r;
    // Equal bounds admit exactly group 1, which shows that both ends are inclusive: 1 and 4
    // purchases pass, while 0 and 5 fall on either side.
    r.minUserGroup = 1;
    r.maxUserGroup = 1;
    EXPECT_FALSE(r.IsPayingUserGroupMatches(0));
    EXPECT_TRUE(r.IsPayingUserGroupMatches(1));
    EXPECT_TRUE(r.IsPayingUserGroupMatches(4));
    EXPECT_FALSE(r.IsPayingUserGroupMatches(5));
}

TEST(SuggestionsDBTest, LookupsFindByKeyIgnoringCaseAndRewardsMayBeMissing) {
    BrasskeepTest::ScopedTables<SuggestionsDB, RevolverSuggestionsDB, RewardsDB> tables;
    Suggestion s;
    s.id = 1;
    s.strId = "spring_sale";
    s.rewardId = 40;
    BrasskeepTest::AddRecord<SuggestionsDB>(s);
    RevolverSuggestion r;
    r.id = 2;
    r.strId = "weekend_pack";
    // No reward line is loaded for 41, so the lookup for this offer must give an empty list, not
    // throw as a strict reward lookup would.
    r.rewardId = 41;
    r.inappId = static_cast<std::int32_t>(InappData::Product::RevolverSuggestion_1);
    BrasskeepTest::AddRecord<RevolverSuggestionsDB>(r);
    RewardItemData line;
    line.id = 1;
    line.rewardId = 40;
    line.questId = "spring";
    BrasskeepTest::AddRecord<RewardsDB>(line);

    ASSERT_NE(SuggestionsDB::TryGetByStrId("SPRING_SALE"), nullptr);
    EXPECT_EQ(SuggestionsDB::TryGetRewards(*SuggestionsDB::TryGetByStrId("SPRING_SALE")).size(), 1u);
    const RevolverSuggestion* weekend = RevolverSuggestionsDB::TryGetByStrId("Weekend_Pack");
    ASSERT_NE(weekend, nullptr);
    EXPECT_TRUE(RevolverSuggestionsDB::TryGetRewards(*weekend).empty());
    EXPECT_EQ(weekend->GetProduct(), InappData::Product::RevolverSuggestion_1);
    // The two offer tables keep separate keys: weekend_pack exists only among the revolver
    // suggestions.
    EXPECT_EQ(SuggestionsDB::TryGetByStrId("weekend_pack"), nullptr);
}

// The twelve fields both offers share, with the same values in both.
template <class Record>
Record SharedOffer() {
    Record r;
    r.id = 7;
    r.strId = "spring_sale";
    r.rewardId = 40;
    r.lifetimeSec = 3600;
    r.impressDelaySec = 60;
    r.discount = 25;
    r.inappId = 3;
    r.startDate = "2030-01-01 00:00:00";
    r.endDate = "2030-02-01 00:00:00";
    r.enabled = true;
    r.store = Store::GooglePlay;
    r.image = "spring.png";
    r.message = "offer_spring";
    return r;
}

TEST(RevolverSuggestionTest, BeginsWithThePlainOffersFieldsOnTheWireAndInFiles) {
    // The six fields set here exist only in the rotating record. They give it values of its own
    // beyond the shared ones and explain the difference of 6 in the sizes below.
    RevolverSuggestion rotating = SharedOffer<RevolverSuggestion>();
    rotating.challengeFrom = 2;
    rotating.challengeTo = 3;
    rotating.weight = 10;
    rotating.cooldownMinutes = 90;
    rotating.minUserGroup = 1;
    rotating.maxUserGroup = 4;
    const Suggestion plain = SharedOffer<Suggestion>();

    const std::vector<ValuesMap::Entry> plainEntries = Serializer::GetData(plain).Entries();
    const std::vector<ValuesMap::Entry> rotatingEntries = Serializer::GetData(rotating).Entries();
    std::vector<std::string> names;
    for (const auto& [name, value] : rotatingEntries) {
        names.push_back(name);
    }
    // The extra fields come after message, and id closes the list, so the common part is
    // everything before the plain record's last entry.
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "str_id", "reward_id", "lifetime_sec", "impress_delay_sec", "discount", "inapp_id",
                  "start_date", "end_date", "enabled", "store_id", "image", "message", "challenge_from",
                  "challenge_to", "weight", "cooldown_minutes", "min_user_group", "max_user_group", "id"}));
    // This has to hold before the next comparison, which walks the longer list by the length of
    // the shorter one.
    ASSERT_EQ(rotatingEntries.size(), plainEntries.size() + 6);
    // The plain record's last entry is its id, which in the rotating record comes only after the
    // extra fields. It is therefore left out of the prefix and compared separately as the last
    // entry of both.
    EXPECT_TRUE(std::equal(plainEntries.begin(), plainEntries.end() - 1, rotatingEntries.begin()));
    EXPECT_EQ(plainEntries.back(), rotatingEntries.back());

    const std::optional<DataDictionary> plainWire = Serializer::ToData(plain);
    const std::optional<DataDictionary> rotatingWire = Serializer::ToData(rotating);
    ASSERT_TRUE(plainWire && rotatingWire);
    const DataEntries& plainCodes = plainWire->Entries();
    const DataEntries& rotatingCodes = rotatingWire->Entries();
    ASSERT_EQ(rotatingCodes.size(), plainCodes.size() + 6);
    // The wire form must keep the same layout, shared entries first and the same last entry, so it
    // is checked in the same way as the file form.
    EXPECT_TRUE(std::equal(plainCodes.begin(), plainCodes.end() - 1, rotatingCodes.begin()));
    EXPECT_TRUE(plainCodes.back() == rotatingCodes.back());
    BrasskeepTest::FileRoundTrip(rotating);
    BrasskeepTest::FileRoundTrip(plain);
}

TEST(SuggestionStateTest, TheShownOfferTravelsWhole) {
    SuggestionState state;
    // Five billion does not fit in 32 bits, so an id narrowed anywhere on the way would come back
    // changed.
    state.id = 5'000'000'000LL;
    state.strId = "spring_sale";
    state.rewardId = 40;
    state.expirationTimeSec = 3600;
    state.product = InappData::Product::StarterPack;
    state.canShowImmediately = true;
    state.message = "offer_spring";
    const SuggestionState copy = BrasskeepTest::WireRoundTrip(state);
    EXPECT_EQ(copy.id, 5'000'000'000LL);
    EXPECT_EQ(copy.product, InappData::Product::StarterPack);
    EXPECT_TRUE(copy.canShowImmediately);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
