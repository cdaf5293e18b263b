// The battle driver: users and teams, initialisation with its ready events, the start of a
// battle, the delivery of server events and the queries other rules ask of it.

#include "server/server_game_logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/account_storage.h"
#include "account/account_utils.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/users/local_user.h"
#include "rules/cards/use_card_processor.h"
#include "server/saved_game.h"
#include "tests/protocol/protocol_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/packaged_table.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scripted_random.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::RecordingUser;
using BrasskeepTest::TestBattle;
using Lines = std::vector<std::string>;
using RewardsType = CalculatedRewardsType;

// The data id 7 has to be the one SetUp puts in the units table. With a single unit in the level,
// a unit count of 1 also shows that nothing was loaded twice.
constexpr const char* kOneUnit = R"({"cells": ["..."], "units": [{"cell": [0, 0], "team": 0, "unit": 7}]})";

// A quest script that writes its calls down and has one reward line for team 0.
class FakeQuestScript final : public IBattleQuestScript {
  public:
    // The list is held by reference, so it has to outlive the battle that owns the script; tests
    // declare it first.
    explicit FakeQuestScript(Lines& calls) : calls_(calls) {}
    std::int32_t GetCreepsLevelDelta() const override { return 0; }
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>&) override {}
    void Load(BinaryReader& reader) override {
        // Consumes one byte and writes its value down, so a stream holding 42 leaves "Load 42" and
        // shows that the script got the stream at its start.
        calls_.push_back("Load " + std::to_string(reader.ReadByte()));
    }
    std::vector<GameData::RewardItemData> CalculateRewardForUser(const AccountData*, std::int32_t,
                                                                 CalculatedRewardsType) override {
        return {};
    }
    void OnRewardCollected(std::int32_t, std::int32_t, const std::vector<GameData::RewardItemData>&,
                           CalculatedRewardsType) override {}
    void SaveState(BinaryWriter&) const override {}
    std::function<void()> ReadState(BinaryReader&) override {
        // Returns a function that does nothing and not an empty std::function, which would throw
        // when called.
        return [] {};
    }
    void PrecalculateAllChallengeRewards() override { calls_.push_back("PrecalculateAllChallengeRewards"); }
    // The one entry is there whether or not Load ran. Counts of 1 for Challenges and 0 for
    // CardAction therefore show that the driver asked the script for each type, not that quest
    // data was read.
    RewardsByKey GetCalculatedRewardsForTeam(std::int32_t team, CalculatedRewardsType type) const override {
        RewardsByKey rewards;
        if (team == 0 && type == CalculatedRewardsType::Challenges) {
            rewards.Add(11, {GameData::RewardItemData{}});
        }
        return rewards;
    }

  private:
    Lines& calls_;
};

// Installs the fake script's factory for its lifetime.
class ScopedQuestScripts {
  public:
    // The factory belongs to the class and not to one driver, so it affects battles created while
    // this object lives. It captures calls by reference, so the list must be declared before this
    // object.
    explicit ScopedQuestScripts(Lines& calls) {
        // The setter returns the factory it replaces; the destructor puts that one back, so later
        // tests do not get the fake script.
        previous_ = ServerGameLogic::SetQuestScriptFactory(
            [&calls](const AccountData&, LevelData&, ServerGameLogic&) {
                return std::make_unique<FakeQuestScript>(calls);
            });
    }
    ~ScopedQuestScripts() { ServerGameLogic::SetQuestScriptFactory(std::move(previous_)); }
    // A copy would restore the previous factory a second time, possibly in the middle of another
    // test.
    ScopedQuestScripts(const ScopedQuestScripts&) = delete;
    ScopedQuestScripts& operator=(const ScopedQuestScripts&) = delete;

  private:
    ServerGameLogic::QuestScriptFactory previous_;
};

// Unit data 7 is the one record that the hand-written levels need. Tests that use TestBattle
// script a random number before Init, which draws the battle's number.
class ServerGameLogicTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({MakeUnitData(7)});
        account.level = 1;
    }

    AccountData account;
};

