/*
 * Feeds the mission reward calculation with accounts, challenges and mission types and checks the
 * resulting xp, cash, cards and completed challenges. A test adds challenges to the installed
 * quest manager, Play rolls their rewards and sends one game event that completes them, and
 * Calculate turns the manager's state into a reward. Challenges must therefore be added before
 * Play. The cash array has credits in slot 0, parts in slot 1 and level-up boosters in slot 4.
 */
#include "server/mission_reward.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "quests/quest_event_manager.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/reward_lines.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using GameData::MissionData;
using GameData::RewardItemData;
using GameData::RewardType;
using QuestEvents::QuestEffect;
using QuestEvents::QuestEvent;
using QuestEvents::QuestEventManager;
using Ids = std::vector<std::int32_t>;
using Type = MissionData::MissionType;
using BrasskeepTest::RewardLine;

std::optional<Ids> None() {
    return std::nullopt;
}

// Reward 30 pays 100 credits and 50 parts, reward 31 card 9. The account is level 7 with 130 of
// the 200 xp it needs and holds challenges 1001, 1002 and 1010.
class MissionRewardTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::LevelExperienceData row;
        row.id = 1;
        row.level = 7;
        row.experience = 200;
        BrasskeepTest::AddRecord<GameData::LevelExperienceDB>(row);
        GameData::GameParameters::heroMaxLevel = 10;
        BrasskeepTest::AddRecord<GameData::RewardsDB>(RewardLine(1, 30, RewardType::Credits, 100));
        BrasskeepTest::AddRecord<GameData::RewardsDB>(RewardLine(2, 30, RewardType::Parts, 50));
        BrasskeepTest::AddRecord<GameData::RewardsDB>(RewardLine(3, 31, RewardType::SpecificCard, 9));
        GameData::CardsDB::SetItems({BrasskeepTest::MakeCard(9)});
        NewLevel();
    }
    // The manager is installed on the level, so both are replaced together; challenges added to
    // the earlier manager do not carry over into the next case.
    void NewLevel() {
        level = BrasskeepTest::MakeLevel("...");
        manager = &QuestEventManager::InstallOn(*level, &account);
    }
    // heroMaxLevel and levelUpBoostersCount are static, so a value set by a test would leak into
    // later ones unless it is reset.
    void TearDown() override {
        GameData::GameParameters::ResetToDefaults();
        RulesTables::TearDown();
    }

    // Adds an event without conditions, so the next game event completes it. Each reward id
    // becomes its own Reward effect, and a WinMission effect is what turns the challenge into a
    // victory. The reference is returned so that a test can still set isReusable before Play.
    QuestEvent& Challenge(std::int32_t challengeId, std::initializer_list<const char*> rewardIds,
                          bool victory = false) {
        QuestEvent& e = BrasskeepTest::AddEvent(*manager, "challenge " + std::to_string(challengeId));
        e.challengeId = challengeId;
        for (const char* rewardId : rewardIds) {
            e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::Reward,
                                              {{QuestEffect::KEY_STR_REWARD_ID, rewardId}}));
        }
        if (victory) {
            e.AddEffect(BrasskeepTest::Effect(QuestEffect::Type::WinMission, {{QuestEffect::KEY_VALUE, 0}}));
        }
        return e;
    }

    // Rolls the challenge rewards as the driver does at load, then completes every event.
    void Play() {
        manager->SetCalculatedRewarsdForUser(account.id,
                                             manager->PrecalculateChallengeRewardsForUser(account),
                                             CalculatedRewardsType::Challenges);
        level->SendGameEvent(
            std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
    }

    static MissionData Mission(Type type, bool isMainMission = false) {
        MissionData mission;
        mission.id = 3;
        mission.missionType = static_cast<std::int32_t>(type);
        mission.isMainMission = isMainMission;
        return mission;
    }

    BrasskeepTest::ScopedTables<GameData::LevelExperienceDB, GameData::RewardsDB> tables;
    // Declared before the level, so it is destroyed after it; the manager installed on that level
    // was given this object's address.
    AccountData account = BrasskeepTest::MakeTestAccount();
    std::unique_ptr<LevelData> level;
    QuestEventManager* manager = nullptr;
};

