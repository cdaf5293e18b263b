/*
 * Checks the helpers that turn a quest script and an account into what a player sees: objective
 * texts, the order of the challenges, the last open mission and the tutorial flags. Most tests add
 * events to a manager installed on a tiny level and ask the helpers about it. The text localizer,
 * the packaged tables and the account source are shared by the whole process, so the tests that
 * set them also put them back or clear them.
 */
#include "quests/mission_utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/campaign/challenges_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "protocol/core/protocol_session.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/packaged_table.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using BrasskeepTest::AddEvent;
using BrasskeepTest::Condition;
using BrasskeepTest::Effect;

class MissionUtilsTest : public ::testing::Test {
  protected:
    MissionUtilsTest() : level(BrasskeepTest::MakeLevel("...")) {
        manager = &QuestEventManager::InstallOn(*level, nullptr);
    }

    // A victory event differs from the others only by its WinMission effect; there is no separate
    // flag to set.
    QuestEvent& Challenge(const std::string& name, int challengeId, bool victory) {
        QuestEvent& e = AddEvent(*manager, name);
        e.challengeId = challengeId;
        if (victory) {
            e.AddEffect(Effect(QuestEffect::Type::WinMission));
        }
        return e;
    }

    static std::vector<std::string> Names(const std::vector<const QuestEvent*>& events) {
        std::vector<std::string> names;
        for (const QuestEvent* e : events) {
            names.push_back(e->name);
        }
        return names;
    }

    std::unique_ptr<LevelData> level;
    QuestEventManager* manager = nullptr;
};

TEST_F(MissionUtilsTest, TheObjectiveIsTheFirstActiveShownEventAndItsFirstConditionText) {
    AddEvent(*manager, "hidden").SetTextId("hidden_text");
    QuestEvent& inactive = AddEvent(*manager, "inactive", false);
    // Each of the first two events lacks one of the two needs: "hidden" is active but not shown as
    // an objective, this one is shown but not active. So the third is picked.
    inactive.isShowAsObjective = true;
    QuestEvent& shown = AddEvent(*manager, "shown");
    shown.isShowAsObjective = true;
    shown.SetTextId("objective_shown");
    // This condition has no text and comes first, so the expected "line_two" shows that conditions
    // without text are passed over.
    shown.AddCondition(Condition(QuestCondition::Type::MissionStart));
    auto withText = Condition(QuestCondition::Type::WonMission);
    withText->SetTextId("line_two");
    shown.AddCondition(std::move(withText));
    QuestEvent& victory = Challenge("victory", 0, true);
    victory.SetTextId("victory_text");

    EXPECT_EQ(Utils::CreateMissionObjectiveForMissionInfo(*manager), "objective_shown");
    // The first flag asks for the victory event instead of the objective, the second for the
    // condition text instead of the event's own.
    EXPECT_EQ(Utils::CreateObjectivesText(*manager, true, false), "victory_text");
    EXPECT_EQ(Utils::CreateObjectivesText(*manager, false, true), "line_two");
    // With a localizer set, the condition text is whatever it returns, here the text id in
    // brackets.
    const auto previous = Utils::SetQuestConditionLocalizer(
        [](const QuestCondition& c, const QuestEventManager&) { return "[" + c.GetTextId() + "]"; });
    EXPECT_EQ(Utils::CreateObjectivesText(*manager, false, true), "[line_two]");
    Utils::SetQuestConditionLocalizer(previous);
    EXPECT_EQ(Utils::CreateInMissionObjectiveText(nullptr, *manager), "");
    // The victory event has no conditions, so its condition text is empty.
    EXPECT_EQ(Utils::CreateObjectivesText(*manager, true, true), "");
}

TEST_F(MissionUtilsTest, ChallengesListCompletedFirstThenACompleteVictoryInFront) {
    Challenge("a", 1, false);
    QuestEvent& victory = Challenge("victory", 2, true);
    Challenge("b", 3, false);
    Challenge("c", 4, false);
    AddEvent(*manager, "no challenge");
    AccountData account;
    // These are the ids of "c" and "victory".
    account.completedChallenges = {4, 2};

    // With true, the account's record moves "c" to the front but not the victory, whose own event
    // is not complete yet. With false, the account's record is enough to put the victory first.
    EXPECT_EQ(Names(Utils::GrabQuestEventsWithChallenges(*manager, account, true)),
              (std::vector<std::string>{"c", "a", "victory", "b"}));
    EXPECT_EQ(Names(Utils::GrabQuestEventsWithChallenges(*manager, account, false)),
              (std::vector<std::string>{"victory", "c", "a", "b"}));
    // The victory event has no conditions, so the first game event that reaches it completes it.
    // Now the call with true lists it first as well.
    level->SendGameEvent(std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
    ASSERT_TRUE(victory.IsComplete());
    EXPECT_EQ(Names(Utils::GrabQuestEventsWithChallenges(*manager, account, true)),
              (std::vector<std::string>{"victory", "c", "a", "b"}));
}

TEST_F(MissionUtilsTest, TheLastMissionIsTheOneBeforeTheFirstClosedOne) {
    BrasskeepTest::LoadPackagedTable(GameData::ChallengesDB::Instance());
    BrasskeepTest::LoadPackagedTable(GameData::MissionsDB::Instance());
    AccountData account;
    const std::int32_t fresh = Utils::FindLastMission(account);
    account.completedChallenges = {1, 7};  // opens 2, and 4 beyond the still closed 3
    const std::int32_t afterFirst = Utils::FindLastMission(account);
    // The helper is given only the account and reads the missions from these shared tables. Both
    // answers are already held in locals, so the tables can be emptied before the checks.
    GameData::MissionsDB::Instance().Clear();
    GameData::ChallengesDB::Instance().Clear();

    EXPECT_EQ(fresh, 1);
    // Missions 1 and 2 are open, 3 is closed and 4 is open again: the search stops at the gap and
    // gives 2, not 4.
    EXPECT_EQ(afterFirst, 2);
}

TEST_F(MissionUtilsTest, TutorialFlagsUseTheSessionAccount) {
    // Without a session account a whole tutorial counts as completed, while the question about a
    // single phase is an error.
    EXPECT_TRUE(Utils::IsTutorialCompleted(2));
    EXPECT_THROW(Utils::IsTutorialPhaseCompleted(2, 9), std::logic_error);

    AccountData account;
    const auto previous = ProtocolSession::SetAccountSource([&account] { return &account; });
    Utils::SetTutorialPhaseCompleted(2, 9, true);
    EXPECT_TRUE(Utils::IsTutorialPhaseCompleted(2, 9));
    // One finished phase does not finish its tutorial; that flag is set on its own.
    EXPECT_FALSE(Utils::IsTutorialCompleted(2));
    Utils::SetTutorialCompleted(2);
    EXPECT_TRUE(Utils::IsTutorialCompleted(2));
    try {
        Utils::IsTutorialPhaseCompleted(16, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Wrong parameters: tutorialIndex=16, phaseIndex=0");
    }
    // The source captures the local account by reference, so it must be gone before the account
    // is.
    ProtocolSession::SetAccountSource(previous);
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
