// The daily rewards of AccountUtils and their cache.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "account/account_utils.h"
#include "account/server_day.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/economy/daily_rewards_db.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

namespace {

using Rating = AccountData::PlayerRating;

// These three ratings hold the account's whole place in the daily rewards: a zero-based day within
// the season, a zero-based season, and the day number of the last reward taken.
constexpr auto DAY = static_cast<std::int32_t>(Rating::LoginSequenseLength);
constexpr auto SEASON = static_cast<std::int32_t>(Rating::LoginRewardSeason);
constexpr auto LAST_DAY = static_cast<std::int32_t>(Rating::LastRewardDay);
// A received table is hostile: a record far out would make the cache allocate without bound.
constexpr std::int32_t MAX_SEASONS = 10'000;
// Both limits are exclusive: index 9,999 is accepted, and 10,000 makes the reload throw.
constexpr std::int32_t MAX_DAYS = 10'000;

// The list of a season, nullptr when the table has no such season.
const std::vector<std::int32_t>* SeasonOf(const AccountUtils::DailyRewardsBySeason& seasons,
                                          std::int32_t season) {
    if (season < 0 || static_cast<std::size_t>(season) >= seasons.size()) {
        return nullptr;
    }
    // The pointer leads into the caller's list, so the caller must hold its shared_ptr for as long
    // as it uses the result.
    return &seasons[static_cast<std::size_t>(season)];
}

bool Inside(const std::vector<std::int32_t>* days, std::int32_t day) {
    return days != nullptr && day >= 0 && static_cast<std::size_t>(day) < days->size();
}

}  // namespace

bool AccountUtils::IsDailyRewardAvailable(const AccountData& account) {
    if (GameData::GameParameters::isDailyRewardAvailable == 0) {
        return false;
    }
    // The comparison is strict, which gives one reward a day: if today is 100, a last reward on
    // day 99 allows another and one on day 100 does not.
    return GetAccountRating(account, LAST_DAY) < AccountDays::Today();
}

// Brings the stored season and day back to a position the current table has, so that the readers
// after it can index the lists.
void AccountUtils::CheckAccountLoginSequence(AccountData& account) {
    const std::int32_t today = AccountDays::Today();
    const std::shared_ptr<const DailyRewardsBySeason> seasons = GetDailyRewardsBySeason();
    // A missed day restarts the sequence but keeps the season. If today is 100, a last reward on
    // day 99 keeps the day index and one on day 98 sets it to 0.
    if (GetAccountRating(account, LAST_DAY) < today - 1) {
        SetAccountRating(account, DAY, 0);
    }
    // With no table loaded there is nothing to judge the position against, so the stored season is
    // left as it is.
    if (seasons->empty()) {
        return;
    }
    const std::int32_t season = GetAccountRating(account, SEASON);
    const std::vector<std::int32_t>* days = SeasonOf(*seasons, season);
    if (days == nullptr) {
        // A season past the end, as after the table shrinks, moves to the last one, and a negative
        // season moves to the first.
        const auto last = static_cast<std::int32_t>(seasons->size() - 1);
        SetAccountRating(account, SEASON, season < 0 ? 0 : last);
        SetAccountRating(account, DAY, 0);
    } else if (!Inside(days, GetAccountRating(account, DAY))) {
        SetAccountRating(account, DAY, 0);
    }
}

std::vector<std::int32_t> AccountUtils::GetCurrentDailyRewardsSeasonItems(const AccountData& account) {
    const std::shared_ptr<const DailyRewardsBySeason> seasons = GetDailyRewardsBySeason();
    const std::vector<std::int32_t>* days = SeasonOf(*seasons, GetAccountRating(account, SEASON));
    // The list is returned as a copy because the snapshot it lives in may be released when this
    // function returns.
    return days != nullptr ? *days : std::vector<std::int32_t>{};
}

std::int32_t AccountUtils::GetCurrentDailyReward(AccountData& account) {
    if (!IsDailyRewardAvailable(account)) {
        return -1;
    }
    // This may change the account, so the day has to be read after it and not before.
    CheckAccountLoginSequence(account);
    const std::vector<std::int32_t> days = GetCurrentDailyRewardsSeasonItems(account);
    const std::int32_t day = GetAccountRating(account, DAY);
    return Inside(&days, day) ? days[static_cast<std::size_t>(day)] : -1;
}

