// Our own campaign and economy content in data/, as the build packages it and the game loads it:
// every table loads cleanly and every id one table names in another resolves.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/constants.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/achievements_db.h"
#include "foundation/gamedata/campaign/challenges_db.h"
#include "foundation/gamedata/campaign/cool_down_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/economy/craft_groups_db.h"
#include "foundation/gamedata/economy/daily_rewards_db.h"
#include "foundation/gamedata/economy/inapps_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "foundation/gamedata/economy/revolver_suggestions_db.h"
#include "foundation/gamedata/economy/shop_items_test_db.h"
#include "foundation/gamedata/economy/skulls_boxes_db.h"
#include "foundation/gamedata/economy/suggestions_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "foundation/gamedata/framework/tables.h"
#include "tests/support/capture_log.h"
#include "tests/support/packaged_table.h"

namespace BrasskeepServer::GameData {
namespace {

using Type = RewardType;

// Loads the whole packaged data set before each test and empties it afterwards, so the tests can
// follow ids from one table into another.
class CampaignContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BrasskeepTest::CaptureLog log;
        for (IDatabase* table : Tables()) {
            BrasskeepTest::LoadPackagedTable(*table);
        }
        // Any captured line fails the test, whatever its level. The message is built only when the
        // check fails, so front() is not called on an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    }
    void TearDown() override {
        for (IDatabase* table : Tables()) {
            table->Clear();
        }
        // The parameters are static values outside the table objects, so they are put back
        // separately, or later tests would run with the packaged ones.
        GameParameters::ResetToDefaults();
    }

