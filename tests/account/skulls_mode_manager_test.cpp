/*
 * Checks a season of the skulls mode: banked wins pay for launches, skulls reach boxes, and opened
 * boxes pay rewards. The state lies in the account's rating counters, with the four boxes packed
 * into one of them, so the tests set counters and the clock directly and compare whole accounts or
 * the copied answer. UpdateState marks reached boxes and begins a new season when the old one may
 * end; StartMission checks and then books a launch; TakeBoxReward opens a box and pays it. A
 * refused or failed call must leave the account as it was.
 */
#include "account/skulls_mode_manager.h"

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
#include "foundation/gamedata/economy/skulls_boxes_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "tests/account/rating_counter_access.h"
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
using States = SkullsModeManager::BoxStates;

constexpr std::int32_t MAX_INT = std::numeric_limits<std::int32_t>::max();

// The special-mode answer's state, as FillResponse copies it.
struct State {
    std::int32_t skullsCount = 0;
    std::int32_t boxesState = 0;
    std::int32_t currentDifficulty = 0;
    std::int32_t currentLaunch = 0;
    std::int32_t pvpWins = 0;
    std::int32_t lastDayOfSeason = 0;
    std::int32_t bonusX2Count = 0;
    std::int32_t bonusMultiplier = 0;
    bool operator==(const State&) const = default;
};

// gtest finds this operator by the argument's type and prints with it, so a failed comparison
// names each counter instead of showing raw bytes.
std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << "skulls " << s.skullsCount << ", boxes " << s.boxesState << ", difficulty "
               << s.currentDifficulty << ", launch " << s.currentLaunch << ", wins " << s.pvpWins
               << ", last day " << s.lastDayOfSeason << ", x2 " << s.bonusX2Count << ", multiplier "
               << s.bonusMultiplier;
}

// Box i counts 10^i: box 0 at 1 and box 1 at 2 give 1 + 20 = 21. A digit is 0 for not reached, 1
// for available and 2 for opened.
TEST(SkullsModePacking, BoxStatesPackAsDecimalDigitsBoxZeroLowest) {
    EXPECT_EQ(SkullsModeManager::UnpackBoxesState(0), (States{0, 0, 0, 0}));
    EXPECT_EQ(SkullsModeManager::PackBoxesState(States{1, 2, 0, 0}), 21);
    EXPECT_EQ(SkullsModeManager::PackBoxesState(States{2, 2, 2, 1}), 1222);
    EXPECT_EQ(SkullsModeManager::UnpackBoxesState(1222), (States{2, 2, 2, 1}));
    EXPECT_EQ(SkullsModeManager::UnpackBoxesState(21), (States{1, 2, 0, 0}));
    // A damaged counter: digits past the fourth are no box, a negative value gives no state.
    EXPECT_EQ(SkullsModeManager::UnpackBoxesState(98765), (States{5, 6, 7, 8}));
    // Integer division and remainder round toward zero in C++, so -21 splits into -1 and -2,
    // neither of which is a state.
    EXPECT_EQ(SkullsModeManager::UnpackBoxesState(-21), (States{-1, -2, 0, 0}));
}

// Boxes at 10, 30, 60 and 100 skulls, box i giving reward 50 + i of 50 + i credits; a season of
// 7 days, 4 launches a season at 3 banked wins each, double skulls x2.
class SkullsMode : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::int32_t thresholds[] = {10, 30, 60, 100};
        for (std::int32_t i = 0; i < SkullsModeManager::BOXES_COUNT; ++i) {
            GameData::SkullsBoxData box;
            box.id = i;
            box.skulls = thresholds[i];
            box.rewardId = 50 + i;
            BrasskeepTest::AddRecord<GameData::SkullsBoxesDB>(box);
            BrasskeepTest::AddRecord<GameData::RewardsDB>(
                BrasskeepTest::RewardLine(i + 1, 50 + i, GameData::RewardType::Credits, 50 + i));
        }
        GameParameters::skullsSeasonDaysCount = 7;
        GameParameters::skullsMatchesCountPerSeason = 4;
        GameParameters::skullsPvpWinsCountPerMatch = 3;
        GameParameters::skullsBonusMultiplier = 2;
        account.ratings.assign(account.ratings.size(), 0);
    }
    void TearDown() override { GameParameters::ResetToDefaults(); }

    State Current() {
        State state;
        SkullsModeManager::FillResponse(account, state);
        return state;
    }

    BrasskeepTest::ScopedTables<GameData::SkullsBoxesDB, GameData::RewardsDB> tables;
    // 700 is a multiple of 7, so a season begun at this time runs its full length, to day 707.
    BrasskeepTest::ScopedServerTime clock{DayStart(700)};
    BrasskeepTest::ScopedRandom random;  // fixed lines: nothing is drawn
    AccountData account = BrasskeepTest::MakeTestAccount();
};

