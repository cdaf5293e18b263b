/*
 * Drives the quest event manager through events sent to a level and checks which quest events
 * fire, in what order, and what the driver hears. The manager listens ahead of the recording
 * driver, so events raised by effects are recorded before the event that caused them. A quest
 * event without conditions fires on its first evaluation, which many tests use as a probe, and
 * quest events are addressed by their position in the list. The later tests use a fixture that
 * installs a manager bound to a fake driver with accounts and a small reward table, and follow
 * challenge rewards from the roll to the cash and card lists.
 */
#include "quests/quest_event_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "protocol/core/protocol_session.h"
#include "rules/gameevents/game_event.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/level_stubs.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"
#include "tests/support/reward_lines.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using BrasskeepTest::AddEvent;
using BrasskeepTest::Condition;
using BrasskeepTest::Effect;
using BrasskeepTest::RecordingEvents;
using GameEvents::GameEvent;
using GameEvents::GameEventType;
using Lines = std::vector<std::string>;

// Counts the notifications. The manager is given a plain pointer, so a listener has to outlive the
// notifications sent after it subscribes.
class Notified final : public QuestEventManager::IQuestListener {
  public:
    void QuestChanged(QuestEventManager&) override { ++count; }
    int count = 0;
};

using QuestEventManagerTest = BrasskeepTest::QuestLevelTest;

// Every evaluation of B fires it (no conditions, infinite) and so tells the listeners once.
TEST_F(QuestEventManagerTest, AnEventActivatedByAnEarlierOneIsEvaluatedOnTheSameEventAndOnTheRecheck) {
    QuestEvent& a = AddEvent(*manager, "A");
    a.AddCondition(Condition(QuestCondition::Type::MissionStart));
    // Index 1 is B, which is added next and starts inactive. Standing behind A, it is still ahead
    // in the pass when A switches it on.
    a.AddEffect(Effect(QuestEffect::Type::ActivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 1}}));
    QuestEvent& b = AddEvent(*manager, "B", false);
    b.isInfinite = true;
    Notified notified;
    manager->Subscribe(&notified);

    Send(GameEventType::MissionStart);

    // A fires; B fires with MissionStart right after A, then again with the empty recheck event.
    EXPECT_EQ(notified.count, 3);
    // B fired twice but is listed once: the list holds each index a single time.
    EXPECT_EQ(manager->GetCompletedEventIndexes(), (std::vector<std::int32_t>{0, 1}));
    // Neither the activation nor the recheck reaches the driver; it hears only the event that was
    // really sent.
    EXPECT_EQ(driver.lines, (Lines{"MissionStart"}));
}

// Counts the changes, and throws where an unbounded dispatch would go on for ever.
class Runaway final : public QuestEventManager::IQuestListener {
  public:
    void QuestChanged(QuestEventManager&) override {
        // The test below needs 2 * (1 + kMaxRechecks) changes in its two rounds, which stays under
        // this bound, so the throw happens only when the cap does not hold.
        if (++count > 10 * QuestEventManager::kMaxRechecks) {
            throw std::runtime_error("the dispatch does not end");
        }
    }
    std::size_t count = 0;
};

