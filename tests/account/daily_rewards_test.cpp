/*
 * Exercises the daily login reward: which reward is due on a server day, what taking it does to
 * the wallet and to three rating counters, and how the table is cached by season. A take combines
 * the server clock, the counters and the cached season to choose a reward, grants it and moves the
 * counters on, so the tests set the clock or the counters first and compare afterwards. The cache
 * belongs to no account and outlives a test, which is why the fixture clears it on both sides.
 * Failure tests check that a refused or broken take leaves the account as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/economy/daily_rewards_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/account/rating_counter_access.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/reward_lines.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::Counter;
using BrasskeepTest::DayStart;
using BrasskeepTest::ErrorOf;
using BrasskeepTest::SetCounter;
using GameData::GameParameters;
using Rating = AccountData::PlayerRating;

constexpr std::int32_t MAX_INT = std::numeric_limits<std::int32_t>::max();

// `day` is the index of the next reward within its season, not a running total of logins, and
// `lastDay` is the server day of the latest take. Passing the day before the clock's day keeps the
// missed-day rule out of a test.
void SetCounters(AccountData& account, std::int32_t day, std::int32_t season, std::int32_t lastDay) {
    SetCounter(account, Rating::LoginSequenseLength, day);
    SetCounter(account, Rating::LoginRewardSeason, season);
    SetCounter(account, Rating::LastRewardDay, lastDay);
}

void AddDay(std::int32_t id, std::int32_t season, std::int32_t day, std::int32_t rewardId) {
    GameData::DailyRewardData record;
    record.id = id;
    record.strId = "daily" + std::to_string(id);
    record.season = season;
    record.day = day;
    record.rewardId = rewardId;
    BrasskeepTest::AddRecord<GameData::DailyRewardsDB>(record);
}

// Seasons [[10, 11, 12], [20, 21]]; reward N gives N credits, so the wallet shows which was granted.
class DailyRewards : public ::testing::Test {
  protected:
    void SetUp() override {
        GameParameters::isDailyRewardAvailable = 1;
        // Cleared before the table is filled, so a cache left by an earlier test cannot answer for
        // this one.
        AccountUtils::ClearDailyRewardCaches();
        const std::int32_t layout[][3] = {{0, 0, 10}, {0, 1, 11}, {0, 2, 12}, {1, 0, 20}, {1, 1, 21}};
        std::int32_t id = 1;
        for (const auto& [season, day, rewardId] : layout) {
            AddDay(id, season, day, rewardId);
            BrasskeepTest::AddRecord<GameData::RewardsDB>(
                BrasskeepTest::RewardLine(id, rewardId, GameData::RewardType::Credits, rewardId));
            ++id;
        }
        // All counters at zero put the account at the first day of season 0 with its last reward
        // on day 0, so a reward is due on day 500 whatever the test account held.
        account.ratings.assign(account.ratings.size(), 0);
    }
    void TearDown() override {
        GameParameters::ResetToDefaults();
        AccountUtils::ClearDailyRewardCaches();
    }

    // One visit: the server day, the reward taken (-1: none due), then the counters after it.
    struct Visit {
        std::int32_t serverDay;
        std::int32_t reward;
        std::int32_t day;
        std::int32_t season;
        std::int32_t lastDay;
    };
    // The visits run on one account, so the counters expected after a row are also the starting
    // state of the next row.
    void Play(const std::vector<Visit>& visits) {
        for (const Visit& visit : visits) {
            SCOPED_TRACE("server day " + std::to_string(visit.serverDay));
            clock.Set(DayStart(visit.serverDay));
            const std::int32_t creditsBefore = (*account.cash)[0];
            const std::optional<AccountUtils::TakenReward> taken = AccountUtils::TakeDailyReward(account);
            EXPECT_EQ(taken ? taken->rewardId : -1, visit.reward);
            // Since reward N pays N credits, the wallet confirms that the reward reported is the
            // one granted: taking reward 11 must add exactly 11.
            EXPECT_EQ((*account.cash)[0] - creditsBefore, visit.reward < 0 ? 0 : visit.reward);
            EXPECT_EQ(Counter(account, Rating::LoginSequenseLength), visit.day);
            EXPECT_EQ(Counter(account, Rating::LoginRewardSeason), visit.season);
            EXPECT_EQ(Counter(account, Rating::LastRewardDay), visit.lastDay);
        }
    }

    BrasskeepTest::ScopedTables<GameData::DailyRewardsDB, GameData::RewardsDB> tables;
    BrasskeepTest::ScopedServerTime clock{DayStart(500)};
    BrasskeepTest::ScopedRandom random;  // fixed lines: nothing is drawn
    AccountData account = BrasskeepTest::MakeTestAccount();
};

// Taking the last day moves the day index back to 0 and the season up by one, but never past the
// last season: after reward 12 the counters are day 0, season 1, and after reward 21 they are
// again day 0, season 1.
TEST_F(DailyRewards, DayByDayThroughASeasonEndIntoTheRepeatingLastSeason) {
    Play({
        {500, 10, 1, 0, 500},
        {500, -1, 1, 0, 500},  // taken today already
        {501, 11, 2, 0, 501},
        {502, 12, 0, 1, 502},  // end of season 0
        {503, 20, 1, 1, 503},
        {504, 21, 0, 1, 504},  // end of the last season: it starts again
        {505, 20, 1, 1, 505},
        {507, 20, 1, 1, 507},  // day 506 missed: the season starts over, and stays the last
        {508, 21, 0, 1, 508},
    });
}

// A day counts as missed when the server day minus one is past the last reward day. On 503 the
// last reward was on 501, and 502 is past it, so the day index falls from 2 to 0 and reward 10 is
// paid again.
TEST_F(DailyRewards, AMissedDayStartsTheSeasonOverButKeepsTheSeason) {
    Play({
        {500, 10, 1, 0, 500},
        {501, 11, 2, 0, 501},  // 501 - 1 is not past 500: the sequence holds
        {503, 10, 1, 0, 503},  // 502 missed
        {504, 11, 2, 0, 504},
        {505, 12, 0, 1, 505},
        {506, 20, 1, 1, 506},
        {510, 20, 1, 1, 510},
    });
}

// Season 0 has a record for day 2 only, so days 0 and 1 become 0. Season 1 has no records but
// keeps an empty place so that season 2 stays at index 2. Records 4 and 5 claim the same day, and
// the later one, reward 6, wins.
TEST_F(DailyRewards, TheCacheFillsGapsWithZeroSkipsNegativeRecordsAndKeepsTheLastOfADay) {
    GameData::DailyRewardsDB::Instance().Clear();
    AddDay(1, 0, 2, 7);
    AddDay(2, -1, 0, 99);
    AddDay(3, 0, -1, 99);
    AddDay(4, 2, 1, 5);
    AddDay(5, 2, 1, 6);
    BrasskeepTest::CaptureLog log;
    EXPECT_EQ(*AccountUtils::GetDailyRewardsBySeason(),
              (AccountUtils::DailyRewardsBySeason{{0, 0, 7}, {}, {0, 6}}));
    EXPECT_TRUE(log.Contains("AccountUtils: reloaded daily rewards caches."));

    // A gap answers with reward id 0, which differs from -1, the answer when nothing is due.
    EXPECT_EQ(AccountUtils::GetCurrentDailyReward(account), 0);  // day 0 of season 0: a gap
    SetCounters(account, 0, 1, 499);
    EXPECT_EQ(AccountUtils::GetCurrentDailyRewardsSeasonItems(account), std::vector<std::int32_t>{});
    EXPECT_EQ(AccountUtils::GetCurrentDailyReward(account), -1);  // an empty season gives nothing
}

TEST_F(DailyRewards, SwitchedOffOrWithoutSeasonsNothingIsDue) {
    GameParameters::isDailyRewardAvailable = 0;
    // Reading a clock at -1 would throw, so the calls below pass only if the switch is tested
    // first.
    clock.Set(-1);  // not even read
    EXPECT_FALSE(AccountUtils::IsDailyRewardAvailable(account));
    EXPECT_EQ(AccountUtils::GetCurrentDailyReward(account), -1);

    GameParameters::isDailyRewardAvailable = 1;
    clock.Set(DayStart(500));
    GameData::DailyRewardsDB::Instance().Clear();
    AccountUtils::ClearDailyRewardCaches();
    const AccountData before = account;
    for (std::int32_t day : {500, 501, 503}) {
        clock.Set(DayStart(day));
        EXPECT_FALSE(AccountUtils::TakeDailyReward(account).has_value());
    }
    // With no seasons even the last reward day is not stamped, so the refused visits leave no
    // trace in the counters.
    EXPECT_EQ(account, before);
}

TEST_F(DailyRewards, DamagedCountersRestartTheSeasonInsideTheTable) {
    struct Case {
        std::int32_t day, season, lastDay;
        std::int32_t reward, dayAfter, seasonAfter;
    };
    // A season below 0 becomes season 0 and one past the end becomes the last, 1. A day outside
    // its season restarts at 0, and a negative season restarts the day too: day 1 with the lowest
    // season still pays reward 10. The last day of 499 directly precedes 500, so these restarts
    // come from the damaged values alone.
    const Case cases[] = {
        {-5, 0, 499, 10, 1, 0},
        {MAX_INT, 0, 499, 10, 1, 0},
        {0, -3, 499, 10, 1, 0},
        {1, std::numeric_limits<std::int32_t>::min(), 499, 10, 1, 0},
        {0, 7, 499, 20, 1, 1},  // past the last season: the last one
        {MAX_INT, MAX_INT, 499, 20, 1, 1},
        {2, 1, 499, 20, 1, 1},  // a day past the season's end, as after the table shrank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + ", season " + std::to_string(c.season));
        SetCounters(account, c.day, c.season, c.lastDay);
        const std::optional<AccountUtils::TakenReward> taken = AccountUtils::TakeDailyReward(account);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->rewardId, c.reward);
        EXPECT_EQ(Counter(account, Rating::LoginSequenseLength), c.dayAfter);
        EXPECT_EQ(Counter(account, Rating::LoginRewardSeason), c.seasonAfter);
        EXPECT_EQ(Counter(account, Rating::LastRewardDay), 500);
    }

    // Counted straight away, the same counters neither overflow nor leave the table's seasons.
    SetCounters(account, MAX_INT, MAX_INT, 499);
    AccountUtils::OnDailyReward(account);
    // A take restarts the damaged day first and so ends on day 1, but counting alone treats the
    // huge day as the end of the season and goes to 0.
    EXPECT_EQ(Counter(account, Rating::LoginSequenseLength), 0);
    EXPECT_EQ(Counter(account, Rating::LoginRewardSeason), 1);

    // A last reward day in the future refuses until that day has passed.
    SetCounters(account, 0, 0, MAX_INT);
    EXPECT_EQ(AccountUtils::GetCurrentDailyReward(account), -1);
}

TEST_F(DailyRewards, AServerClockOutsideTheCountedDaysIsRefusedAndChangesNothing) {
    SetCounters(account, 1, 0, 10);
    const AccountData before = account;
    // The day is stored in a 32-bit counter, so the first refused moment is the start of day
    // 2147483648. The sum is made in 64 bits because it would overflow in 32.
    const std::int64_t pastTheLastDay = DayStart(std::int64_t{MAX_INT} + 1);
    for (std::int64_t millis : {std::int64_t{-1}, pastTheLastDay, std::numeric_limits<std::int64_t>::max()}) {
        clock.Set(millis);
        EXPECT_EQ(
            ErrorOf([&] { AccountUtils::TakeDailyReward(account); }),
            "Server time " + std::to_string(millis) + " ms is outside the days the account rules count");
        EXPECT_THROW(AccountUtils::OnDailyReward(account), std::out_of_range);
        EXPECT_EQ(account, before);
    }

    clock.Set(pastTheLastDay - 1);  // the last day itself still counts
    ASSERT_TRUE(AccountUtils::TakeDailyReward(account).has_value());
    EXPECT_EQ(Counter(account, Rating::LastRewardDay), MAX_INT);
    EXPECT_FALSE(AccountUtils::IsDailyRewardAvailable(account));
}

TEST_F(DailyRewards, AFailedTakeLeavesTheAccountBytesAsTheyWere) {
    // The clock stands at day 500, so with a last reward on 498 day 499 was missed, and the day
    // index of 1 has to be reset before the reward is chosen.
    SetCounters(account, 1, 0, 498);  // the missed day resets the sequence before the grant fails
    const AccountData before = account;

    AccountUtils::TableRewardStorage failing;
    // GrantReward on its own keeps what it applied before a hook threw, as the mission reward
    // tests show, so the take must itself keep that half-done work from reaching the account.
    failing.dbModifyAccountCash = [](CashOperationType) { throw std::runtime_error("storage is down"); };
    EXPECT_EQ(ErrorOf([&] { AccountUtils::TakeDailyReward(account, failing); }), "storage is down");
    EXPECT_EQ(account, before);

    GameData::RewardsDB::Instance().Clear();  // the day's reward is missing from the rewards table
    EXPECT_THROW(AccountUtils::TakeDailyReward(account), std::out_of_range);
    EXPECT_EQ(account, before);
}

TEST_F(DailyRewards, AFailedRebuildKeepsTheCacheItHad) {
    // This first read fills the cache, giving the failed rebuild something to preserve.
    EXPECT_EQ(AccountUtils::GetDailyRewardsBySeason()->size(), 2u);
    AddDay(99, 0, 20'000, 5);
    EXPECT_EQ(
        ErrorOf([] { AccountUtils::ReloadDailyRewardCaches(); }),
        "Daily reward 99: season 0, day 20000 is beyond the 10000 seasons of 10000 days the table may hold");
    // The seasons built at first are still served whole, without a trace of record 99, so callers
    // never meet a half-built table.
    EXPECT_EQ(*AccountUtils::GetDailyRewardsBySeason(),
              (AccountUtils::DailyRewardsBySeason{{10, 11, 12}, {20, 21}}));
}

}  // namespace
}  // namespace BrasskeepServer