TEST_F(SkullsMode, DayByDayThroughASeasonWithAllFourBoxesAndIntoTheNext) {
    enum class Step { Update, Launch, Skulls, Open };
    struct Row {
        std::int32_t day;
        Step step;
        std::int32_t value;   // skulls won, or the box to open
        std::int32_t result;  // launch: 1 booked, 0 refused; open: the reward id, -1 refused
        std::int32_t credits;
        // In every row the difficulty is the smaller of launches used and boxes reached: 1 launch
        // with 2 boxes gives 1, 2 launches with 3 boxes give 2, and a first launch with no box
        // reached gives 0.
        State after;
    };
    // Enough for four launches at 3 wins each: three in the first season and one in the next use
    // up all 12.
    SetCounter(account, Rating::SkullsPvpWins, 12);
    SetCounter(account, Rating::SkullsX2Bonus, 1);
    // clang-format off
    const Row rows[] = {
        // A new account's season ended on day 0: a new one ends on the next multiple of 7.
        {700, Step::Update, 0,   0, 0,  {0,   0,    0, 0, 12, 707, 1, 0}},
        {700, Step::Launch, 0,   1, 0,  {0,   0,    0, 1, 9,  707, 0, 2}},  // the bonus doubles it
        {700, Step::Skulls, 35,  0, 0,  {35,  11,   1, 1, 9,  707, 0, 2}},  // boxes 0 and 1
        {701, Step::Open,   0,  50, 50, {35,  12,   1, 1, 9,  707, 0, 2}},
        {701, Step::Open,   0,  -1, 0,  {35,  12,   1, 1, 9,  707, 0, 2}},  // opened already
        {701, Step::Open,   2,  -1, 0,  {35,  12,   1, 1, 9,  707, 0, 2}},  // not reached yet
        {702, Step::Launch, 0,   1, 0,  {35,  12,   2, 2, 6,  707, 0, 1}},
        {702, Step::Skulls, 30,  0, 0,  {65,  112,  2, 2, 6,  707, 0, 1}},
        {703, Step::Open,   1,  51, 51, {65,  122,  2, 2, 6,  707, 0, 1}},
        {703, Step::Open,   2,  52, 52, {65,  222,  2, 2, 6,  707, 0, 1}},
        {704, Step::Launch, 0,   1, 0,  {65,  222,  3, 3, 3,  707, 0, 1}},
        {704, Step::Skulls, 35,  0, 0,  {100, 1222, 3, 3, 3,  707, 0, 1}},
        {705, Step::Launch, 0,   0, 0,  {100, 1222, 3, 3, 3,  707, 0, 1}},  // the last box is reached
        {707, Step::Update, 0,   0, 0,  {100, 1222, 3, 3, 3,  707, 0, 1}},  // over, box 3 unopened
        {708, Step::Open,   3,  53, 53, {100, 2222, 3, 3, 3,  707, 0, 1}},
        {708, Step::Update, 0,   0, 0,  {0,   0,    0, 0, 3,  714, 0, 0}},  // wins and bonuses carry over
        {708, Step::Launch, 0,   1, 0,  {0,   0,    0, 1, 0,  714, 0, 1}},
        {709, Step::Launch, 0,   0, 0,  {0,   0,    0, 1, 0,  714, 0, 1}},  // no wins banked
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE("day " + std::to_string(row.day) + ", step " +
                     std::to_string(static_cast<int>(row.step)));
        clock.Set(DayStart(row.day));
        const std::int32_t creditsBefore = (*account.cash)[0];
        switch (row.step) {
            case Step::Update:
                SkullsModeManager::UpdateState(account);
                break;
            case Step::Launch:
                EXPECT_EQ(SkullsModeManager::StartMission(account), row.result == 1);
                break;
            case Step::Skulls:  // as a mission's script adds them, then the next request's update
                // The amount counts as given: 35 skulls stay 35 although the first launch set the
                // multiplier to 2.
                AccountUtils::ChangeAccountRating(account, static_cast<std::int32_t>(Rating::Skulls),
                                                  row.value);
                SkullsModeManager::UpdateState(account);
                break;
            case Step::Open: {
                // Opening the last box on day 708 still leaves the season at 707; it is the update
                // in the row after it that starts the new one.
                const std::optional<AccountUtils::TakenReward> taken =
                    SkullsModeManager::TakeBoxReward(account, row.value);
                EXPECT_EQ(taken ? taken->rewardId : -1, row.result);
                break;
            }
        }
        EXPECT_EQ((*account.cash)[0] - creditsBefore, row.credits);
        EXPECT_EQ(Current(), row.after);
        EXPECT_EQ(Counter(account, Rating::SkullsDifficulty), row.after.currentDifficulty);
    }
}