TEST_F(QuestEventManagerTest, AnEventThatKeepsActivatingItselfIsCutOffAtTheRecheckCap) {
    QuestEvent& loop = AddEvent(*manager, "loop");
    loop.isInfinite = true;
    // Index 0 is the loop event itself. Each firing activates it again and so asks for one more
    // recheck.
    loop.AddEffect(Effect(QuestEffect::Type::ActivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 0}}));
    QuestEvent& other = AddEvent(*manager, "other", false);
    other.AddCondition(Condition(QuestCondition::Type::WonMission));
    Runaway fired;
    manager->Subscribe(&fired);
    BrasskeepTest::CaptureLog log;

    // The second round shows that the cap counts per sent event and not over the manager's
    // lifetime: with a cap of N the total is N + 1 after the first round and 2N + 2 after the
    // second.
    for (std::size_t round = 1; round <= 2; ++round) {
        Send(GameEventType::MissionStart);
        // Once on the event itself, then once on each recheck up to the cap.
        EXPECT_EQ(fired.count, round * (1 + QuestEventManager::kMaxRechecks));
    }

    const std::string cut = "QuestEventManager: the recheck still grows after " +
                            std::to_string(QuestEventManager::kMaxRechecks) +
                            " evaluations (the last of quest event loop); the rest is dropped";
    // One error for each dispatch that was cut off, not one for each dropped recheck.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{cut, cut}));
    // Cutting the recheck short does not swallow the event: the driver still receives both.
    EXPECT_EQ(driver.lines, (Lines{"MissionStart", "MissionStart"}));
    // The script goes on: the loop is still armed and the other events still listen.
    EXPECT_TRUE(loop.IsListening());
    // Index 1 is the other event, added inactive. It has to be switched on before the mission is
    // won, or it would not be listening.
    manager->SetEventActive(1, true);
    level->SendGameEvent(std::make_shared<GameEvents::GameEventWithValue>(GameEventType::MissionWon, 0));
    EXPECT_TRUE(other.IsComplete());
}

TEST_F(QuestEventManagerTest, AnEventActivatedByALaterOneIsEvaluatedOnlyOnTheRecheck) {
    QuestEvent& b = AddEvent(*manager, "B", false);
    b.isInfinite = true;
    QuestEvent& a = AddEvent(*manager, "A");
    a.AddCondition(Condition(QuestCondition::Type::MissionStart));
    a.AddEffect(Effect(QuestEffect::Type::ActivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 0}}));
    Notified notified;
    manager->Subscribe(&notified);

    Send(GameEventType::MissionStart);

    // One change for A and one for B. B stands at index 0, so the pass was already beyond it when
    // A activated it; in the opposite order the same pair gives 3.
    EXPECT_EQ(notified.count, 2);
}

TEST_F(QuestEventManagerTest, ANonInfiniteChallengeSendsExactlyOneChallengeComplete) {
    QuestEvent& challenge = AddEvent(*manager, "challenge");
    challenge.challengeId = 5;
    challenge.AddEffect(Effect(QuestEffect::Type::PopupMessage, {{QuestEffect::KEY_STR_TEXT, "done"}}));

    Send(GameEventType::MissionStart);
    Send(GameEventType::MissionStart);

    // The effects' events come first, then the completion, and only then the outer MissionStart,
    // which the driver hears after the manager is done. The second MissionStart adds nothing but
    // itself, because the challenge is already complete.
    EXPECT_EQ(driver.lines, (Lines{"GamePopupMessage", "ChallengeComplete", "MissionStart", "MissionStart"}));
    const auto* reward = driver.events[1]->As<GameEvents::GameRewardEvent>();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->challengeId, 5);
    // The completion names only the challenge: the reward id is -1 and the list is absent, which
    // is not the same as an empty list.
    EXPECT_EQ(reward->rewardId, -1);
    EXPECT_FALSE(reward->rewardsList.has_value());
    EXPECT_TRUE(challenge.IsComplete());
}

TEST_F(QuestEventManagerTest, AnInfiniteChallengeSendsNone) {
    QuestEvent& challenge = AddEvent(*manager, "challenge");
    challenge.challengeId = 5;
    challenge.isInfinite = true;

    Send(GameEventType::MissionStart);
    Send(GameEventType::MissionStart);

    EXPECT_EQ(driver.lines, (Lines{"MissionStart", "MissionStart"}));
    // An infinite event is armed again after firing and does not stay complete, so it has no
    // single moment of completion to announce.
    EXPECT_FALSE(challenge.IsComplete());
}