// Moves to the next day, or to day 0 of the next season after the last day. With seven days, index
// 5 goes to 6, and index 6 goes to 0 in the following season.
void AccountUtils::OnDailyReward(AccountData& account) {
    // Everything that can fail comes before the first change.
    const std::int32_t today = AccountDays::Today();
    const std::shared_ptr<const DailyRewardsBySeason> seasons = GetDailyRewardsBySeason();
    const std::int32_t season = GetAccountRating(account, SEASON);
    const std::vector<std::int32_t>* days = SeasonOf(*seasons, season);
    const std::int64_t next = std::int64_t{GetAccountRating(account, DAY)} + 1;
    // A season missing from the table counts as having no days, so it takes the branch that moves
    // on to another season.
    const std::int64_t dayCount = days != nullptr ? static_cast<std::int64_t>(days->size()) : 0;
    if (next < dayCount) {
        SetAccountRating(account, DAY, static_cast<std::int32_t>(next));
    } else {
        const auto seasonCount = static_cast<std::int64_t>(seasons->size());
        // The last season repeats: of three seasons, index 1 leads to 2, and 2 stays at 2.
        const std::int64_t nextSeason =
            std::int64_t{season} + 1 < seasonCount ? std::int64_t{season} + 1 : seasonCount - 1;
        SetAccountRating(account, DAY, 0);
        SetAccountRating(account, SEASON, static_cast<std::int32_t>(nextSeason));
    }
    SetAccountRating(account, LAST_DAY, today);
}

std::optional<AccountUtils::TakenReward> AccountUtils::TakeDailyReward(AccountData& account,
                                                                       const TableRewardStorage& storage) {
    // The whole account is copied because both the sequence check and the grant can change it
    // before a later step throws.
    AccountData before = account;
    try {
        const std::int32_t rewardId = GetCurrentDailyReward(account);
        // Leaving here keeps whatever the sequence check corrected, since the copy is put back
        // only on an exception.
        if (rewardId < 0) {
            return std::nullopt;
        }
        TakenReward taken{rewardId, AccountGameUtils::GetReward(rewardId, account)};
        GrantReward(account, taken.reward, storage);
        OnDailyReward(account);
        return taken;
    } catch (...) {
        account = std::move(before);
        throw;
    }
}

std::shared_ptr<const AccountUtils::DailyRewardsBySeason> AccountUtils::GetDailyRewardsBySeason() {
    // The check takes and releases the cache lock itself, so it must finish before this function
    // locks.
    CheckDailyRewardsAreLoaded();
    const std::lock_guard lock(_dailyRewardsCacheLock);
    // Only a Clear between the check and here leaves it null; the caller still gets a list.
    return _dailyRewardsBySeason ? _dailyRewardsBySeason : std::make_shared<const DailyRewardsBySeason>();
}

void AccountUtils::CheckDailyRewardsAreLoaded() {
    bool loaded = false;
    {
        const std::lock_guard lock(_dailyRewardsCacheLock);
        // An empty list counts as not loaded, so an empty table is read again on each request.
        loaded = _dailyRewardsBySeason && !_dailyRewardsBySeason->empty();
    }
    if (!loaded) {
        ReloadDailyRewardCaches();
    }
}

void AccountUtils::ReloadDailyRewardCaches() {
    {
        const std::lock_guard lock(_dailyRewardsCacheLock);
        // The new list is built aside and swapped in at the end. A throw halfway leaves the old
        // cache in place, and callers holding the old snapshot keep it unchanged.
        auto seasons = std::make_shared<DailyRewardsBySeason>();
        for (const GameData::DailyRewardData& record : GameData::DailyRewardsDB::Iterator()) {
            if (record.day < 0 || record.season < 0) {
                continue;
            }
            if (record.day >= MAX_DAYS || record.season >= MAX_SEASONS) {
                throw std::out_of_range("Daily reward " + std::to_string(record.id) + ": season " +
                                        std::to_string(record.season) + ", day " +
                                        std::to_string(record.day) + " is beyond the " +
                                        std::to_string(MAX_SEASONS) + " seasons of " +
                                        std::to_string(MAX_DAYS) + " days the table may hold");
            }
            const auto season = static_cast<std::size_t>(record.season);
            const auto day = static_cast<std::size_t>(record.day);
            // Records may come in any order, so both levels grow to fit. A first record for season
            // 2, day 3 makes three seasons, the first two empty, and four days, the first three
            // holding reward id 0.
            if (seasons->size() <= season) {
                seasons->resize(season + 1);
            }
            std::vector<std::int32_t>& days = (*seasons)[season];
            if (days.size() <= day) {
                days.resize(day + 1, 0);
            }
            // When two records share a season and day, the later one read wins.
            days[day] = record.rewardId;
        }
        _dailyRewardsBySeason = std::move(seasons);
    }
    Log::Debug("AccountUtils: reloaded daily rewards caches.");
}

void AccountUtils::ClearDailyRewardCaches() {
    const std::lock_guard lock(_dailyRewardsCacheLock);
    // Dropping the pointer makes the next request reload the table, while snapshots already handed
    // out stay valid.
    _dailyRewardsBySeason.reset();
}

}  // namespace BrasskeepServer