// The last day is (today / length + 1) * length in whole numbers: 702 / 7 = 100, so 707. A day
// that is itself a multiple begins a full season, 707 to 714, while day 706 gets a season of one
// day.
TEST_F(SkullsMode, ASeasonEndsOnTheNextMultipleOfItsLength) {
    struct Case {
        std::int32_t length, today, lastDay;
    };
    // In the final row MAX_INT - 1 is the highest multiple of 7 that an int32 holds, so this is
    // the latest season that can still be counted.
    const Case cases[] = {
        {7, 700, 707},
        {7, 702, 707},
        {7, 706, 707},
        {7, 707, 714},
        {1, 700, 701},
        {30, 0, 30},
        {7, MAX_INT - 7, MAX_INT - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + ", day " + std::to_string(c.today));
        GameParameters::skullsSeasonDaysCount = c.length;
        clock.Set(DayStart(c.today));
        SkullsModeManager::StartNewSeason(account);
        EXPECT_EQ(Counter(account, Rating::SkullsSeasonLastDay), c.lastDay);
    }
}

TEST_F(SkullsMode, ASeasonThatCannotBeCountedIsRefusedBeforeAnyChange) {
    // 40 skulls reach boxes 0 and 1, and 22 has both opened. With no box left to wait for, the
    // update goes on to a new season and meets the bad values.
    SetCounter(account, Rating::Skulls, 40);
    SetCounter(account, Rating::SkullsBoxesState, 22);
    const AccountData before = account;

    GameParameters::skullsSeasonDaysCount = 0;
    EXPECT_EQ(ErrorOf([&] { SkullsModeManager::UpdateState(account); }),
              "skullsSeasonDaysCount must be above 0, is 0");
    EXPECT_EQ(account, before);

    GameParameters::skullsSeasonDaysCount = 7;
    clock.Set(DayStart(MAX_INT));  // the next multiple of 7 lies past the last day
    EXPECT_EQ(ErrorOf([&] { SkullsModeManager::UpdateState(account); }),
              "A special-mode season from day 2147483647 would end past the last day the account counts");
    EXPECT_EQ(account, before);

    // A moment before day 0 gives no day to count from, so both the update and the plain time
    // check throw.
    clock.Set(-1);
    EXPECT_THROW(SkullsModeManager::UpdateState(account), std::out_of_range);
    EXPECT_THROW(SkullsModeManager::CanStartMissionByTime(account), std::out_of_range);
    EXPECT_EQ(account, before);
}

// The last day itself is already over, here day 700. SeasonIsOver looks at the time alone, while
// MustStartNewSeason also waits for available boxes, so that a reached reward is not lost with its
// season.
TEST_F(SkullsMode, AnAvailableBoxHoldsAnOverSeasonOpenUntilItIsOpened) {
    SetCounter(account, Rating::SkullsSeasonLastDay, 700);
    SetCounter(account, Rating::Skulls, 35);
    SetCounter(account, Rating::SkullsBoxesState, 12);  // box 0 opened, box 1 available
    EXPECT_TRUE(SkullsModeManager::SeasonIsOver(account));
    EXPECT_FALSE(SkullsModeManager::MustStartNewSeason(account));
    SkullsModeManager::CheckSeason(account);
    EXPECT_EQ(Current().lastDayOfSeason, 700);

    ASSERT_TRUE(SkullsModeManager::TakeBoxReward(account, 1).has_value());
    EXPECT_TRUE(SkullsModeManager::MustStartNewSeason(account));
    SkullsModeManager::CheckSeason(account);
    EXPECT_EQ(Current().lastDayOfSeason, 707);
}

