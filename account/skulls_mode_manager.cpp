/*
 * Runs the seasonal skulls mode entirely on counters stored as account ratings: skulls, matches,
 * wins, difficulty, season end and the states of the reward boxes. The box states share one
 * counter, which is unpacked into an array, changed and packed again. Skulls make boxes available,
 * taking a reward opens them, and a finished season resets the counters once no available box is
 * left to claim. UpdateState brings season and boxes up to date; the other methods work on the
 * stored values as they find them and do not call it.
 */
#include "account/skulls_mode_manager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "account/server_day.h"
#include "foundation/gamedata/economy/skulls_boxes_db.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer {

namespace {

using GameData::GameParameters;
using Rating = AccountData::PlayerRating;

// Box i lives in decimal digit i of the stored counter, counted from the right.
constexpr std::array<std::int64_t, SkullsModeManager::BOXES_COUNT> DIGIT_WEIGHTS = {1, 10, 100, 1000};

constexpr auto Id(Rating rating) {
    return static_cast<std::int32_t>(rating);
}

void Set(AccountData& account, Rating rating, std::int32_t value) {
    AccountUtils::SetAccountRating(account, Id(rating), value);
}

constexpr std::int32_t State(AccountUtils::SkullBoxState state) {
    return static_cast<std::int32_t>(state);
}

// The int32 nearest to a 64-bit value.
std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t SkullsModeManager::Counter(const AccountData& account, Rating rating) {
    return AccountUtils::GetAccountRating(account, Id(rating));
}

// Dividing by the weight and taking the remainder by 10 isolates one digit: 21 gives state 1 for
// box 0, state 2 for box 1 and 0 for the others.
SkullsModeManager::BoxStates SkullsModeManager::UnpackBoxesState(std::int32_t boxesState) {
    BoxStates states{};
    for (std::size_t i = 0; i < states.size(); ++i) {
        states[i] = static_cast<std::int32_t>(boxesState / DIGIT_WEIGHTS[i] % 10);
    }
    return states;
}

// The inverse of UnpackBoxesState: {1, 2, 0, 0} gives 1 + 20 = 21. A state has to be a single
// digit from 0 to 9, since a larger one would carry into the next box. Boxes missing from a short
// span are stored as 0.
std::int32_t SkullsModeManager::PackBoxesState(std::span<const std::int32_t> states) {
    // Entries past the last box are no box; the sum wraps like every stored counter.
    std::int64_t packed = 0;
    for (std::size_t i = 0; i < states.size() && i < DIGIT_WEIGHTS.size(); ++i) {
        packed += std::int64_t{states[i]} * DIGIT_WEIGHTS[i];
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(packed));
}

SkullsModeManager::BoxStates SkullsModeManager::GetBoxesState(const AccountData& account) {
    return UnpackBoxesState(Counter(account, Rating::SkullsBoxesState));
}

void SkullsModeManager::SetBoxesState(AccountData& account, std::span<const std::int32_t> newState) {
    // An empty span means no change rather than a reset of all boxes.
    if (!newState.empty()) {
        Set(account, Rating::SkullsBoxesState, PackBoxesState(newState));
    }
}

void SkullsModeManager::SetBoxState(AccountData& account, std::int32_t boxIndex, std::int32_t state) {
    BoxStates states = GetBoxesState(account);
    // An index outside the boxes changes no state; the unpacked states are simply written back.
    if (boxIndex >= 0 && boxIndex < BOXES_COUNT) {
        states[static_cast<std::size_t>(boxIndex)] = state;
    }
    SetBoxesState(account, states);
}

bool SkullsModeManager::IsSkullBoxAvailableBySkullsCount(std::int32_t boxIndex, std::int32_t skullsCount) {
    return GameData::SkullsBoxesDB::Get(boxIndex).skulls <= skullsCount;
}

void SkullsModeManager::UpdateBoxesState(AccountData& account) {
    const std::int32_t skulls = Counter(account, Rating::Skulls);
    BoxStates states = GetBoxesState(account);
    for (std::int32_t i = 0; i < BOXES_COUNT; ++i) {
        std::int32_t& state = states[static_cast<std::size_t>(i)];
        // Only boxes still marked NotAvailable move on, so an opened box is not offered again, and
        // a box already available stays so whatever the skull count is now.
        if (state == State(BoxState::NotAvailable) && IsSkullBoxAvailableBySkullsCount(i, skulls)) {
            state = State(BoxState::Available);
        }
    }
    SetBoxesState(account, states);
}

// The only step from Available to Opened. A second call for the same box finds it no longer
// available and returns false.
bool SkullsModeManager::OpenBox(AccountData& account, std::int32_t index) {
    if (!IsBoxAvailable(account, index)) {
        return false;
    }
    SetBoxState(account, index, State(BoxState::Opened));
    return true;
}

// Searches from the last box down and counts opened boxes as well as available ones; -1 means that
// no box has been reached.
std::int32_t SkullsModeManager::GetMaxBoxAvailable(const AccountData& account) {
    const BoxStates states = GetBoxesState(account);
    for (std::int32_t i = BOXES_COUNT - 1; i >= 0; --i) {
        if (states[static_cast<std::size_t>(i)] != State(BoxState::NotAvailable)) {
            return i;
        }
    }
    return -1;
}

bool SkullsModeManager::IsBoxAvailable(const AccountData& account, std::int32_t index) {
    return index >= 0 && index < BOXES_COUNT &&
           GetBoxesState(account)[static_cast<std::size_t>(index)] == State(BoxState::Available);
}

bool SkullsModeManager::IsAnyBoxAvailable(const AccountData& account) {
    const BoxStates states = GetBoxesState(account);
    return std::ranges::find(states, State(BoxState::Available)) != states.end();
}

// Grows with the highest box reached but never exceeds the matches played: with boxes 0 and 1
// reached the first term is 2, yet after one match the result is 1. It also stores the result when
// it differs, which is why the account is not const.
std::int32_t SkullsModeManager::CalculateCurrentDifficulty(AccountData& account) {
    const std::int32_t difficulty =
        std::min(GetMaxBoxAvailable(account) + 1, Counter(account, Rating::SkullsMatches));
    if (difficulty != Counter(account, Rating::SkullsDifficulty)) {
        Set(account, Rating::SkullsDifficulty, difficulty);
    }
    return difficulty;
}

// Decided by the skull count alone, by comparing it with the threshold of the last box; the stored
// box states are not read.
bool SkullsModeManager::AllBoxesAreOpened(const AccountData& account) {
    return IsSkullBoxAvailableBySkullsCount(BOXES_COUNT - 1, Counter(account, Rating::Skulls));
}

// The stored last day is itself already outside the season, in step with the strict comparison in
// CanStartMissionByTime.
bool SkullsModeManager::SeasonIsOver(const AccountData& account) {
    return AccountDays::Today() >= Counter(account, Rating::SkullsSeasonLastDay);
}

// An available box that has not been claimed holds the new season back, because the reset would
// wipe its state.
bool SkullsModeManager::MustStartNewSeason(const AccountData& account) {
    return SeasonIsOver(account) && !IsAnyBoxAvailable(account);
}

void SkullsModeManager::CheckSeason(AccountData& account) {
    if (MustStartNewSeason(account)) {
        StartNewSeason(account);
    }
}

void SkullsModeManager::StartNewSeason(AccountData& account) {
    const std::int32_t length = GameParameters::skullsSeasonDaysCount;
    if (length < 1) {
        throw std::invalid_argument("skullsSeasonDaysCount must be above 0, is " + std::to_string(length));
    }
    const std::int32_t today = AccountDays::Today();
    // Seasons end on multiples of the length, whatever day they are started. With length 7, day 17
    // gives 17 + 7 - 3 = 21, and day 21 itself gives 28, so the end is always 1 to 7 days ahead.
    const std::int64_t lastDay = std::int64_t{today} + length - today % length;
    if (lastDay > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range("A special-mode season from day " + std::to_string(today) +
                                " would end past the last day the account counts");
    }
    // Both checks come before the first write, so a refused season leaves the old counters as they
    // were.
    Set(account, Rating::SkullsSeasonLastDay, static_cast<std::int32_t>(lastDay));
    Set(account, Rating::Skulls, 0);
    Set(account, Rating::SkullsBoxesState, 0);
    Set(account, Rating::SkullsDifficulty, 0);
    Set(account, Rating::SkullsMatches, 0);
    Set(account, Rating::SkullsMultiplier, 0);
}

bool SkullsModeManager::CanStartMissionByPvpWins(const AccountData& account) {
    return Counter(account, Rating::SkullsPvpWins) >= GameParameters::skullsPvpWinsCountPerMatch;
}

bool SkullsModeManager::CanStartMissionByMatchesCount(const AccountData& account) {
    return Counter(account, Rating::SkullsMatches) < GameParameters::skullsMatchesCountPerSeason;
}

bool SkullsModeManager::CanStartMissionByTime(const AccountData& account) {
    return AccountDays::Today() < Counter(account, Rating::SkullsSeasonLastDay);
}

bool SkullsModeManager::CanStartMission(const AccountData& account) {
    return CanStartMissionByPvpWins(account) && CanStartMissionByMatchesCount(account) &&
           CanStartMissionByTime(account) && !AllBoxesAreOpened(account);
}

// Books the cost of a mission without checking that it may start; StartMission makes that check
// first.
void SkullsModeManager::OnMissionStart(AccountData& account) {
    std::int32_t bonuses = Counter(account, Rating::SkullsX2Bonus);
    std::int32_t multiplier = 1;
    // One stored bonus is spent per mission, and without one the multiplier is 1. The multiplier
    // is written either way, so the previous mission's value cannot linger.
    if (bonuses > 0) {
        multiplier = GameParameters::skullsBonusMultiplier;
        --bonuses;
    }
    Set(account, Rating::SkullsMultiplier, multiplier);
    Set(account, Rating::SkullsX2Bonus, bonuses);
    AccountUtils::ChangeAccountRating(account, Id(Rating::SkullsMatches), 1);
    const std::int64_t wins =
        std::int64_t{Counter(account, Rating::SkullsPvpWins)} - GameParameters::skullsPvpWinsCountPerMatch;
    // Wins beyond the price are kept: 5 wins at a price of 3 leave 2. A shortfall ends at 0
    // instead of going negative.
    Set(account, Rating::SkullsPvpWins, wins > 0 ? Saturated(wins) : 0);
}

// The season has to come first. In the other order, old skulls could turn a box available just
// before the check, and that box would then block the new season.
void SkullsModeManager::UpdateState(AccountData& account) {
    CheckSeason(account);
    UpdateBoxesState(account);
}

std::optional<AccountUtils::TakenReward> SkullsModeManager::TakeBoxReward(
    AccountData& account, std::int32_t index, const AccountUtils::TableRewardStorage& storage) {
    // Guards against paying twice: once opened, the box fails this test.
    if (!IsBoxAvailable(account, index)) {
        return std::nullopt;
    }
    const std::int32_t rewardId = GameData::SkullsBoxesDB::Get(index).rewardId;
    // A full copy makes the change to the account all or nothing. If drawing, granting or opening
    // throws, the account returns to this state and the exception goes on to the caller.
    AccountData before = account;
    try {
        // The reward may turn out empty; the box is opened all the same, and the caller still
        // learns the reward id.
        AccountUtils::TakenReward taken{rewardId, AccountGameUtils::GetReward(rewardId, account)};
        AccountUtils::GrantReward(account, taken.reward, storage);
        OpenBox(account, index);
        return taken;
    } catch (...) {
        account = std::move(before);
        throw;
    }
}

bool SkullsModeManager::StartMission(AccountData& account) {
    if (!CanStartMission(account)) {
        return false;
    }
    OnMissionStart(account);
    return true;
}

}  // namespace BrasskeepServer