TEST_F(QuestEventManagerTest, AnInfiniteEventMovesToTheEndOfTheCompletedListEachTimeItFires) {
    QuestEvent& repeating = AddEvent(*manager, "repeating");
    repeating.isInfinite = true;
    repeating.AddCondition(Condition(QuestCondition::Type::MissionStart));
    QuestEvent& once = AddEvent(*manager, "once");
    once.AddCondition(Condition(QuestCondition::Type::WonMission));

    Send(GameEventType::MissionStart);
    level->SendGameEvent(std::make_shared<GameEvents::GameEventWithValue>(GameEventType::MissionWon, 0));
    Send(GameEventType::MissionStart);

    // The list goes from {0} to {0, 1} and then to {1, 0}: firing again removes the old entry of
    // index 0 and appends a new one, so the order tells which event fired last.
    EXPECT_EQ(manager->GetCompletedEventIndexes(), (std::vector<std::int32_t>{1, 0}));
}

TEST_F(QuestEventManagerTest, AnInfiniteEventThatDeactivatesItselfIsResetButNotRearmed) {
    QuestEvent& e = AddEvent(*manager, "self");
    e.isInfinite = true;
    e.AddCondition(Condition(QuestCondition::Type::MissionStart));
    e.AddEffect(Effect(QuestEffect::Type::DeactivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 0}}));

    Send(GameEventType::MissionStart);

    EXPECT_FALSE(e.IsActive());
    EXPECT_FALSE(e.IsComplete());
    // The reset also clears the conditions. Without that, the event would fire at once when
    // activated again, with no new MissionStart.
    EXPECT_FALSE(e.GetConditions()[0]->IsComplete());
}

TEST_F(QuestEventManagerTest, WinMissionIsEvaluatedTwiceByTheManagerAndOnceByTheDriver) {
    QuestEvent& counter = AddEvent(*manager, "counter");
    counter.isInfinite = true;
    counter.AddCondition(Condition(QuestCondition::Type::WonMission));
    // The counter sends one message for each MissionWon it is shown, which makes the manager's
    // evaluations visible in the driver's lines.
    counter.AddEffect(Effect(QuestEffect::Type::GameMessage, {{QuestEffect::KEY_STR_TEXT, "won"}}));
    QuestEvent& win = AddEvent(*manager, "win");
    win.AddCondition(Condition(QuestCondition::Type::MissionStart));
    win.AddEffect(Effect(QuestEffect::Type::WinMission, {{QuestEffect::KEY_VALUE, 0}}));

    Send(GameEventType::MissionStart);

    EXPECT_TRUE(manager->IsWonMission());
    // Two messages for one WinMission: the counter was evaluated twice. Both precede "MissionWon
    // 0", since the manager is through with the win before the driver hears of it, and the outer
    // MissionStart comes last. The 0 is the effect's KEY_VALUE.
    EXPECT_EQ(driver.lines, (Lines{"GameMessage", "GameMessage", "MissionWon 0", "MissionStart"}));
}

TEST_F(QuestEventManagerTest, AddingToAParameterShowsTheEventsTheNewValueAndTheDriverOnlyTheChange) {
    manager->AddGlobalParameter("score", 4);
    QuestEvent& add = AddEvent(*manager, "add");
    add.AddCondition(Condition(QuestCondition::Type::MissionStart));
    add.AddEffect(Effect(QuestEffect::Type::AddToGlobalParameter,
                         {{QuestEffect::KEY_GLOBAL_PARAMETER_INDEX, 0}, {QuestEffect::KEY_VALUE, 3}}));
    QuestEvent& check = AddEvent(*manager, "check");
    check.AddCondition(Condition(QuestCondition::Type::GlobalParameterCheck,
                                 {{QuestCondition::KEY_CHECK_TYPE, 1}, {QuestCondition::KEY_VALUE, 7}}));
    BrasskeepTest::CaptureLog log;

    Send(GameEventType::MissionStart);

    // 4 + 3 = 7 is already stored when the check event is evaluated, so its condition compares
    // with the sum and not with the added 3.
    EXPECT_EQ(manager->GetGlobalParameterValueByIndex(0), 7);
    EXPECT_TRUE(check.IsComplete());
    // The change travels as one level event, raised while MissionStart is still being handled and
    // therefore recorded before it.
    EXPECT_EQ(driver.lines, (Lines{"ChangeQuestGlobalParam", "MissionStart"}));
    EXPECT_TRUE(log.Contains("Param: score value 7"));
}