TEST_F(SkullsMode, ALaunchNeedsWinsALaunchLeftTimeAndABoxStillToReach) {
    struct Case {
        const char* name;
        std::int32_t wins, launches, lastDay, skulls;
        bool allowed;
    };
    // The allowed case sits on every limit: just 3 wins, the fourth launch, one day left and 99 of
    // 100 skulls. Each refused case misses a single condition.
    const Case cases[] = {
        {"everything there", 3, 3, 701, 99, true},       {"a win short", 2, 0, 701, 0, false},
        {"launches used up", 9, 4, 701, 0, false},       {"season over", 9, 0, 700, 0, false},
        {"the last box reached", 9, 0, 701, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCounter(account, Rating::SkullsPvpWins, c.wins);
        SetCounter(account, Rating::SkullsMatches, c.launches);
        SetCounter(account, Rating::SkullsSeasonLastDay, c.lastDay);
        SetCounter(account, Rating::Skulls, c.skulls);
        const AccountData before = account;
        EXPECT_EQ(SkullsModeManager::CanStartMission(account), c.allowed);
        EXPECT_EQ(SkullsModeManager::StartMission(account), c.allowed);
        // The account changes exactly when the launch is allowed, so a refusal that had already
        // spent wins or counted a launch would show here.
        EXPECT_EQ(account == before, !c.allowed);
    }
}

TEST_F(SkullsMode, ALaunchUsesOneBonusAndSpendsItsWinsNeverBelowZero) {
    struct Case {
        std::int32_t bonuses, wins;
        std::int32_t multiplier, bonusesAfter, winsAfter;
    };
    const Case cases[] = {
        {2, 5, 2, 1, 2},
        {2, 2, 2, 1, 0},
        {0, 3, 1, 0, 0},
        {-4, 4, 1, -4, 1},  // a damaged bonus count is no bonus
        {0, std::numeric_limits<std::int32_t>::min(), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bonuses " + std::to_string(c.bonuses) + ", wins " + std::to_string(c.wins));
        SetCounter(account, Rating::SkullsX2Bonus, c.bonuses);
        SetCounter(account, Rating::SkullsPvpWins, c.wins);
        SetCounter(account, Rating::SkullsMatches, 1);
        // Called directly, OnMissionStart does not ask for the 3 wins that StartMission needs. 2 -
        // 3 stops at 0, and the lowest int32 also ends at 0, where a plain subtraction would
        // overflow.
        SkullsModeManager::OnMissionStart(account);
        // Without a bonus a launch sets the multiplier to 1; 0 is its value in a new season before
        // the first launch.
        EXPECT_EQ(Counter(account, Rating::SkullsMultiplier), c.multiplier);
        EXPECT_EQ(Counter(account, Rating::SkullsX2Bonus), c.bonusesAfter);
        EXPECT_EQ(Counter(account, Rating::SkullsPvpWins), c.winsAfter);
        EXPECT_EQ(Counter(account, Rating::SkullsMatches), 2);
    }
}

TEST_F(SkullsMode, OnlyAnAvailableBoxOpensAndADamagedDigitNeverDoes) {
    SetCounter(account, Rating::Skulls, 1000);
    SetCounter(account, Rating::SkullsBoxesState, 5021);  // 0 available, 1 opened, 3 no state
    const AccountData before = account;
    // -1, 4 and MAX_INT are no box, box 1 is opened already and box 3 holds 5. Skulls far past the
    // last threshold do not help, because the digit decides.
    for (std::int32_t index : {-1, 4, 1, 3, MAX_INT}) {
        EXPECT_FALSE(SkullsModeManager::OpenBox(account, index)) << index;
        EXPECT_FALSE(SkullsModeManager::TakeBoxReward(account, index).has_value()) << index;
    }
    EXPECT_EQ(account, before);

    SkullsModeManager::UpdateBoxesState(account);  // box 2 reached; box 3's digit stays as it was
    EXPECT_EQ(SkullsModeManager::GetBoxesState(account), (States{1, 2, 1, 5}));
    EXPECT_TRUE(SkullsModeManager::OpenBox(account, 0));
    // The update has made 5021 into 5121, and opening box 0 takes its digit from 1 to 2.
    EXPECT_EQ(Current().boxesState, 5122);
}

TEST_F(SkullsMode, AFailedBoxRewardLeavesTheAccountBytesAsTheyWere) {
    SetCounter(account, Rating::Skulls, 35);
    SetCounter(account, Rating::SkullsBoxesState, 11);
    const AccountData before = account;

    AccountUtils::TableRewardStorage failing;
    // Only the cash step is replaced, so the failure comes while the reward is being paid. The box
    // digit must not stay at 2 after it, or the player would lose the reward for good.
    failing.dbModifyAccountCash = [](CashOperationType) { throw std::runtime_error("storage is down"); };
    EXPECT_EQ(ErrorOf([&] { SkullsModeManager::TakeBoxReward(account, 1, failing); }), "storage is down");
    EXPECT_EQ(account, before);

    // With the table empty, reward 50 of box 0 cannot be found, and the box has to stay available.
    GameData::RewardsDB::Instance().Clear();
    EXPECT_THROW(SkullsModeManager::TakeBoxReward(account, 0), std::out_of_range);
    EXPECT_EQ(account, before);
}

}  // namespace
}  // namespace BrasskeepServer
