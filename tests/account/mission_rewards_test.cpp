/*
 * Exercises how an account receives rewards, how a grant reaches the account file, how selected
 * mates are sent to rest, and how an account id maps to a test group. GrantReward takes either a
 * mission's reward or one read from the rewards table, refuses bad cash before touching anything,
 * then applies the parts in a fixed order and tells a storage hook about the changes. The recorder
 * gathers the hooks' calls in one list, so expected lists check order as well as content. A hook
 * that throws midway leaves earlier changes in place, while a refusal leaves none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_game_utils.h"
#include "account/account_storage.h"
#include "account/account_utils.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/io/binary_writer.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeTestAccount;
using Card = AccountData::AccountCard;
using Ids = std::vector<std::int32_t>;
using Rating = AccountData::PlayerRating;

// The mission-completed event's reward, as the grant reads it.
struct MissionReward {
    std::int32_t xp = 0;
    // Amounts to add for each currency, in the wallet's order. When present it must have all five
    // entries; a shorter list refuses the whole reward.
    std::optional<Ids> cash;
    // One id for each copy, so an id listed twice gives two copies.
    std::optional<Ids> cards;
    std::optional<Ids> completedChallenges;
    std::optional<Ids> unlockedMissions;
    // Signed: a lost match lowers the rating, as -15 takes 1240 to 1225.
    std::int32_t ratingChange = 0;
};

// A reward with only the members a case sets.
template <class Reward, class Fill>
Reward With(Fill fill) {
    // Members the filler leaves alone keep their defaults, which for both reward types mean that
    // there is nothing to grant.
    Reward reward;
    fill(reward);
    return reward;
}

// What a storage hook was told, as text; the account passed along says nothing.
std::string Text(const Card& card) {
    return std::to_string(card.cardId) + "x" + std::to_string(card.count);
}
std::string Text(const Ids& ids) {
    std::string text;
    for (std::int32_t id : ids) {
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}
std::string Text(std::int32_t id) {
    return std::to_string(id);
}
std::string Text(CashOperationType type) {
    return std::string(EnumName(type));
}
// An empty text makes the recorder leave the argument out, so expected lines need not mention the
// account.
std::string Text(const AccountData&) {
    return "";
}
std::string Text(const CashAndCardsReward&) {
    return "";
}

// Every storage hook, writing what it was told into one list in call order.
struct StorageCalls {
    std::vector<std::string> calls;

    // The lambda accepts arguments of any number and type, so one recorder fits hooks of every
    // signature as long as a Text overload exists for each argument. It keeps a pointer to this
    // object, which must stay in place while the hooks are in use.
    auto Say(std::string what) {
        return [this, what](const auto&... told) {
            std::string line = what;
            // Braces evaluate the texts from left to right, so words follow the argument order. A
            // hook without arguments yields an empty vector and only its label, as with "xp".
            for (const std::string& word : std::vector<std::string>{Text(told)...}) {
                line += word.empty() ? "" : " " + word;
            }
            calls.push_back(line);
        };
    }
    AccountUtils::MissionRewardStorage Mission() {
        // The labels are matched to the hooks by position alone. Since each recorder accepts any
        // arguments, two labels in the wrong order would still compile and only show up as wrong
        // lines in the lists.
        return {Say("card"),       Say("new card"), Say("cash"),      Say("xp"),
                Say("challenges"), Say("mission"),  Say("pvp rating")};
    }
    AccountUtils::TableRewardStorage Table() {
        return {Say("card"),        Say("new card"), Say("cash"),
                Say("craft group"), Say("reward"),   Say("extra mate")};
    }
};

std::vector<std::uint8_t> FileOf(const AccountData& account) {
    BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

class MissionRewards : public ::testing::Test {
  protected:
    void SetUp() override {
        // The only row is for level 7, the test account's level, with 200 experience. The grants
        // here take the account from 130 to 150, which stays below it.
        GameData::LevelExperienceData row;
        row.id = 1;
        row.level = 7;
        row.experience = 200;
        BrasskeepTest::AddRecord<GameData::LevelExperienceDB>(row);
        GameData::GameParameters::heroMaxLevel = 10;
    }
    void TearDown() override { GameData::GameParameters::ResetToDefaults(); }

    BrasskeepTest::ScopedTables<GameData::LevelExperienceDB, GameData::RewardsDB> tables;
    AccountData account = MakeTestAccount();  // level 7, 130 xp, holds challenges 1001, 1002, 1010
    StorageCalls storage;
};

TEST_F(MissionRewards, AMissionRewardIsAppliedInOrderAndStorageToldOfEachChange) {
    // Card 101 is listed twice with another card between, and each copy is applied and reported by
    // itself: 3 owned become 4, then 5. Of the challenges 7, 1002, 9, 7, the completed 1002 and
    // the repeated 7 drop out, and one call reports "7,9".
    const MissionReward reward{
        20, Ids{100, 50, 0, 0, 2}, Ids{101, 205, 101, 333}, Ids{7, 1002, 9, 7}, Ids{12, 12}, -15};
    AccountUtils::GrantReward(account, reward, storage.Mission());

    EXPECT_EQ(storage.calls,
              (std::vector<std::string>{"xp", "cash CompleteMission", "card 101x4", "card 205x2",
                                        "card 101x5", "new card 333x1", "challenges 7,9", "mission 12",
                                        "mission 12", "pvp rating"}));
    EXPECT_EQ(account.heroExperience, 150);
    EXPECT_EQ(account.cash, (Ids{1600, 370, 4, 2, 3}));
    EXPECT_EQ(account.cardsOwned.at(333), Card(333, 1));
    EXPECT_EQ(account.completedChallenges, (Ids{1001, 1002, 1010, 7, 9}));
    // A mission completes challenges in the ordinary list only; a table reward, tested further
    // down, enters them in both.
    EXPECT_TRUE(account.completedChallengesByMoney.empty());
    // Unlocked missions are appended without a check for duplicates, so 12 appears once from
    // before and twice from this reward.
    EXPECT_EQ(account.randomMissions, (Ids{12, 14, 12, 12}));
    EXPECT_EQ(account.pvpRating, 1225);
}

TEST_F(MissionRewards, AnEmptyOrAbsentRewardChangesNothingAndCallsNoHook) {
    const AccountData before = account;
    AccountUtils::GrantReward(account, MissionReward{}, storage.Mission());
    AccountUtils::GrantReward(account, std::optional<MissionReward>{}, storage.Mission());
    // Challenge 1001 is already completed, so a list that is not empty can still come to nothing,
    // and its hook must stay silent.
    AccountUtils::GrantReward(account, MissionReward{0, std::nullopt, Ids{}, Ids{1001}, Ids{}, 0},
                              storage.Mission());
    AccountUtils::GrantReward(account, CashAndCardsReward{}, {});
    AccountUtils::GrantReward(account, std::optional<CashAndCardsReward>{}, storage.Table());
    EXPECT_EQ(account, before);
    EXPECT_TRUE(storage.calls.empty());
}

TEST_F(MissionRewards, AStorageHookThatThrowsStopsTheGrantKeepingWhatWasDone) {
    AccountUtils::MissionRewardStorage failing;
    // The hook runs after the experience was added and before cash is handled, so the account ends
    // with 150 experience and its old wallet. GrantReward undoes nothing; a caller that needs all
    // or nothing has to protect the account itself.
    failing.dbUpdateXp = [] { throw std::runtime_error("storage down"); };
    const auto reward = With<MissionReward>([](auto& r) {
        r.xp = 20;
        r.cash = Ids{100, 0, 0, 0, 0};
    });
    EXPECT_THROW(AccountUtils::GrantReward(account, reward, failing), std::runtime_error);
    EXPECT_EQ(account.heroExperience, 150);
    EXPECT_EQ(account.cash, (Ids{1500, 320, 4, 2, 1}));
}

TEST_F(MissionRewards, CreditsAndPartsOfATableRewardAggregateAndAreGranted) {
    GameData::RewardItemData credits;
    credits.id = 1;
    credits.rewardId = 30;
    credits.type = GameData::RewardType::Credits;
    credits.value = 100;
    // Copying the first line keeps reward id 30, and sharing that id is what makes the two lines
    // add up to one reward.
    GameData::RewardItemData parts = credits;
    parts.id = 2;
    parts.type = GameData::RewardType::Parts;
    parts.value = 50;
    BrasskeepTest::AddRecord<GameData::RewardsDB>(credits);
    BrasskeepTest::AddRecord<GameData::RewardsDB>(parts);
    // Given no scripted values, because lines with fixed amounts draw no random numbers.
    BrasskeepTest::ScopedRandom none{};

    const std::optional<CashAndCardsReward> reward = AccountGameUtils::GetReward(30, account);
    ASSERT_TRUE(reward.has_value());
    // Credits go to the first wallet entry and parts to the second; the other currencies are
    // filled with 0 so that the list has the five entries a grant requires.
    EXPECT_EQ(reward->cash, (Ids{100, 50, 0, 0, 0}));

    AccountUtils::GrantReward(account, reward, storage.Table());
    EXPECT_EQ(account.cash, (Ids{1600, 370, 4, 2, 1}));
    // A table reward reports its cash under the same operation type as a mission, and its closing
    // "reward" call comes after the single changes.
    EXPECT_EQ(storage.calls, (std::vector<std::string>{"cash CompleteMission", "reward"}));
}

TEST_F(MissionRewards, ATableRewardOpensGroupsAndMatesOnceAndCompletesItsChallengesBothWays) {
    AccountData fresh;
    // Challenge 5 is already completed the ordinary way, so the reward adds only 6 to that list
    // but puts both 5 and 6 in the list of challenges completed by money.
    fresh.completedChallenges = {5};
    const auto reward = With<CashAndCardsReward>([](auto& r) {
        r.cards = Ids{101};
        // Craft group 0 is an ordinary id that must be opened like 4, not taken to mean no group.
        r.craftGroups = Ids{0, 4};
        r.completedChallenges = Ids{5, 6};
        r.level = 3;
        r.xp = 500;
        // The repeated mate is stored once, yet its hook is called for both entries, so that hook
        // has to cope with being told of a mate twice.
        r.extraMates = Ids{5, 5};
        r.pvpWins = 1;
        r.skullsX2Bonus = 2;
        r.skulls = 40;
        r.triggeredChallengeId = 6;
    });
    AccountUtils::GrantReward(fresh, reward, storage.Table());

    EXPECT_EQ(storage.calls, (std::vector<std::string>{"new card 101x1", "craft group 0", "craft group 4",
                                                       "extra mate 5", "extra mate 5", "reward"}));
    EXPECT_EQ(fresh.craftGroups, (Ids{0, 4}));
    EXPECT_EQ(fresh.extraMates, Ids{5});
    EXPECT_EQ(fresh.completedChallenges, (Ids{5, 6}));
    EXPECT_EQ(fresh.completedChallengesByMoney, (Ids{5, 6}));
    EXPECT_EQ(AccountUtils::GetAccountRating(fresh, static_cast<std::int32_t>(Rating::Skulls)), 40);
    EXPECT_EQ(AccountUtils::GetAccountRating(fresh, static_cast<std::int32_t>(Rating::SkullsPvpWins)), 1);
    EXPECT_EQ(AccountUtils::GetAccountRating(fresh, static_cast<std::int32_t>(Rating::SkullsX2Bonus)), 2);
    EXPECT_EQ(fresh.level, 0);  // level and xp travel for the receiver only
    EXPECT_EQ(fresh.heroExperience, 0);
}

TEST_F(MissionRewards, ARewardThatCannotBeAppliedWholeIsRefusedBeforeAnyChange) {
    struct Case {
        const char* name;
        std::optional<Ids> accountCash;
        Ids rewardCash;
        const char* message;
    };
    const Case cases[] = {
        {"short reward cash", Ids{1500, 320, 4, 2, 1}, Ids{100, 50, 0},
         "Reward cash has 3 entries, expected 5"},
        {"account without a wallet", std::nullopt, Ids{100, 0, 0, 0, 0}, "Account cash is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account.cash = c.accountCash;
        const AccountData before = account;
        // Experience, a card and a rating change accompany the bad cash, so applying any of them
        // before the cash was checked would show in the comparison below.
        const MissionReward mission{20, c.rewardCash, Ids{101}, std::nullopt, std::nullopt, 4};
        const auto table = With<CashAndCardsReward>([&](auto& r) {
            r.cash = c.rewardCash;
            r.cards = Ids{101};
            r.skulls = 3;
        });
        for (int form = 0; form < 2; ++form) {
            try {
                form == 0 ? AccountUtils::GrantReward(account, mission, storage.Mission())
                          : AccountUtils::GrantReward(account, table, storage.Table());
                ADD_FAILURE() << "granted";
            } catch (const std::exception& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
            EXPECT_EQ(account, before);
        }
    }
    // The list is never cleared between cases, so one look at the end covers both cases and both
    // kinds of reward.
    EXPECT_TRUE(storage.calls.empty());
}

// The account part of a mission's end on the client: grant, then save.
void EndMission(AccountData& account, const MissionReward& reward) {
    // The grant has to come first: when it throws, the save is never reached and the file keeps
    // its last good content.
    AccountUtils::GrantReward(account, reward);
    Utils::SaveAccount(account, false, true);
}

TEST_F(MissionRewards, AGrantIsSavedThroughTheAccountFileAndARefusedOneLeavesTheFileAsItWas) {
    BrasskeepTest::ScopedDataDir data;
    Utils::SaveAccount(account, false, true);

    EndMission(account, MissionReward{20, Ids{100, 50, 0, 0, 0}, Ids{205}, std::nullopt, std::nullopt, 0});
    const std::optional<std::vector<std::uint8_t>> granted = data.Read("account");
    // The file must equal a fresh serialisation of the account in memory, which checks every
    // written field at once; the loaded values below show that it can also be read back.
    EXPECT_EQ(granted, FileOf(account));
    const auto loaded = Utils::LoadAccount(true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->cash, (Ids{1600, 370, 4, 2, 1}));
    EXPECT_EQ(loaded->cardsOwned.at(205), Card(205, 2));

    // A single cash entry instead of five makes the grant throw before card 205 is added.
    EXPECT_THROW(EndMission(account, MissionReward{20, Ids{100}, Ids{205}, std::nullopt, std::nullopt, 0}),
                 std::invalid_argument);
    EXPECT_EQ(data.Read("account"), granted);
    Utils::SaveAccount(account, false, true);  // the account in memory was not touched either
    EXPECT_EQ(data.Read("account"), granted);
}

class RetiringMates : public ::testing::Test {
  protected:
    // Later than the rest times the test account starts with, so a mate that was sent to rest can
    // be told from one left alone.
    static constexpr std::int64_t NOW = 63'850'000'000'000;
    BrasskeepTest::ScopedClock clock{NOW};
    AccountData account = MakeTestAccount();  // mates rest until 63'800'000'000'000 + mate
    int tired = 0;
};

TEST_F(RetiringMates, TheSelectedMatesRestFromNowAndOthersKeepTheirTime) {
    // Two of the four places name a mate. None and the unknown value 255 are skipped without an
    // error, so the hook is expected twice, once for each mate rested.
    account.selectedMates = {AccountData::PlayerUnits::Mate1, AccountData::PlayerUnits::None,
                             static_cast<AccountData::PlayerUnits>(255), AccountData::PlayerUnits::Scout};
    AccountUtils::RetireMates(account, [this] { ++tired; });
    EXPECT_EQ(tired, 2);
    EXPECT_EQ(account.GetMateData(AccountData::Mate::Mate1).timeWhenRested, NOW);
    EXPECT_EQ(account.GetMateData(AccountData::Mate::Scout).timeWhenRested, NOW);
    EXPECT_EQ(account.GetMateData(AccountData::Mate::Mate2).timeWhenRested, 63'800'000'000'001);
    EXPECT_EQ(account.GetMateData(AccountData::Mate::Jugg).timeWhenRested, 63'800'000'000'004);
}

TEST_F(RetiringMates, AMateWithoutDataFailsBeforeAnyMateIsRested) {
    // Two entries are enough for Mate1 but not for Scout at index 3. Mate1 could be rested by
    // itself, so the unchanged account shows that all selected mates are checked before the first
    // one changes.
    account.matesData->resize(2);
    const AccountData before = account;  // Mate1 and Scout selected
    try {
        AccountUtils::RetireMates(account, [this] { ++tired; });
        ADD_FAILURE() << "retired";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Mate index out of range: 3");
    }
    EXPECT_EQ(account, before);
    EXPECT_EQ(tired, 0);
}

TEST(AccountABTestGroup, TheIdModuloTenKeepsItsSignAndNoAccountIsGroupZero) {
    // The remainder takes the sign of the id, so -21 gives -1 rather than 9, and groups run from
    // -9 to 9. A null account shares group 0 with ids such as 0 and 10.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1234, 4}, {-21, -1}, {0, 0}, {10, 0}, {9, 9}};
    for (const auto& [id, group] : cases) {
        AccountData account;
        account.id = id;
        EXPECT_EQ(AccountUtils::GetAccountABTestGroup(&account), group) << id;
    }
    EXPECT_EQ(AccountUtils::GetAccountABTestGroup(nullptr), 0);
}

}  // namespace
}  // namespace BrasskeepServer