// The two cases mirror each other: the human side moves from team 0 to team 1, and the ready event
// moves with it while the computer's side hears nothing. The scripted 417 comes back in the text,
// so the number sent to the player is the one the battle drew.
TEST_F(ServerGameLogicTest, OnlyTheHumanTeamReceivesTheReadyEvent) {
    struct Case {
        std::vector<bool> humanity;
        Lines first;
        Lines second;
    };
    for (const Case& c :
         {Case{{true, false},
               {"GameReady mission 7, team 0, teams [0 human 1 computer], random 417, opponent none, "
                "challenge rewards 0, card-action rewards 0"},
               {}},
          Case{{false, true},
               {},
               {"GameReady mission 7, team 1, teams [0 computer 1 human], random 417, opponent none, "
                "challenge rewards 0, card-action rewards 0"}}}) {
        BrasskeepTest::ScopedRandom random{417};
        TestBattle battle(account, c.humanity);
        battle.Init(kOneUnit);
        EXPECT_EQ(battle.users[0]->Lines(), c.first);
        EXPECT_EQ(battle.users[1]->Lines(), c.second);
    }
}

// The level lists its teams as 1, 0, 5, -1 and the start must bring them to 0, 1, 5, -1. A plain
// ascending sort would put -1 first, so the neutral units need a rule of their own.
TEST_F(ServerGameLogicTest, StartOrdersTheUnitsByTeamWithTheNeutralOnesLast) {
    BrasskeepTest::ScopedRandom random{999};
    TestBattle battle(account, {true, false});
    // Unit ids follow the order in this list and survive the sorting: the unit of team 0 is second
    // here and stays unit 2 in the turn report below.
    battle.Init(R"({"cells": ["...."], "units": [
        {"cell": [0, 0], "team": 1, "unit": 7},
        {"cell": [1, 0], "team": 0, "unit": 7},
        {"cell": [2, 0], "team": 5, "unit": 7},
        {"cell": [3, 0], "team": -1, "unit": 7}]})");
    // Init must draw exactly once. The upper bound of Next is exclusive, so 999 is the highest
    // number a battle can have.
    ASSERT_EQ(random.Requests().size(), 1u);
    EXPECT_EQ(random.Requests()[0].ToString(), "Next(1, 1000)");  // 1 to 999
    EXPECT_EQ(battle.driver.randomNumber, 999);
    EXPECT_EQ(battle.driver.GetLevelSpecialParameter(LevelData::SpecialParameters::Random), 999);

    battle.driver.Start();
    std::vector<std::int32_t> teams;
    for (const ServerUnit* unit : battle.Level().GetUnits()) {
        teams.push_back(unit->team);
    }
    EXPECT_EQ(teams, (std::vector<std::int32_t>{0, 1, 5, -1}));
    ASSERT_NE(battle.Level().GetUnitsOfTeam(-1), nullptr);
    EXPECT_EQ(battle.Level().GetUnitsOfTeam(-1)->size(), 1u);
    // A team without a user never has the turn, though its unit could act.
    EXPECT_EQ(battle.users[0]->Lines().back(), "UnitTurn unit 2, team 0, nextPhase false");
    EXPECT_EQ(battle.driver.GetCurrentTeam(), 0);

    // Started once only.
    battle.driver.Start();
    // The two events are the ready event and the first turn. A second Start must add neither
    // another turn nor more units.
    EXPECT_EQ(battle.users[0]->events.size(), 2u);
    EXPECT_EQ(battle.Level().GetUnits().size(), 4u);
}