// A stored value at a limit wraps around, as every sum of the rules does.
TEST_F(QuestEventManagerTest, AParameterChangedBeyondItsLimitWraps) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t stored;
        std::int32_t change;
        std::int32_t wrapped;
    };
    // The last case adds the limit to itself: 2147483647 + 2147483647 is 4294967294, and less 2^32
    // that is -2.
    for (const Case& c : {Case{kMax, 1, kMin}, Case{kMin, -1, kMax}, Case{kMax, kMax, -2}}) {
        // Both numbers go into the name, so each round adds a parameter of its own and does not
        // touch an earlier one.
        manager->AddGlobalParameter("p" + std::to_string(c.stored) + std::to_string(c.change), c.stored);
        // New parameters are appended, so the one just added has the last index.
        const std::int32_t index = static_cast<std::int32_t>(manager->GetGlobalParameters().size()) - 1;
        QuestEvent& check = AddEvent(*manager, "check " + std::to_string(index));
        check.AddCondition(Condition(QuestCondition::Type::GlobalParameterCheck,
                                     {{QuestCondition::KEY_GLOBAL_PARAMETER_INDEX, index},
                                      {QuestCondition::KEY_CHECK_TYPE, 1},
                                      {QuestCondition::KEY_VALUE, c.wrapped}}));

        // Sent straight to the level without a quest effect. The event carries the change; the
        // manager works out the sum.
        level->SendGameEvent(std::make_shared<GameEvents::GameQuestGlobalParameterEvent>(
            GameEventType::ChangeQuestGlobalParam, index, c.change));

        EXPECT_EQ(manager->GetGlobalParameterValueByIndex(index), c.wrapped) << index;
        EXPECT_TRUE(check.IsComplete()) << index;  // the events were shown the wrapped value
    }
}

TEST_F(QuestEventManagerTest, AChangeOfAnUnknownParameterIsIgnored) {
    // Without conditions and infinite, this event would send its message on any evaluation. No
    // parameter was added, so index 0 is unknown, and the missing message shows that the change
    // was dropped before the events were evaluated.
    QuestEvent& check = AddEvent(*manager, "check");
    check.isInfinite = true;
    check.AddEffect(Effect(QuestEffect::Type::GameMessage, {{QuestEffect::KEY_STR_TEXT, "any"}}));

    level->SendGameEvent(std::make_shared<GameEvents::GameQuestGlobalParameterEvent>(
        GameEventType::ChangeQuestGlobalParam, 0, 3));

    EXPECT_EQ(driver.lines, (Lines{"ChangeQuestGlobalParam"}));
}

TEST_F(QuestEventManagerTest, ParameterNamesAreLookedUpWithoutCase) {
    manager->AddFragsCounter();
    // The second call finds the counter already there and adds no duplicate, so the name list
    // below has one entry.
    manager->AddFragsCounter();
    manager->SetGlobalParameterByName("FRAGS", 3);

    EXPECT_EQ(manager->GetGlobalParameterNames(), (std::vector<std::string>{"frags"}));
    EXPECT_EQ(manager->GetFragsCount(), 3);
    EXPECT_EQ(manager->GetGlobalParameterIndexByName("missing"), -1);
    // An unknown name reads as 0, the same as a parameter that holds 0. Only the index, -1, tells
    // the two apart.
    EXPECT_EQ(manager->GetGlobalParameterValueByName("missing"), 0);
}

