#pragma once
// SkullsModeManager: the seasonal special mode, as static rules over the account's rating
// counters (Skulls, SkullsDifficulty, SkullsBoxesState, SkullsMultiplier, SkullsPvpWins,
// SkullsMatches, SkullsSeasonLastDay, SkullsX2Bonus); it keeps no state of its own.
//
// A season runs until SkullsSeasonLastDay (a server day); a new one starts once it is over and no
// box is left available. Each launch costs banked PvP wins; skulls open the four boxes in turn.
// The four box states are packed in SkullsBoxesState as decimal digits, box 0 the lowest. A digit
// that is no state (a damaged counter) reads as a box that is neither available nor closed: it
// cannot be opened, gives nothing, and the next season clears it.
//
// Entry points of the special-mode request: UpdateState, then TakeBoxReward or StartMission, then
// FillResponse. Today is AccountDays::Today (server_day.h), so a server clock out of range
// refuses before anything changes; so does a season length below 1.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "account/account_utils.h"

namespace BrasskeepServer {

class SkullsModeManager {
  public:
    SkullsModeManager() = delete;

    static constexpr std::int32_t BOXES_COUNT = 4;
    using BoxState = AccountUtils::SkullBoxState;
    using BoxStates = std::array<std::int32_t, BOXES_COUNT>;

    // A box becomes available once the season's skulls reach its threshold; opened boxes stay.
    static void UpdateBoxesState(AccountData& account);
    // Opens an available box; false, changing nothing, for any other box or index.
    static bool OpenBox(AccountData& account, std::int32_t index);
    static BoxStates GetBoxesState(const AccountData& account);
    static BoxStates UnpackBoxesState(std::int32_t boxesState);
    static std::int32_t PackBoxesState(std::span<const std::int32_t> states);
    // min(highest box reached + 1, launches), stored when it changed.
    static std::int32_t CalculateCurrentDifficulty(AccountData& account);
    // Whether the skulls have reached the last box's threshold; the states are not read.
    static bool AllBoxesAreOpened(const AccountData& account);

    static void CheckSeason(AccountData& account);
    static bool MustStartNewSeason(const AccountData& account);
    // The season ends on the next multiple of skullsSeasonDaysCount after today; the season's
    // counters start at 0, banked PvP wins and double-skull bonuses carry over.
    static void StartNewSeason(AccountData& account);
    static bool SeasonIsOver(const AccountData& account);

    static bool CanStartMission(const AccountData& account);
    static bool CanStartMissionByPvpWins(const AccountData& account);
    static bool CanStartMissionByMatchesCount(const AccountData& account);
    static bool CanStartMissionByTime(const AccountData& account);
    // Books a launch: uses a double-skull bonus when there is one, counts the launch, spends the
    // PvP wins of one launch (never below 0).
    static void OnMissionStart(AccountData& account);

    // A new season when one is due, then the boxes the skulls have reached.
    static void UpdateState(AccountData& account);
    // Opens the box and grants its reward in one step: a failure puts the account back as it was.
    // Nullopt, changing nothing, when the box cannot be opened.
    static std::optional<AccountUtils::TakenReward> TakeBoxReward(
        AccountData& account, std::int32_t index, const AccountUtils::TableRewardStorage& storage = {});
    // Books a launch when CanStartMission allows one; false, changing nothing, otherwise.
    static bool StartMission(AccountData& account);

    // Copies the state into the special-mode answer (`Response`: the protocol's answer, with int32
    // members skullsCount, boxesState, currentLaunch, currentDifficulty, pvpWins, lastDayOfSeason,
    // bonusX2Count and bonusMultiplier); startMission and reward are the caller's.
    template <class Response>
    static void FillResponse(AccountData& account, Response& response);

  private:
    static void SetBoxState(AccountData& account, std::int32_t boxIndex, std::int32_t state);
    static void SetBoxesState(AccountData& account, std::span<const std::int32_t> newState);
    static bool IsSkullBoxAvailableBySkullsCount(std::int32_t boxIndex, std::int32_t skullsCount);
    static std::int32_t GetMaxBoxAvailable(const AccountData& account);
    static bool IsAnyBoxAvailable(const AccountData& account);
    static bool IsBoxAvailable(const AccountData& account, std::int32_t index);
    static std::int32_t Counter(const AccountData& account, AccountData::PlayerRating rating);
};

template <class Response>
void SkullsModeManager::FillResponse(AccountData& account, Response& response) {
    using Rating = AccountData::PlayerRating;
    response.skullsCount = Counter(account, Rating::Skulls);
    response.boxesState = Counter(account, Rating::SkullsBoxesState);
    response.currentLaunch = Counter(account, Rating::SkullsMatches);
    response.currentDifficulty = CalculateCurrentDifficulty(account);
    response.pvpWins = Counter(account, Rating::SkullsPvpWins);
    response.lastDayOfSeason = Counter(account, Rating::SkullsSeasonLastDay);
    response.bonusX2Count = Counter(account, Rating::SkullsX2Bonus);
    response.bonusMultiplier = Counter(account, Rating::SkullsMultiplier);
}

}  // namespace BrasskeepServer