// The Add calls merely queue reports: unit 2 is reported as killed, yet it takes the next turn
// because the level was not touched. Ending the turn sends the reports nested in the UnitTurn
// event, in the order in which they were added.
TEST_F(ServerGameLogicTest, PendingServerEventsGoOutWithTheNextTurnReportOnly) {
    BrasskeepTest::ScopedRandom random{417};
    TestBattle battle(account, {true, false});
    battle.Init(R"({"cells": ["..."], "units": [
        {"cell": [0, 0], "team": 0, "unit": 7}, {"cell": [1, 0], "team": 0, "unit": 7}]})");
    battle.driver.Start();
    battle.driver.AddKillUnitsEvent(2, false);
    SpawnedUnitReport spawned;
    spawned.unitId = 9;
    spawned.unitDataId = 7;
    spawned.team = 1;
    battle.driver.AddSpawnedUnitEvent(spawned);
    battle.driver.AddRemoveStatusEvent(1, 3);
    CardUsedReport used;
    used.unitId = 1;
    used.cardId = 5600;
    used.targetI = 1;
    used.targetJ = 0;
    // The report sets neither an action nor an index, so the line expected below shows the
    // defaults, action 4 and index -1.
    battle.driver.AddCardUsedEvent(std::move(used));
    EndTurnRequest request;
    const std::unique_ptr<AbstractResponse> response = request.Execute(battle.driver);
    const Lines received = battle.users[0]->Lines();
    // The ready event and the first turn come earlier in the list. The last five lines are the new
    // turn and its four nested reports.
    EXPECT_EQ(Lines(received.end() - 5, received.end()),
              (Lines{"UnitTurn unit 2, team -1, nextPhase false", "  KillUnits [2], forGameEvent false",
                     "  SpawnedUnit unit 9, data 7, team 1", "  RemoveStatus unit 1, status 3",
                     "  CardUsed unit 1, card 5600 at (1, 0), action 4, index -1"}));
    EXPECT_FALSE(response->triggeredEvents);  // handed out already
}

// The event for team 0 describes the account of the other user. An opponent who is absent and one
// who is present without an account are told apart by separate errors.
TEST_F(ServerGameLogicTest, TheReadyEventOfARatedMatchDescribesTheOpponent) {
    // With no number scripted, this also shows that the event can be built after EndRegistration
    // alone, before Init has drawn the battle's number.
    const BrasskeepTest::ScopedRandom random;  // nothing is drawn
    AccountData opponent = BrasskeepTest::MakeTestAccount();
    ServerGameLogic driver(BrasskeepTest::MakeMission(7), true);
    driver.RegisterUser(std::make_unique<RecordingUser>(&account), true);
    driver.RegisterUser(std::make_unique<RecordingUser>(&opponent), true);
    driver.EndRegistration();
    const std::shared_ptr<GameReadyEvent> ready = driver.CreateGameReadyEvent(0);
    // The opponent's data is optional, so its presence is checked before it is dereferenced.
    ASSERT_TRUE(ready->opponentData);
    const GameReadyEvent::OpponentData& data = *ready->opponentData;
    EXPECT_EQ(data.name, "Tester Ünal");
    EXPECT_EQ(data.pvpRating, 1240);
    EXPECT_EQ(data.selectedArmor, AccountData::ArmorType::Scout);
    EXPECT_EQ(data.upgrades, (std::vector<std::int32_t>{31, 44}));
    EXPECT_EQ(data.deck, (std::vector<std::int32_t>{101}));  // the scout's deck
    EXPECT_EQ(data.legendaryPlace, 17);
    EXPECT_EQ(data.registrationDate, opponent.registrationDate);

    ServerGameLogic alone(BrasskeepTest::MakeMission(7), true);
    alone.RegisterUser(std::make_unique<RecordingUser>(&account), true);
    alone.EndRegistration();
    EXPECT_EQ(ErrorOf([&] { alone.CreateGameReadyEvent(0); }), "CreateGameReadyEvent: No opponent found!");
    // The second user exists here but has a null account, so the search for an opponent succeeds
    // and the account is what fails.
    ServerGameLogic againstNobody(BrasskeepTest::MakeMission(7), true);
    againstNobody.RegisterUser(std::make_unique<RecordingUser>(&account), true);
    againstNobody.RegisterUser(std::make_unique<RecordingUser>(nullptr), true);
    againstNobody.EndRegistration();
    EXPECT_EQ(ErrorOf([&] { againstNobody.CreateGameReadyEvent(0); }),
              "CreateGameReadyEvent: Opponent peer has no account!");
}