TEST_F(QuestEventManagerTest, ActivatingOutsideTheListChangesNothing) {
    QuestEvent& e = AddEvent(*manager, "e", false);

    // With a single event only index 0 is valid; -1 and 1 are the nearest values on either side.
    manager->SetEventActive(-1, true);
    manager->SetEventActive(1, true);

    EXPECT_FALSE(e.IsActive());
}

TEST_F(QuestEventManagerTest, ListenersHearEachChangeOnceEach) {
    AddEvent(*manager, "e");
    Notified first;
    Notified second;
    manager->Subscribe(&first);
    // Subscribing the same listener again has no effect, otherwise its count would be doubled.
    manager->Subscribe(&first);
    manager->Subscribe(&second);

    Send(GameEventType::MissionStart);
    manager->Unsubscribe(&second);
    manager->NotifyListeners();

    // The event fires once and tells both listeners, and the direct call then reaches only the one
    // still subscribed: 2 and 1.
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(second.count, 1);
}

TEST_F(QuestEventManagerTest, OfFindsTheInstalledManagerAndNoOtherKind) {
    EXPECT_EQ(QuestEventManager::Of(level.get()), manager);
    EXPECT_EQ(QuestEventManager::Of(nullptr), nullptr);
    // The level takes over the new manager, so the fixture's manager pointer is not used from here
    // on. Of answers null for a manager of another kind, just as it does for a null level or an
    // empty slot.
    level->SetQuestEventManager(std::make_unique<BrasskeepTest::StubQuestManager>());
    EXPECT_EQ(QuestEventManager::Of(level.get()), nullptr);
    level->SetQuestEventManager(nullptr);
    EXPECT_EQ(QuestEventManager::Of(level.get()), nullptr);
}

TEST(QuestEventManagerWithoutLevel, IgnoresEvents) {
    QuestEventManager manager(nullptr, nullptr);
    auto e = std::make_unique<QuestEvent>("e", 0, nullptr);
    // Taken before the move, which leaves e empty; the object itself stays where it is, now owned
    // by the manager.
    QuestEvent& added = *e;
    manager.AddEvent(std::move(e));

    manager.OnGameEvent(std::make_shared<GameEvent>(GameEventType::MissionStart));

    EXPECT_FALSE(added.IsComplete());
}

// The driver's users as the quest scripting sees them: their accounts in the user map's order.
class FakeDriver final : public IQuestServerLogic {
  public:
    std::int32_t GetLevelSpecialParameter(LevelData::SpecialParameters) const override { return 0; }
    std::vector<const AccountData*> GetUserAccounts() const override { return users; }
    // The team is the position in users. A team outside the list gives null, and so does a
    // position that holds a null entry, so callers have to expect null in both cases.
    const AccountData* GetAccountByTeam(std::int32_t team) const override {
        return team >= 0 && static_cast<std::size_t>(team) < users.size()
                   ? users[static_cast<std::size_t>(team)]
                   : nullptr;
    }
    // Not owned: the accounts belong to the fixture or the test and have to outlive their use
    // here.
    std::vector<const AccountData*> users;
};

using BrasskeepTest::RewardLine;

// The current account of the request facade, for the client's reward helpers.
class ScopedCurrentAccount {
  public:
    // The installed source refers to the account, so the account must outlive this object. The
    // setter returns the source it replaces, which is kept for the destructor.
    explicit ScopedCurrentAccount(AccountData& account)
        : previous_(ProtocolSession::SetAccountSource([&account] { return &account; })) {}
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so the
    // shared source does not leak into the next test.
    ~ScopedCurrentAccount() { ProtocolSession::SetAccountSource(std::move(previous_)); }
    // A copy would put the earlier source back a second time, possibly over one that was installed
    // in between.
    ScopedCurrentAccount(const ScopedCurrentAccount&) = delete;
    ScopedCurrentAccount& operator=(const ScopedCurrentAccount&) = delete;