    // Every table the game loads, as the loader's order gives them.
    static std::span<IDatabase* const> Tables() { return LoadedTables(); }
};

TEST_F(CampaignContentTest, EveryDeckNamedElsewhereExistsAndHoldsCards) {
    std::set<std::int32_t> named;
    for (const UnitData& unit : UnitsDB::Iterator()) {
        named.insert(unit.decks.begin(), unit.decks.end());
    }
    // A unit band may hold deck 0 for no deck. It is removed before the upgrade and parameter
    // decks are added, so a 0 coming from those is still looked up.
    named.erase(0);
    for (const UpgradeData& upgrade : UpgradesDB::Iterator()) {
        // The upgrade's value is a deck id only for this bonus type; for AddCards, for instance,
        // it is a card id.
        if (upgrade.bonusType == UpgradeData::BonusTypes::DeckInsert) {
            named.insert(upgrade.value);
        }
    }
    named.insert(GameParameters::freeCardsDeckId);
    for (int armor = 0; armor < 3; ++armor) {
        named.insert(GameParameters::GetArmorFreeDeckId(armor));
    }
    // A floor on the number of decks found, so that the loop below cannot pass merely because the
    // ids were not collected.
    EXPECT_GE(named.size(), 12u);
    for (const std::int32_t deckId : named) {
        const DecksDB::Record deck = DecksDB::Get(deckId);
        // Has to stop the test here, because the next line reads through the pointer.
        ASSERT_NE(deck, nullptr) << "deck " << deckId;
        EXPECT_FALSE(deck->cards.empty()) << "deck " << deckId;
    }
}

TEST_F(CampaignContentTest, EachArmoursFreeDeckIsAPlayableDeckOfThatArmour) {
    // The index serves both as the argument for the deck lookup and, cast below, as the ArmorType
    // value its cards must suit.
    for (int armor = 0; armor < 3; ++armor) {
        const std::int32_t deckId = GameParameters::GetArmorFreeDeckId(armor);
        const DecksDB::Record deck = DecksDB::Get(deckId);
        ASSERT_NE(deck, nullptr);
        // The card list holds one entry per copy, so the size limits count copies: two of one card
        // and one of another make 3.
        EXPECT_GE(static_cast<std::int32_t>(deck->cards.size()), GameParameters::minDeckSize) << deckId;
        EXPECT_LE(static_cast<std::int32_t>(deck->cards.size()), GameParameters::maxDeckSize) << deckId;
        for (const auto& [cardId, copies] : *DecksDB::GetAsAccountDeck(deckId)) {
            // Read without a null check because loading a deck already fails on a card id that
            // CardsDB does not have.
            const CardData& card = *CardsDB::Get(cardId);
            EXPECT_TRUE(card.IsCompatibleArmorType(static_cast<AccountTypes::ArmorType>(armor)))
                << "deck " << deckId << " " << card.ToString();
            // The account form groups copies by card, which allows the limit per card to be
            // checked directly.
            EXPECT_LE(copies, card.amountRestriction) << "deck " << deckId << " " << card.ToString();
        }
    }
    EXPECT_FALSE(DecksDB::GetAccountFreeCards()->empty());
}

TEST_F(CampaignContentTest, TheCampaignChainRunsThroughTheMissionsAndEveryChallengeIsAMissions) {
    // The order follows from the prerequisites, not from the ids, which is why 6 stands before 4.
    // Adding or relinking a campaign mission in the data means updating this list.
    EXPECT_EQ(*MissionsDB::GetMissionsChain(), (std::vector<std::int32_t>{1, 2, 3, 6, 4}));
    EXPECT_TRUE(MissionsDB::Contains(GameParameters::tutorialMissionId));
    EXPECT_EQ(MissionsDB::Get(Constants::DEFAULT_PVP_MISSION_ID).missionType,
              static_cast<std::int32_t>(MissionData::MissionType::Pvp));
    for (const MissionData& mission : MissionsDB::Iterator()) {
        for (const std::int32_t required : {mission.requiredChallenge, mission.requiredChallenge2}) {
            // 0 means no prerequisite; any other value must be a challenge id.
            EXPECT_TRUE(required == 0 || ChallengesDB::Contains(required)) << mission.sceneName;
        }
        if (mission.forcedMateId != 0) {
            EXPECT_TRUE(UnitsDB::Contains(mission.forcedMateId)) << mission.sceneName;
        }
        // A mission needs at least one challenge of its own, since other missions name a
        // challenge, not a mission, as their prerequisite.
        EXPECT_FALSE(ChallengesDB::GetChallenges(mission.id)->empty()) << mission.sceneName;
    }
    for (const ChallengeData& challenge : ChallengesDB::Iterator()) {
        // Despite its name, sceneId holds the id of the mission that the challenge belongs to.
        EXPECT_TRUE(MissionsDB::Contains(challenge.sceneId)) << challenge.name;
        // A challenge's reward carries its id and its name.
        EXPECT_FALSE(RewardsDB::TryGetRewards(challenge.id).empty()) << challenge.name;
        // The id and the name must lead to the same reward lines, so renaming a challenge means
        // renaming its reward as well.
        EXPECT_EQ(RewardsDB::GetRewards(challenge.name), RewardsDB::GetRewards(challenge.id))
            << challenge.name;
    }
}

TEST_F(CampaignContentTest, EveryRewardLineNamesSomethingThatExists) {
    std::set<Type> types;
    for (const RewardItemData& line : RewardsDB::Iterator()) {
        // Collected so that the check after the loop can tell which kinds of line the data really
        // contains.
        types.insert(line.type);
        const std::string what = line.questId.value_or("(no name)") + " line " + std::to_string(line.id);
        // The type decides what the value means: an id in one of several tables, a mate number or
        // a plain amount.
        switch (line.type) {
            case Type::SpecificCard:
                // Card id 0 stands for no card, so being in the table is not enough.
                EXPECT_TRUE(CardsDB::Contains(line.value) && line.value != 0) << what;
                break;
            case Type::RandomCard:
                // Here the value is the key of a set of craft chances, and those must also convert
                // to their calculated form without throwing.
                EXPECT_NO_THROW(CraftChancesDB::Get(line.value).ToCalculatedArray()) << what;
                break;
            case Type::CraftGroup:
                EXPECT_TRUE(CraftGroupsDB::Contains(line.value)) << what;
                break;
            case Type::ChallengeCompleted:
                EXPECT_TRUE(ChallengesDB::Contains(line.value)) << what;
                break;
            case Type::Mate:
                EXPECT_TRUE(line.value >= 1 && line.value <= 6) << what;
                break;
            case Type::Reward:
                EXPECT_TRUE(RewardsDB::IsRewardExists(line.value)) << what;
                // A line may hand out another reward, but not the one it belongs to.
                EXPECT_NE(line.value, line.rewardId) << what;
                break;
            default:
                // The remaining types carry an amount, and an amount of 0 would give nothing.
                EXPECT_GT(line.value, 0) << what;
                break;
        }
        // A negative valueMax marks a fixed value. From 0 upward it is the top of a range, which
        // the line must then accept as a cash range.
        if (line.valueMax >= 0) {
            EXPECT_TRUE(line.IsCashFromRange()) << what;
        }
    }
    // Each type with its own case above is listed, plus Credits and Parts for the default, so no
    // branch goes untested for lack of data.
    for (const Type needed : {Type::RandomCard, Type::SpecificCard, Type::Credits, Type::Parts, Type::Reward,
                              Type::ChallengeCompleted, Type::Mate, Type::CraftGroup}) {
        EXPECT_TRUE(types.contains(needed)) << EnumName(needed);
    }
    // A weighted reward gives exactly one of its lines: all of them are weighted.
    const RewardLines chest = RewardsDB::GetRewards("foundry_chest");
    // Without this an empty reward would pass the loop below.
    ASSERT_FALSE(chest.empty());
    for (const auto& line : chest) {
        EXPECT_TRUE(line->IsHaveProbabity());
    }
}

TEST_F(CampaignContentTest, EveryUpgradeHasItsSlotItsPairAndItsCards) {
    EXPECT_GE(UpgradesDB::Count(), 10);
    for (const UpgradeData& upgrade : UpgradesDB::Iterator()) {
        // The slot is stored with the upgrade and also follows from its target, so the two tables
        // have to agree.
        EXPECT_EQ(upgrade.slotType, UpgradeSlotsDB::GetSlotType(upgrade.targetType)) << upgrade.id;
        EXPECT_NO_THROW(upgrade.GetSlotRequiredLevel()) << upgrade.id;
        // The call itself is the check: it throws when the upgrade has no partner.
        EXPECT_NO_THROW(UpgradesDB::GetPairedUpgrade(upgrade.id)) << upgrade.id;
        if (upgrade.bonusType == UpgradeData::BonusTypes::AddCards) {
            // For added cards, value is the card id and value2 the number of copies.
            EXPECT_TRUE(CardsDB::Contains(upgrade.value) && upgrade.value != 0) << upgrade.id;
            EXPECT_GT(upgrade.value2, 0) << upgrade.id;
        }
    }
    EXPECT_NE(UpgradesDB::Get(UpgradeData::TargetType::Mate2, 2), nullptr);
}

TEST_F(CampaignContentTest, OffersAndEconomyNameExistingRewardsAndProducts) {
    const auto product = [](std::int32_t id) { return InappsDB::Contains(id); };
    for (const Suggestion& s : SuggestionsDB::Iterator()) {
        EXPECT_FALSE(SuggestionsDB::TryGetRewards(s).empty()) << s.strId;
        EXPECT_TRUE(product(s.inappId)) << s.strId;
        // Whether an offer is active changes with the date, so the test asks only that its
        // interval can be evaluated.
        EXPECT_NO_THROW(s.IsActiveByDateInterval()) << s.strId;
    }
    for (const RevolverSuggestion& s : RevolverSuggestionsDB::Iterator()) {
        EXPECT_FALSE(RevolverSuggestionsDB::TryGetRewards(s).empty()) << s.strId;
        EXPECT_TRUE(product(s.inappId)) << s.strId;
        EXPECT_NO_THROW(s.IsActiveByDateInterval()) << s.strId;
        for (const std::int32_t challenge : {s.challengeFrom, s.challengeTo}) {
            // 0 leaves that end of the challenge range open.
            EXPECT_TRUE(challenge == 0 || ChallengesDB::Contains(challenge)) << s.strId;
        }
    }
    // The daily rules count seasons and days from 0 and give nothing for a day no record fills, so
    // the table must fill every day of every season from season 0, day 0.
    std::map<std::int32_t, std::set<std::int32_t>> dailyDays;
    for (const DailyRewardData& d : DailyRewardsDB::Iterator()) {
        EXPECT_TRUE(RewardsDB::IsRewardExists(d.rewardId)) << d.strId;
        dailyDays[d.season].insert(d.day);
    }
    // The checks below read the first and last entry, which an empty map does not have.
    ASSERT_FALSE(dailyDays.empty());
    EXPECT_EQ(dailyDays.begin()->first, 0);
    // Seasons are distinct keys, so starting at 0 and ending at the count minus 1 leaves no gap.
    // Seasons 0, 1 and 3 would end at 3 where 2 is expected.
    EXPECT_EQ(dailyDays.rbegin()->first, static_cast<std::int32_t>(dailyDays.size()) - 1);
    for (const auto& [season, days] : dailyDays) {
        EXPECT_EQ(*days.begin(), 0) << "season " << season;
        // The same reckoning for days; a day filled by two records counts once in the set.
        EXPECT_EQ(*days.rbegin(), static_cast<std::int32_t>(days.size()) - 1) << "season " << season;
    }
    for (const InappData& p : InappsDB::Iterator()) {
        EXPECT_FALSE(EnumName(p.product()).empty()) << p.id;
        EXPECT_TRUE(RewardsDB::IsRewardExists(p.rewardId)) << p.productId;
    }
    EXPECT_EQ(SkullsBoxesDB::Count(), Constants::SKULLS_BOXES_COUNT);
    for (const SkullsBoxData& box : SkullsBoxesDB::Iterator()) {
        EXPECT_TRUE(RewardsDB::IsRewardExists(box.rewardId) && RewardsDB::IsRewardExists(box.fakeRewardId))
            << box.id;
        EXPECT_TRUE(product(box.inappId)) << box.id;
    }
    // Craft levels 0 to 4 each need their own usable set of chances.
    for (std::int32_t level = 0; level <= 4; ++level) {
        EXPECT_NO_THROW(CraftChancesDB::Get(level).ToCalculatedArray()) << "craft level " << level;
    }
    for (const AchievementByStore& row : AchievementsByStoreDB::Iterator()) {
        EXPECT_NE(AchievementsDB::TryGetByStrId(row.strId), nullptr) << row.sku;
    }
    // Starts below 0 so that the first group may have a threshold of 0. Equal thresholds fail too,
    // as the comparison is strict.
    std::int32_t previous = -1;
    for (const PayingUserData& group : PayingUserGroupsDB::Iterator()) {
        EXPECT_GT(group.purchasesCount, previous) << "thresholds ascend";
        previous = group.purchasesCount;
    }
    EXPECT_EQ(PayingUserGroupsDB::GetAccountPayingGroupByPurchasesCount(7), 2);
    EXPECT_EQ(LevelExperienceDB::GetExperienceToLevelUp(0), 1);
    // 1 is also the answer when no record applies, so a greater number shows that level 1 found a
    // real record.
    EXPECT_GT(LevelExperienceDB::GetExperienceToLevelUp(1), 1);
    EXPECT_NE(CoolDownDB::TryGetByStrId("MATE_REST"), nullptr);
}

}  // namespace
}  // namespace BrasskeepServer::GameData