// The script is created in all three cases, as the one challenge reward shows. It is loaded only
// when the quest stream has bytes: an empty stream is treated like no stream at all. The
// calculation of the rewards must follow Load and is skipped along with it.
TEST_F(ServerGameLogicTest, TheQuestScriptIsLoadedFromAStreamThatHasEventsAndNoSavedGame) {
    const std::vector<std::uint8_t> level = BrasskeepTest::LevelBytes(kOneUnit);
    const std::vector<std::uint8_t> quests = {42};
    const std::vector<std::uint8_t> none;
    struct Case {
        const std::vector<std::uint8_t>* quests;
        Lines calls;
        const char* rewards;
    };
    Lines calls;
    const ScopedQuestScripts scripts(calls);
    for (const Case& c :
         {Case{&quests, {"Load 42", "PrecalculateAllChallengeRewards"}, "challenge rewards 1"},
          Case{&none, {}, "challenge rewards 1"}, Case{nullptr, {}, "challenge rewards 1"}}) {
        // The installed factory refers to this very list, so it is emptied between cases and not
        // replaced.
        calls.clear();
        BrasskeepTest::ScopedRandom random{417};
        TestBattle battle(account, {true, false});
        BinaryReader levelReader(level);
        // A BinaryReader is built only when the case has a quest stream; otherwise Init gets a
        // null pointer.
        std::optional<BinaryReader> questReader;
        if (c.quests != nullptr) {
            questReader.emplace(*c.quests);
        }
        battle.driver.Init(levelReader, questReader ? &*questReader : nullptr, nullptr);
        EXPECT_EQ(calls, c.calls);
        ASSERT_EQ(battle.users[0]->events.size(), 1u);  // the ready event, also without a script
        EXPECT_NE(battle.users[0]->Lines()[0].find(c.rewards), std::string::npos)
            << battle.users[0]->Lines()[0];
        ASSERT_TRUE(battle.driver.GetCalculatedRewards(RewardsType::Challenges));
        EXPECT_EQ(battle.driver.GetCalculatedRewards(RewardsType::Challenges)->size(), 1u);
        // The value must be present but empty, which differs from the battle without a script,
        // where nothing is returned for a type.
        EXPECT_TRUE(battle.driver.GetCalculatedRewards(RewardsType::CardAction)->empty());
    }
}

// No factory is installed here, so the driver has nothing to hand the quest stream to. Init logs
// that and carries on: the ready event still goes out, and the calculated rewards are absent
// rather than empty.
TEST_F(ServerGameLogicTest, WithoutAQuestScriptTheEventsAreLeftUnreadAndSaid) {
    BrasskeepTest::ScopedRandom random{417};
    const std::vector<std::uint8_t> level = BrasskeepTest::LevelBytes(kOneUnit);
    const std::vector<std::uint8_t> quests = {42};
    TestBattle battle(account, {true, false});
    BinaryReader levelReader(level);
    BinaryReader questReader(quests);
    BrasskeepTest::CaptureLog log;
    battle.driver.Init(levelReader, &questReader, nullptr);
    EXPECT_TRUE(
        log.Contains("ServerGameLogic: no quest script for mission 7; its quest events are not loaded"));
    EXPECT_EQ(battle.users[0]->events.size(), 1u);
    EXPECT_FALSE(battle.driver.GetCalculatedRewards(RewardsType::Challenges));
}