  private:
    ProtocolSession::AccountSource previous_;
};

// Reward 30 pays 100 credits and 50 parts; reward 31 card 9.
class QuestRewardsTest : public QuestEventManagerTest {
  protected:
    void SetUp() override {
        QuestEventManagerTest::SetUp();
        // The base has already installed a manager without a driver. This one replaces it, and the
        // manager pointer has to follow, because the tests and helpers go through it.
        manager = &QuestEventManager::InstallOn(*level, nullptr, &fakeDriver);
        BrasskeepTest::AddRecord<GameData::RewardsDB>(RewardLine(1, 30, GameData::RewardType::Credits, 100));
        BrasskeepTest::AddRecord<GameData::RewardsDB>(RewardLine(2, 30, GameData::RewardType::Parts, 50));
        BrasskeepTest::AddRecord<GameData::RewardsDB>(
            RewardLine(3, 31, GameData::RewardType::SpecificCard, 9));
        GameData::CardsDB::SetItems({BrasskeepTest::MakeCard(7), BrasskeepTest::MakeCard(9)});
        first.id = 5;
        second.id = 6;
    }

    // Adds an event without conditions, so it completes on the first event sent unless the test
    // adds one. Each reward id becomes a Reward effect of its own, in the given order. The
    // reference stays usable while further events are added.
    QuestEvent& Challenge(std::int32_t challengeId, std::initializer_list<const char*> rewardIds) {
        QuestEvent& e = AddEvent(*manager, "challenge " + std::to_string(challengeId));
        e.challengeId = challengeId;
        for (const char* rewardId : rewardIds) {
            e.AddEffect(Effect(QuestEffect::Type::Reward, {{QuestEffect::KEY_STR_REWARD_ID, rewardId}}));
        }
        return e;
    }

    // Writes each item as kind, value and weight, for example "Credits 100 w-1", so that lists can
    // be compared as text.
    static std::vector<std::string> Texts(const QuestEventManager::RewardItems& items) {
        std::vector<std::string> texts;
        for (const auto& item : items) {
            texts.push_back(std::string(GameData::EnumName(item.type)) + " " + std::to_string(item.value) +
                            " w" + std::to_string(item.probabilityWeight));
        }
        return texts;
    }

    BrasskeepTest::ScopedTables<GameData::RewardsDB> tables;
    FakeDriver fakeDriver;
    AccountData first;
    AccountData second;
};

TEST_F(QuestRewardsTest, ChallengeRewardsAreRolledOncePerAccountInTheUsersOrder) {
    Challenge(4, {"30", "31"});
    Challenge(8, {});
    AccountData sameIdAsFirst;
    sameIdAsFirst.id = first.id;
    // The users hold a gap and a second account with id 5. The gap is skipped and the repeated id
    // gets no further entry, which leaves two results: 5 and 6.
    fakeDriver.users = {&first, nullptr, &sameIdAsFirst, &second};
    BrasskeepTest::ScopedRandom none{};

    manager->PrecalculateAllChallengeRewards();

    const auto& rewards = manager->GetCalculatedRewards(CalculatedRewardsType::Challenges);
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards.begin()->first, 5);
    // The items follow the order of the effects and, within one reward, that of its table lines:
    // first the two of reward 30, then the card of reward 31.
    EXPECT_EQ(Texts(manager->GetPrecalculatedChallengeRewardsForUserAndChallenge(5, 4)),
              (Lines{"Credits 100 w-1", "Parts 50 w-1", "SpecificCard 9 w-1"}));
    // A challenge without Reward effects still has its (empty) entry.
    ASSERT_NE(rewards.find(6), nullptr);
    ASSERT_NE(rewards.find(6)->find(8), nullptr);
    EXPECT_TRUE(rewards.find(6)->find(8)->empty());
    // Team 3 is the second account, with entries for challenges 4 and 8. Team 1 is the gap in the
    // list and gives an empty result.
    EXPECT_EQ(manager->GetCalculatedRewarsdForTeam(3, CalculatedRewardsType::Challenges).size(), 2u);
    EXPECT_TRUE(manager->GetCalculatedRewarsdForTeam(1, CalculatedRewardsType::Challenges).empty());
    EXPECT_TRUE(manager->GetCalculatedRewarsdForTeam(0, CalculatedRewardsType::CardAction).empty());
    EXPECT_TRUE(manager->GetCalculatedRewards(CalculatedRewardsType::CardAction).empty());
}

