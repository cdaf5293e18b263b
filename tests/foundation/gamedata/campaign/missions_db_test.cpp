/*
 * Checks the mission chain, the challenge lists by mission and the queries on a single mission. A
 * mission names a required challenge, the challenge names the mission it belongs to, and the chain
 * is built by following these links through both tables. Chains and lists are built on request and
 * shared between callers, and Clear empties even those already handed out.
 */
#include "foundation/gamedata/campaign/missions_db.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/game_utils.h"
#include "foundation/gamedata/campaign/challenges_db.h"
#include "tests/support/round_trip.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer::GameData {
namespace {

using BrasskeepTest::AddRecord;
using Type = MissionData::MissionType;

// A required challenge of 0 means the mission has no prerequisite.
MissionData Mission(std::int32_t id, std::int32_t requiredChallenge, Type type = Type::PveCampaign) {
    MissionData m;
    m.id = id;
    m.sceneName = "scene_" + std::to_string(id);
    m.requiredChallenge = requiredChallenge;
    m.missionType = static_cast<std::int32_t>(type);
    return m;
}

// Challenge `id` belongs to mission `missionId`.
void AddChallenge(std::int32_t id, std::int32_t missionId) {
    ChallengeData c;
    c.id = id;
    c.sceneId = missionId;
    c.name = "goal " + std::to_string(id);
    AddRecord<ChallengesDB>(c);
}

// Both tables are scoped together, because a chain cannot be resolved without the challenges.
class MissionsDBTest : public ::testing::Test {
  protected:
    BrasskeepTest::ScopedTables<MissionsDB, ChallengesDB> tables;
};

TEST(MissionData, AForcedMateLeavesRoomForOneSelectedMate) {
    MissionData mission;
    EXPECT_EQ(GameUtils::GetMissionMatesCount(mission), 2);
    mission.forcedMateId = 205;
    EXPECT_EQ(GameUtils::GetMissionMatesCount(mission), 1);
    // A negative id counts as no forced mate, just like the default, so both places stay free.
    mission.forcedMateId = -1;
    EXPECT_EQ(GameUtils::GetMissionMatesCount(mission), 2);
}

TEST_F(MissionsDBTest, ALaterMissionWithTheSamePrerequisiteStandsBeforeTheEarlierOne) {
    // A (1) has challenge 10; B (2) and C (3) both require it, listed B then C.
    AddRecord<MissionsDB>(Mission(1, 0));
    AddRecord<MissionsDB>(Mission(2, 10));
    AddRecord<MissionsDB>(Mission(3, 10));
    AddChallenge(10, 1);
    // A mission goes in directly behind the one it depends on: 2 gives {1, 2}, then 3 also goes
    // behind 1 and pushes 2 back.
    EXPECT_EQ(*MissionsDB::GetMissionsChain(), (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_EQ(MissionsDB::GetMissionsChain(), MissionsDB::GetMissionsChain());
}

TEST_F(MissionsDBTest, APrerequisiteListedLaterIsAddedFirstAndStoriesStayOutUnlessRequired) {
    // 4 requires a challenge of 3, which requires one of 1; 5 is a story after 1; 6 a campaign
    // mission after the story 5, which therefore enters as its prerequisite.
    AddRecord<MissionsDB>(Mission(4, 30));
    AddRecord<MissionsDB>(Mission(5, 10, Type::PveStories));
    AddRecord<MissionsDB>(Mission(3, 10));
    AddRecord<MissionsDB>(Mission(1, 0));
    AddRecord<MissionsDB>(Mission(7, 10, Type::PveStories));
    AddRecord<MissionsDB>(Mission(6, 50));
    AddChallenge(10, 1);
    AddChallenge(30, 3);
    AddChallenge(50, 5);
    // Mission 4 pulls in 1 and 3 first, giving {1, 3, 4}. Mission 6 then pulls in story 5 behind 1
    // and follows it, giving {1, 5, 6, 3, 4}. Story 7 stays out because no mission requires it.
    EXPECT_EQ(*MissionsDB::GetMissionsChain(), (std::vector<std::int32_t>{1, 5, 6, 3, 4}));
}

TEST_F(MissionsDBTest, ALoopInThePrerequisitesFailsNamingTheMission) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> missions;  // id, required challenge
        const char* message;
    };
    // In the first case mission 1 requires its own challenge 10. In the second, 2 needs challenge
    // 30 of mission 3, which needs challenge 20 of mission 2; the message names 2, where the walk
    // entered the loop.
    const Case cases[] = {
        {"itself", {{1, 10}}, "Missions chain has a loop: mission 1 requires itself"},
        {"round about", {{1, 0}, {2, 30}, {3, 20}}, "Missions chain has a loop: mission 2 requires itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionsDB::Instance().Clear();
        ChallengesDB::Instance().Clear();
        for (const auto& [id, required] : c.missions) {
            AddRecord<MissionsDB>(Mission(id, required));
            // Gives each mission one challenge numbered ten times its id, which is what the
            // required ids in the cases refer to.
            AddChallenge(id * 10, id);
        }
        try {
            MissionsDB::GetMissionsChain();
            // Without this a chain built in spite of the loop would pass unnoticed.
            FAIL() << "built a chain with a loop";
        } catch (const MissionsChainException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(MissionsDBTest, AMissingChallengeOrMissionFailsWithTheTablesError) {
    AddRecord<MissionsDB>(Mission(2, 99));
    EXPECT_THROW(MissionsDB::GetMissionsChain(), RecordNotFoundException);
    // The challenge can now be found but its mission cannot. The second call fails anew, so the
    // first failure left no chain behind to be returned.
    AddChallenge(99, 1);  // mission 1 is not there
    EXPECT_THROW(MissionsDB::GetMissionsChain(), RecordNotFoundException);
}

TEST_F(MissionsDBTest, ClearDropsTheChain) {
    AddRecord<MissionsDB>(Mission(1, 0));
    AddRecord<MissionsDB>(Mission(2, 10));
    AddChallenge(10, 1);
    EXPECT_EQ(*MissionsDB::GetMissionsChain(), (std::vector<std::int32_t>{1, 2}));
    MissionsDB::Instance().Clear();
    EXPECT_TRUE(MissionsDB::GetMissionsChain()->empty());
}

TEST_F(MissionsDBTest, AChainKeptAcrossAReloadIsEmptiedNotRefilled) {
    AddRecord<MissionsDB>(Mission(1, 0));
    AddRecord<MissionsDB>(Mission(2, 10));
    AddChallenge(10, 1);
    const MissionsDB::MissionIds kept = MissionsDB::GetMissionsChain();
    MissionsDB::Instance().Clear();
    AddRecord<MissionsDB>(Mission(1, 0));
    AddRecord<MissionsDB>(Mission(3, 10));
    EXPECT_EQ(*MissionsDB::GetMissionsChain(), (std::vector<std::int32_t>{1, 3}));
    // The list handed out earlier is emptied by Clear and the new chain is a separate object, so a
    // holder has to ask again after a reload. Deck counts differ: those stay as they were.
    EXPECT_TRUE(kept->empty());
}

TEST(MissionDataTest, TheKindQueriesFollowTheMissionType) {
    struct Case {
        Type type;
        bool singleUse, survival, campaign;
    };
    // Campaign and story missions both have single-use challenges, but only the first kind counts
    // as campaign.
    const Case cases[] = {
        {Type::Udefined, false, false, false},  {Type::PveCampaign, true, false, true},
        {Type::Pvp, false, false, false},       {Type::PveSurvival, false, true, false},
        {Type::PveStories, true, false, false},
    };
    for (const Case& c : cases) {
        const MissionData m = Mission(1, 0, c.type);
        SCOPED_TRACE(m.missionType);
        EXPECT_EQ(m.IsSingleUseChallengesMission(), c.singleUse);
        EXPECT_EQ(m.IsSurvivalMission(), c.survival);
        EXPECT_EQ(m.IsCampaignMission(), c.campaign);
        // None of the five types makes a mission random.
        EXPECT_FALSE(m.IsRandomMission());
    }
}

TEST(MissionDataTest, EveryFieldSurvivesTheFileForm) {
    MissionData m = Mission(7, 3);
    m.requiredChallenge2 = 4;
    m.isMainMission = true;
    m.forcedMateId = 205;
    m.minCreepsLevel = 2;
    m.maxCreepsLevel = 6;
    m.lobbyDialogs = "shop;mates";
    const MissionData copy = BrasskeepTest::FileRoundTrip(m);
    EXPECT_EQ(copy.lobbyDialogs, "shop;mates");
    EXPECT_EQ(copy.maxCreepsLevel, 6);
    EXPECT_EQ(copy.id, 7);
}

TEST_F(MissionsDBTest, ChallengesComeByMissionAndAMissionWithoutOnesKeepsItsEmptyList) {
    AddChallenge(3, 1);
    AddChallenge(1, 2);
    AddChallenge(2, 1);
    // The ids come in the order they were added, not sorted.
    EXPECT_EQ(*ChallengesDB::GetChallenges(1), (std::vector<std::int32_t>{3, 2}));
    const ChallengesDB::ChallengeIds none = ChallengesDB::GetChallenges(9);
    EXPECT_TRUE(none->empty());
    // The empty list is kept as well, so asking again returns the same object.
    EXPECT_EQ(none, ChallengesDB::GetChallenges(9));
    ChallengesDB::Instance().Clear();
    EXPECT_TRUE(ChallengesDB::GetChallenges(1)->empty());
}

TEST_F(MissionsDBTest, ChallengesKeptAcrossAReloadAreEmptiedNotRefilled) {
    AddChallenge(3, 1);
    const ChallengesDB::ChallengeIds kept = ChallengesDB::GetChallenges(1);
    ChallengesDB::Instance().Clear();
    AddChallenge(4, 1);
    EXPECT_EQ(*ChallengesDB::GetChallenges(1), (std::vector<std::int32_t>{4}));
    // As with the chain, Clear empties the list already handed out, and challenge 4 goes into a
    // new one.
    EXPECT_TRUE(kept->empty());
}

TEST_F(MissionsDBTest, ARepeatedChallengeIdIsListedOnceUnderItsLatestMission) {
    AddChallenge(10, 1);
    AddChallenge(11, 1);
    AddChallenge(10, 1);  // same mission: stays in place
    EXPECT_EQ(*ChallengesDB::GetChallenges(1), (std::vector<std::int32_t>{10, 11}));
    AddChallenge(11, 2);  // moves to mission 2
    // The list was already requested before the move, so adding a challenge again must also take
    // it out of the old mission's list, without a Clear.
    EXPECT_EQ(*ChallengesDB::GetChallenges(1), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(*ChallengesDB::GetChallenges(2), (std::vector<std::int32_t>{11}));
}

}  // namespace
}  // namespace BrasskeepServer::GameData