// All three readers are passed, and the saved game decides. The quest stream is neither loaded nor
// followed by a reward calculation, and the player gets no ready event because the battle is being
// resumed.
TEST_F(ServerGameLogicTest, ASavedGameWinsOverTheQuestEventsAndSendsNoReadyEvent) {
    BrasskeepTest::ScopedRandom random{417, 417};
    Lines calls;
    const ScopedQuestScripts scripts(calls);
    const std::vector<std::uint8_t> level = BrasskeepTest::LevelBytes(kOneUnit);
    const std::vector<std::uint8_t> quests = {42};
    TestBattle original(account, {true, false});
    original.Init(kOneUnit);
    // The original battle has to be initialised first, because the save is made from the state of
    // its driver.
    const std::vector<std::uint8_t> saved = SavedGame::CreateSaveGame(original.driver);
    // Drops whatever setting up the original battle wrote, so that the check below concerns the
    // resumed battle alone.
    calls.clear();
    TestBattle battle(account, {true, false});
    BinaryReader levelReader(level);
    BinaryReader questReader(quests);
    BinaryReader savedReader(saved);
    battle.driver.Init(levelReader, &questReader, &savedReader);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(battle.users[0]->events.empty());
    EXPECT_EQ(battle.Level().GetUnits().size(), 1u);  // the saved game's, not the level file's
}

// Teams are numbered in the order of registration: 0 is the human with an account, 1 the computer
// user without one. Queries about a team that does not exist answer false or null, so such a team
// is neither human nor AI; sending it an event is an error instead.
TEST_F(ServerGameLogicTest, QueriesAboutTeamsAndParameters) {
    AccountData withRatings = BrasskeepTest::MakeTestAccount();
    AccountUtils::SetAccountRating(withRatings,
                                   static_cast<std::int32_t>(AccountData::PlayerRating::SkullsMultiplier), 3);
    ServerGameLogic driver(BrasskeepTest::MakeMission(7), false);
    // Before a user is registered there is no account to take a rating from, so the answer is 0;
    // after the registration the same query gives the 3 set above.
    EXPECT_EQ(driver.GetLevelSpecialParameter(LevelData::SpecialParameters::SkullsMultiplier), 0);
    driver.RegisterUser(std::make_unique<RecordingUser>(&withRatings), true);
    // The second constructor argument marks the user as a computer user, which isAi reports; the
    // flag given to RegisterUser is what enters the humanity map.
    driver.RegisterUser(std::make_unique<RecordingUser>(nullptr, true), false);
    driver.EndRegistration();

    EXPECT_EQ(driver.getOpponentTeam(0), 1);
    EXPECT_EQ(driver.getOpponentTeam(1), 0);
    EXPECT_FALSE(driver.hasTeam(-1));
    EXPECT_TRUE(driver.hasTeam(1));
    EXPECT_FALSE(driver.hasTeam(2));
    EXPECT_FALSE(driver.isAi(0));
    EXPECT_TRUE(driver.isAi(1));
    EXPECT_FALSE(driver.isAi(2));
    EXPECT_TRUE(driver.IsHuman(0));
    EXPECT_FALSE(driver.IsHuman(1));
    EXPECT_FALSE(driver.IsHuman(5));
    EXPECT_EQ(driver.GetAccountByTeam(0), &withRatings);
    EXPECT_EQ(driver.GetAccountByTeam(1), nullptr);
    EXPECT_EQ(driver.GetAccountByTeam(3), nullptr);
    EXPECT_EQ(driver.GetLevelSpecialParameter(LevelData::SpecialParameters::SkullsMultiplier), 3);
    EXPECT_EQ(driver.GetLevelSpecialParameter(LevelData::SpecialParameters::Difficulty), 0);
    EXPECT_EQ(driver.GetLevelSpecialParameter(LevelData::SpecialParameters::EnemiesCount), 0);
    // The level holds the driver's own humanity map, not a copy.
    EXPECT_EQ(driver.GetTeamsHumanity(), driver.GetLevel()->GetTeamsHumanity());
    EXPECT_EQ(*driver.GetTeamsHumanity(), (TeamsHumanity{{0, true}, {1, false}}));
    EXPECT_EQ(ErrorOf([&] { driver.SendEvent(2, std::make_shared<TurnTimeEndedEvent>()); }),
              "SendEvent: no user for team 2");
}