TEST_F(QuestRewardsTest, TwoEventsOfOneChallengeFailTheRoll) {
    Challenge(4, {"30"});
    Challenge(4, {});
    // Rewards are keyed by challenge id, so the second event with id 4 collides within one
    // account's roll. Unlike a repeated account, this is an error and is not passed over.
    EXPECT_EQ(BrasskeepTest::ErrorOf([&] { manager->PrecalculateChallengeRewardsForUser(first); }),
              "An item with the same key has already been added.");
}

TEST_F(QuestRewardsTest, ALookUpOfAnUnknownAccountOrKeyIsEmptyAndStoresNothing) {
    // Account 5 is stored with no keys and account 9 not at all, which covers both ways a look-up
    // can miss.
    manager->SetCalculatedRewarsdForUser(5, {}, CalculatedRewardsType::Challenges);
    EXPECT_TRUE(manager->GetCalculatedRewardsForUserAndKey(5, 4, CalculatedRewardsType::Challenges).empty());
    EXPECT_TRUE(manager->GetCalculatedRewardsForUserAndKey(9, 4, CalculatedRewardsType::Challenges).empty());
    EXPECT_TRUE(manager->GetCalculatedRewards(CalculatedRewardsType::Challenges).find(5)->empty());
    // Still one account: asking for 9 did not create an entry for it.
    EXPECT_EQ(manager->GetCalculatedRewards(CalculatedRewardsType::Challenges).size(), 1u);
}

TEST_F(QuestRewardsTest, TheCashOfACompletedChallengeAddsUpByKind) {
    Challenge(4, {});
    Challenge(5, {});
    QuestEvent& open = Challenge(6, {});
    open.AddCondition(Condition(QuestCondition::Type::MissionStart));
    // Completes challenges 4 and 5, which have no conditions. Challenge 6 waits for MissionStart
    // and stays open.
    Send(GameEventType::NewTurn);
    // The cash is looked up for the current account, whose id 5 is the one the rewards are stored
    // under below.
    ScopedCurrentAccount current(first);
    QuestEventManager::RewardsByKey rewards;
    rewards.Add(4, {RewardLine(1, 30, GameData::RewardType::Credits, 100),
                    RewardLine(2, 30, GameData::RewardType::Parts, 50)});
    rewards.Add(5, {RewardLine(3, 31, GameData::RewardType::SpecificCard, 9)});
    rewards.Add(6, {RewardLine(1, 30, GameData::RewardType::Credits, 100)});
    manager->SetCalculatedRewarsdForUser(5, rewards, CalculatedRewardsType::Challenges);
    const QuestEvent& paid = *manager->GetEvents()[0];
    const QuestEvent& cards = *manager->GetEvents()[1];

    EXPECT_FALSE(manager->GetCashRewardForQuestEvent(paid).has_value());  // no mission reward yet
    manager->SetReward(MissionCompletedEvent::Reward{});

    // One slot per kind: the 100 credits go to the first and the 50 parts to the second, and the
    // kinds that are not paid stay 0.
    EXPECT_EQ(manager->GetCashRewardForQuestEvent(paid), (std::vector<std::int32_t>{100, 50, 0, 0, 0}));
    // A challenge that pays only a card has no cash at all, so the result is absent and not a row
    // of zeros.
    EXPECT_FALSE(manager->GetCashRewardForQuestEvent(cards).has_value());
    EXPECT_FALSE(manager->GetCashRewardForQuestEvent(open).has_value());  // not complete
}