TEST_F(MissionRewardTest, TwoNewChallengesPayTheirItemsAndTheirCompletionByMissionType) {
    struct Case {
        Type type;
        bool reusable;
        std::int32_t xp;
        std::optional<Ids> completed;
    };
    // A new challenge gives 1 xp in a campaign mission, so two give 2, and none in stories or
    // survival. In survival the two count as completed only when they are reusable; the items are
    // paid in all five rows.
    for (const Case& c :
         {Case{Type::PveCampaign, false, 2, Ids{4, 5}}, Case{Type::PveStories, false, 0, Ids{4, 5}},
          Case{Type::PveSurvival, false, 0, None()}, Case{Type::PveSurvival, true, 0, Ids{4, 5}},
          Case{Type::PveCampaign, true, 2, Ids{4, 5}}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        NewLevel();
        Challenge(4, {"30"}).isReusable = c.reusable;
        Challenge(5, {"31"}).isReusable = c.reusable;
        Play();
        BrasskeepTest::ScopedRandom none{};

        const auto reward = MissionRewards::Calculate(account, {}, manager, Mission(c.type));

        EXPECT_EQ(reward.xp, c.xp);
        EXPECT_EQ(reward.completedChallenges, c.completed);
        EXPECT_EQ(reward.cash, (Ids{100, 50, 0, 0, 0}));
        EXPECT_EQ(reward.cards, (Ids{9}));
        EXPECT_FALSE(reward.unlockedMissions.has_value());
        EXPECT_EQ(reward.ratingChange, 0);
    }
}

TEST_F(MissionRewardTest, AVictoryBoughtOnAMainMissionGivesNoExperience) {
    account.completedChallenges.push_back(6);
    // Being listed here too is what marks victory 6 as bought rather than won.
    account.completedChallengesByMoney.push_back(6);
    Challenge(4, {"30"});
    Challenge(5, {});
    Challenge(6, {"31"}, true);
    Play();
    BrasskeepTest::ScopedRandom none{};

    // The two calls differ in the main mission flag alone: with it the xp for challenges 4 and 5
    // drops from 2 to 0, while both are still reported as completed.
    const auto bought = MissionRewards::Calculate(account, {}, manager, Mission(Type::PveCampaign, true));
    const auto notMain = MissionRewards::Calculate(account, {}, manager, Mission(Type::PveCampaign, false));

    EXPECT_EQ(bought.xp, 0);
    EXPECT_EQ(bought.completedChallenges, (Ids{4, 5}));
    EXPECT_EQ(notMain.xp, 2);
    // The victory won before pays parts only (reward 31 has none) and is no completion.
    EXPECT_FALSE(bought.cards.has_value());
}

TEST_F(MissionRewardTest, AVictoryWonBeforePaysItsPartsOnlyOnceAndAnOldChallengeNothing) {
    account.completedChallenges.push_back(6);
    // Of reward 30 just the 50 parts are paid, because victory 6 was completed before; the 100
    // credits and the card of reward 31 are held back. Challenge 1001 is no victory and already
    // held, so its own copy of reward 30 adds nothing.
    Challenge(6, {"30", "31"}, true);
    Challenge(1001, {"30"});
    Play();
    BrasskeepTest::ScopedRandom none{};

    const auto reward = MissionRewards::Calculate(account, {}, manager, Mission(Type::PveCampaign));

    EXPECT_EQ(reward.cash, (Ids{0, 50, 0, 0, 0}));
    EXPECT_FALSE(reward.cards.has_value());
    EXPECT_FALSE(reward.completedChallenges.has_value());
    EXPECT_EQ(reward.xp, 0);
}

TEST_F(MissionRewardTest, ANewVictoryCountsAndAnUnrolledChallengeIsResolvedNow) {
    Challenge(6, {"30"}, true);
    // Play is not used here, so the challenge completes without a stored roll and Calculate has to
    // resolve reward 30 itself.
    level->SendGameEvent(std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
    BrasskeepTest::ScopedRandom none{};

    const auto reward = MissionRewards::Calculate(account, {}, manager, Mission(Type::PveCampaign));

    EXPECT_EQ(reward.cash, (Ids{100, 50, 0, 0, 0}));
    EXPECT_EQ(reward.completedChallenges, (Ids{6}));
    EXPECT_EQ(reward.xp, 1);
}

TEST_F(MissionRewardTest, CollectedCardActionRewardsArePaidAndZeroCashCarriesNoArray) {
    manager->OnRewardCollected(account.id, 40, {RewardLine(1, 40, RewardType::Credits, 0)},
                               CalculatedRewardsType::CardAction);
    manager->OnRewardCollected(account.id, 41, {RewardLine(2, 41, RewardType::SpecificCard, 9)},
                               CalculatedRewardsType::CardAction);
    // Skulls do not count as cash: together with the 0 credits of reward 40 they leave cash absent
    // instead of an array of zeros.
    manager->OnRewardCollected(account.id, 42, {RewardLine(3, 42, RewardType::Skulls, 5)},
                               CalculatedRewardsType::CardAction);
    BrasskeepTest::ScopedRandom none{};

    // Id 43 was not handed to the manager above; it adds nothing and does not make the calculation
    // fail.
    const auto reward =
        MissionRewards::Calculate(account, {40, 41, 42, 43}, manager, Mission(Type::PveCampaign));

    EXPECT_FALSE(reward.cash.has_value());
    EXPECT_EQ(reward.cards, (Ids{9}));
    EXPECT_FALSE(reward.completedChallenges.has_value());
}

TEST_F(MissionRewardTest, ExperienceThatLevelsTheHeroUpBringsTheLevelUpBoosters) {
    // One xp short of the 200 that level 7 needs: the single completed challenge gives 1, 199 + 1
    // reaches 200, and the level-up puts the 3 boosters into the last cash slot although the
    // challenge has no reward of its own.
    account.heroExperience = 199;
    GameData::GameParameters::levelUpBoostersCount = 3;
    Challenge(4, {});
    Play();

    const auto reward = MissionRewards::Calculate(account, {}, manager, Mission(Type::PveCampaign));

    EXPECT_EQ(reward.xp, 1);
    EXPECT_EQ(reward.cash, (Ids{0, 0, 0, 0, 3}));
}

}  // namespace
}  // namespace BrasskeepServer