// The steps are: a mission for the constructor, users, EndRegistration, which creates the level,
// then Init and Start. Each violation throws its own message.
TEST_F(ServerGameLogicTest, SetUpOutOfOrderFailsClearly) {
    EXPECT_EQ(ErrorOf([] { ServerGameLogic(nullptr, false); }), "ServerGameLogic: a battle needs a mission");
    ServerGameLogic computers(BrasskeepTest::MakeMission(7), false);
    computers.RegisterUser(std::make_unique<RecordingUser>(&account, true), false);
    EXPECT_EQ(ErrorOf([&] { computers.EndRegistration(); }),
              "EndRegistration: no user that is not a computer user");
    ServerGameLogic noAccount(BrasskeepTest::MakeMission(7), false);
    noAccount.RegisterUser(std::make_unique<RecordingUser>(nullptr), true);
    EXPECT_EQ(ErrorOf([&] { noAccount.EndRegistration(); }),
              "EndRegistration: the first player has no account");
    const std::vector<std::uint8_t> bytes = BrasskeepTest::LevelBytes(kOneUnit);
    BinaryReader reader(bytes);
    // EndRegistration failed on this driver, so it has no level, and both Init and Start must say
    // so and not dereference null.
    EXPECT_EQ(ErrorOf([&] { noAccount.Init(reader, nullptr, nullptr); }),
              "Init: the battle has no level (registration not ended)");
    EXPECT_EQ(ErrorOf([&] { noAccount.Start(); }), "Start: the battle has no level (registration not ended)");
    ServerGameLogic twice(BrasskeepTest::MakeMission(7), false);
    twice.RegisterUser(std::make_unique<RecordingUser>(&account), true);
    twice.EndRegistration();
    const LevelData* level = twice.GetLevel();
    EXPECT_EQ(ErrorOf([&] { twice.EndRegistration(); }), "EndRegistration: registration has already ended");
    // The rejected second call must leave the level in place; replacing it would invalidate
    // pointers that callers already hold.
    EXPECT_EQ(twice.GetLevel(), level);
}

// Pointers to the level, its units or the users that were obtained earlier are dead after
// AbortGame. The driver itself stays usable: its getters return null or empty, and the calls at
// the end must cope with having no level.
TEST_F(ServerGameLogicTest, AbortingDropsTheLevelAndTheUsers) {
    BrasskeepTest::ScopedRandom random{417};
    TestBattle battle(account, {true, false});
    battle.Init(kOneUnit);
    battle.driver.Start();
    ASSERT_NE(battle.driver.GetCurrentUnit(), nullptr);
    battle.driver.AbortGame();
    EXPECT_EQ(battle.driver.GetLevel(), nullptr);
    EXPECT_EQ(battle.driver.GetCurrentUnit(), nullptr);
    EXPECT_EQ(battle.driver.GetCurrentPlayer(), nullptr);
    EXPECT_TRUE(battle.driver.GetUsers().empty());
    battle.driver.PassTurn(0, false);  // nothing left to pass
    EXPECT_FALSE(battle.driver.ProcessDelayedEvents());
}

// The tutorial mission on its packaged level, played offline by the phone's own user: what the
// player receives up to the first unit's turn.
using TutorialBattleTest = BrasskeepTest::PackagedBattleTables;