TEST_F(QuestRewardsTest, TheMissionCardsPutTheRandomChallengeCardsApart) {
    ScopedCurrentAccount current(first);
    QuestEventManager::RewardsByKey rewards;
    // Card 7 with weight -2; a line built without this last argument has -1.
    rewards.Add(4, {RewardLine(1, 30, GameData::RewardType::SpecificCard, 7, -2)});
    manager->SetCalculatedRewarsdForUser(5, rewards, CalculatedRewardsType::Challenges);
    // Starts with card 9 so that the calls below show whether the list is kept, extended or
    // replaced.
    QuestEventManager::Cards rewardCards{GameData::CardsDB::Get(9)};
    QuestEventManager::Cards randomCards;

    manager->GetRewardCards(rewardCards, randomCards);  // no mission reward: lists untouched
    EXPECT_EQ(rewardCards.size(), 1u);

    MissionCompletedEvent::Reward reward;
    reward.cards = std::vector<std::int32_t>{7, 7, 9};
    reward.completedChallenges = std::vector<std::int32_t>{4};
    manager->SetReward(reward);
    manager->GetRewardCards(rewardCards, randomCards);

    const auto ids = [](const QuestEventManager::Cards& cards) {
        std::vector<std::int32_t> list;
        for (const auto& card : cards) {
            list.push_back(card->id);
        }
        return list;
    };
    // The mission paid 7, 7 and 9. Challenge 4 accounts for one 7, which moves to the random list;
    // the other 7 and the 9 remain. The 9 put in at the start is gone, as the filled list replaces
    // the old content.
    EXPECT_EQ(ids(randomCards), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(ids(rewardCards), (std::vector<std::int32_t>{7, 9}));
}

TEST_F(QuestRewardsTest, TheClientTakesItsChallengeRewardsFromTheReadyEvent) {
    ScopedCurrentAccount current(second);
    QuestEventManager::RewardsByKey received;
    received.Add(4, {RewardLine(1, 30, GameData::RewardType::Credits, 100)});
    // The source is static and the lambda refers to a local, so it is put back right after the one
    // call that needs it.
    const auto previous =
        QuestEventManager::SetClientChallengeRewardsSource([&received] { return received; });
    // Stores an empty set for account 6 first, which the call below has to replace.
    manager->SetCalculatedRewarsdForUser(6, {}, CalculatedRewardsType::Challenges);

    // No challenge event exists in this test, so nothing could be rolled; the line found
    // afterwards can only come from the source.
    manager->PrecalculateChallengeRewards();
    QuestEventManager::SetClientChallengeRewardsSource(previous);

    EXPECT_EQ(Texts(manager->GetPrecalculatedChallengeRewardsForUserAndChallenge(6, 4)),
              (Lines{"Credits 100 w-1"}));
}

TEST_F(QuestRewardsTest, AnEventsRewardLinesAreTheTablesUnresolvedLines) {
    const QuestEvent& none = Challenge(4, {});
    const QuestEvent& some = Challenge(5, {"30", "31", "31"});
    EXPECT_FALSE(none.GetRewards().has_value());
    ASSERT_TRUE(some.GetRewards().has_value());
    // Reward 30 brings two lines and reward 31 one each time it is named: 2 + 1 + 1 = 4. A
    // repeated id is not merged, so the card counts twice as well.
    EXPECT_EQ(some.GetRewards()->size(), 4u);
    EXPECT_TRUE(some.HasRewardCards());
    EXPECT_EQ(some.GetRewardCardsNum(), 2);
    EXPECT_FALSE(none.HasRewardCards());
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