// Runs the start of a mission from end to end with real tables and a packaged level. Two lists are
// compared exactly: the random draws with their ranges, and the lines the client hears. A change
// in the order of spawning or shuffling shows up in the first even if the second stays the same.
TEST_F(TutorialBattleTest, ThePlayerHearsTheReadyEventThenTheFirstTurnWithTheSpawns) {
    BrasskeepTest::ScopedDataDir data;
    const std::unique_ptr<AccountData> account = Utils::LoadAccount(true);  // the packaged fake account
    ASSERT_NE(account, nullptr);
    // The LocalUsers below take no account and no receiver, so the session and the battle driver
    // must be in place before they are registered.
    const BrasskeepTest::ScopedSession session(account.get());
    BrasskeepTest::RecordingEventReceiver client;
    const BrasskeepTest::ScopedBattleDriver scene(&client);

    const GameData::MissionsDB::Record mission = GameData::MissionsDB::GetShared(1);
    // The scene name is also the name of the level file loaded below.
    ASSERT_EQ(mission->sceneName, "foundry_gate");
    ServerGameLogic driver(mission, false);
    driver.RegisterUser(std::make_unique<LocalUser>(), true);
    driver.RegisterUser(std::make_unique<LocalUser>(), false);
    driver.EndRegistration();
    const std::unique_ptr<MemoryStream> level = Utils::LoadBinary("/Export/" + mission->sceneName);
    ASSERT_NE(level, nullptr);
    BinaryReader reader(level->Remaining());

    // The battle's number; spawner 1 draws its weight-5 group (its units 0 and 1, against unit 2's
    // weight 3), then cell 2 for unit 1 and cell 0 for unit 0; the player's one spawner; then the
    // hero's 20 cards are shuffled into its deck. The draws' ranges pin the order.
    BrasskeepTest::ScopedRandom random{417, 2, 2, 1, 0, 0, 0};
    // Pushes 0, 0, 1, 1 and so on up to 9, 9. Each value has to fit its draw: for card 5 the range
    // is Next(0, 6) and the number is 2.
    for (int card = 0; card < 20; ++card) {
        random.Push({card / 2});
    }
    driver.Init(reader, nullptr, nullptr);
    driver.Start();

    Lines draws;
    for (const BrasskeepTest::DrawRequest& request : random.Requests()) {
        draws.push_back(request.ToString());
    }
    // Next(0, 8) covers the two group weights, 5 and 3. The pairs after it shrink as cells and
    // units are taken: three cells and two units for the first spawn, then two cells and one unit
    // for the second. The last Next(0, 1) is the player's single spawner.
    Lines expectedDraws = {"Next(1, 1000)", "Next(0, 8)", "Next(0, 3)", "Next(0, 2)",
                           "Next(0, 2)",    "Next(0, 1)", "Next(0, 1)"};
    // The range grows by one with each card, from Next(0, 1) to Next(0, 20), so each card can go
    // to one more place than the card before it.
    for (int card = 1; card <= 20; ++card) {
        expectedDraws.push_back("Next(0, " + std::to_string(card) + ")");
    }
    EXPECT_EQ(draws, expectedDraws);

    Lines received;
    for (const std::shared_ptr<AbstractEvent>& e : client.events) {
        // Describe gives one line for the event and an indented one for each nested event, so the
        // spawns appear below the turn that carries them.
        const Lines lines = BrasskeepTest::Describe(*e);
        received.insert(received.end(), lines.begin(), lines.end());
    }
    // Both local users reach the same client, which hears only the human team's. Units 1 to 4
    // stand in the level file; the hero (7) and its mate (8) come after the computer's spawns,
    // and team 0's first unit has the first turn. The hero's deck is the account's (-1), the
    // mate's that of its level band.
    EXPECT_EQ(received,
              (Lines{
                  "GameReady mission 1, team 0, teams [0 human 1 computer], random 417, opponent none, "
                  "challenge rewards 0, card-action rewards 0",
                  "UnitTurn unit 7, team 0, nextPhase false",
                  "  Spawn unit 5, spawner 1, cell 2 (8, 10), unit index 1, level 1, deck 301",
                  "  Spawn unit 6, spawner 1, cell 0 (3, 10), unit index 0, level 1, deck 307",
                  "  Spawn unit 7, spawner 0, cell 0 (-1, -1), unit index 0, level 1, deck -1",
                  "  Spawn unit 8, spawner 0, cell 1 (-1, -1), unit index 3, level 1, deck 22",
              }));
}

}  // namespace
}  // namespace BrasskeepServer
