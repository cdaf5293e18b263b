// The saved game: a battle saved between operations resumes where it stopped, in the team whose
// turn it was; the file is replaced whole or not at all; a damaged saved game is refused whole.

#include "server/saved_game.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_storage.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/io/binary_reader.h"
#include "protocol/requests/battle_requests.h"
#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/error_of.h"
#include "tests/support/packaged_table.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using BrasskeepTest::TestBattle;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using QuestEvents::QuestEventManager;

constexpr int kSoldier = 7;
constexpr const char* kScene = "Harbour";

// Team 0: units 1 and 2; team 1: units 3 and 4.
constexpr const char* kLevel = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [1, 0], "team": 0, "unit": 7},
    {"cell": [4, 0], "team": 1, "unit": 7},
    {"cell": [5, 0], "team": 1, "unit": 7}]})";

// The header sits before isStarted and the reward count: 16 bytes in the current version.
constexpr std::size_t kHeaderFromEnd = 16 + 1 + 4;

class SavedGameTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(kSoldier)});
        account.level = 1;
        // Draws repeat one fixed value, so the original and the resumed battle get equal results
        // however many values either has taken.
        random.ThenAlways(500);
    }

    // A started battle of a human team 0 and a computer team 1.
    std::unique_ptr<TestBattle> NewBattle() {
        auto battle = std::make_unique<TestBattle>(account, std::vector<bool>{true, false});
        battle->Init(kLevel);
        battle->driver.Start();
        return battle;
    }

    // A fresh battle of the same users resumed from `saved`.
    std::unique_ptr<TestBattle> Resume(const Bytes& saved, const std::vector<bool>& humanity = {true, false},
                                       const char* levelJson = kLevel) {
        // Start is not called, since the saved game itself tells whether the battle had started.
        // The level bytes and both readers are locals and are gone after the return, so Init has
        // to be done with them by then.
        auto battle = std::make_unique<TestBattle>(account, humanity);
        const Bytes level = BrasskeepTest::LevelBytes(levelJson);
        BinaryReader levelReader(level);
        BinaryReader savedReader(saved);
        battle->driver.Init(levelReader, nullptr, &savedReader);
        return battle;
    }

    // The human user's lines from `from` on.
    static Lines LinesSince(const TestBattle& battle, std::size_t from) {
        // A `from` past the end is clamped to the size and gives an empty list instead of an
        // invalid iterator.
        const Lines all = battle.users[0]->Lines();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
    }

    AccountData account;
    BrasskeepTest::ScopedRandom random;
};

TEST_F(SavedGameTest, AResumedBattleSavesTheSameBytesAndPlaysOnAsTheOriginal) {
    std::unique_ptr<TestBattle> original = NewBattle();
    // A team plays all its units before the other begins: unit 1, then unit 2, so two ended turns
    // lead to unit 3.
    original->EndTurn();
    original->EndTurn();  // team 1's turn: unit 3
    ASSERT_EQ(original->driver.GetCurrentTeam(), 1);
    const Bytes saved = SavedGame::CreateSaveGame(original->driver);

    std::unique_ptr<TestBattle> resumed = Resume(saved);
    EXPECT_EQ(SavedGame::CreateSaveGame(resumed->driver), saved);
    EXPECT_TRUE(resumed->users[0]->events.empty());  // no ready events
    resumed->driver.Start();                         // started already: nothing
    EXPECT_TRUE(resumed->users[0]->events.empty());
    EXPECT_EQ(resumed->driver.GetCurrentUnit(), &resumed->Unit(3));
    EXPECT_EQ(resumed->driver.GetCurrentTeam(), 1);
    EXPECT_EQ(resumed->driver.GetCurrentPlayer(), resumed->users[1]);

    // The original already has lines from before the save, the resumed battle has none, so one
    // list is cut at the mark and the other taken from 0.
    const std::size_t mark = original->users[0]->Lines().size();
    for (TestBattle* battle : {original.get(), resumed.get()}) {
        for (int k = 0; k < 5; ++k) {
            battle->EndTurn();
        }
    }
    const Lines played = LinesSince(*original, mark);
    EXPECT_EQ(LinesSince(*resumed, 0), played);
    // Team 1 finishes its turn before team 0 starts a new phase.
    EXPECT_EQ(played.front(), "UnitTurn unit 4, team -1, nextPhase false");
    EXPECT_EQ(played[1], "UnitTurn unit 1, team 0, nextPhase true");
    EXPECT_EQ(SavedGame::CreateSaveGame(resumed->driver), SavedGame::CreateSaveGame(original->driver));
}

TEST_F(SavedGameTest, ANeutralUnitIsSavedAndResumedWithItsTeam) {
    // The neutral unit stands second in the file and gets id 2, yet the level lists it last, so it
    // is looked up by id and not by position.
    constexpr const char* kNeutral = R"({"cells": ["......"], "units": [
        {"cell": [0, 0], "team": 0, "unit": 7},
        {"cell": [2, 0], "team": -1, "unit": 7},
        {"cell": [5, 0], "team": 1, "unit": 7}]})";
    TestBattle original(account, {true, false});
    original.Init(kNeutral);
    original.driver.Start();
    ASSERT_NE(original.Level().FindUnit(2), nullptr);
    EXPECT_EQ(original.Level().GetUnits().back(), original.Level().FindUnit(2));  // after the teams

    std::unique_ptr<TestBattle> resumed =
        Resume(SavedGame::CreateSaveGame(original.driver), {true, false}, kNeutral);
    ASSERT_NE(resumed->Level().FindUnit(2), nullptr);
    EXPECT_EQ(resumed->Level().FindUnit(2)->team, -1);
    EXPECT_EQ(resumed->Level().FindUnit(2)->GetCell(), resumed->Level().GetCell(2, 0));
}

TEST_F(SavedGameTest, ACurrentUnitTheLevelNoLongerListsIsSavedAsNoneAndTheResumeEntersTheFirstTeam) {
    std::unique_ptr<TestBattle> original = NewBattle();
    original->EndTurn();
    original->EndTurn();
    // Unit 3 is the one whose turn it is. Once the level no longer lists it, the saved game must
    // not name it, because a current unit id without a saved unit is refused on resume.
    original->Level().RemoveUnit(3);
    const Bytes saved = SavedGame::CreateSaveGame(original->driver);
    EXPECT_EQ(original->driver.GetCurrentUnit(), nullptr);

    std::unique_ptr<TestBattle> resumed = Resume(saved);
    EXPECT_EQ(resumed->driver.GetCurrentUnit(), nullptr);
    // With no current unit there is no current team either, shown as -1; the next EndTurn then
    // picks unit 1 of team 0, without a new phase.
    EXPECT_EQ(resumed->driver.GetCurrentTeam(), -1);
    resumed->EndTurn();
    EXPECT_EQ(resumed->users[0]->Lines().back(), "UnitTurn unit 1, team 0, nextPhase false");
}

TEST_F(SavedGameTest, ABattleSavedBeforeItStartedStartsAfterTheResume) {
    TestBattle original(account, {true, false});
    original.Init(kLevel);
    // Saved after Init but before Start, so the started flag is false in the stream and Start
    // still does its work after the resume.
    const Bytes saved = SavedGame::CreateSaveGame(original.driver);

    std::unique_ptr<TestBattle> resumed = Resume(saved);
    EXPECT_FALSE(resumed->driver.IsStarted());
    resumed->driver.Start();
    EXPECT_EQ(resumed->users[0]->Lines().back(), "UnitTurn unit 1, team 0, nextPhase false");
}

TEST_F(SavedGameTest, AReplicaReadsTheLevelAndTheHeaderAndLeavesTheDriversPart) {
    std::unique_ptr<TestBattle> original = NewBattle();
    original->EndTurn();
    original->EndTurn();
    // Set to true so that the header check below can tell a value that was read from a default
    // false.
    original->driver.canUnitTurn = true;
    const Bytes saved = SavedGame::CreateSaveGame(original->driver);

    // This replica is a bare level without a driver. LoadSavedGame fills its units and returns the
    // header, and stops before the part that belongs to the driver, so the caller's reader is left
    // in front of those 5 bytes.
    LevelData replica(account, nullptr, nullptr);
    const Bytes level = BrasskeepTest::LevelBytes(kLevel);
    BinaryReader levelReader(level);
    replica.Init(levelReader, true);
    BinaryReader reader(saved);
    const SavedGame::SavedGameData header = SavedGame::LoadSavedGame(reader, replica);
    EXPECT_EQ(header.currentUnitId, 3);
    EXPECT_TRUE(header.canUnitTurn);
    EXPECT_EQ(header.diedHeroId, 0);
    EXPECT_FALSE(header.isGameEnded);
    EXPECT_EQ(header.winnerTeam, -1);
    EXPECT_EQ(replica.GetUnits().size(), 4u);
    EXPECT_EQ(reader.Remaining(), 1u + 4u);  // isStarted and the reward count
}

TEST_F(SavedGameTest, AHeroSavedDeadAwaitingItsReviveResumesDeadAndOtherDeadUnitsWithOneHealth) {
    std::unique_ptr<TestBattle> original = NewBattle();
    original->Unit(1).playerUnitType = AccountTypes::PlayerUnits::Hero;
    original->Unit(1).Kill(nullptr);
    // The end of the game follows from the delayed events, so they are processed before the state
    // is saved.
    original->driver.ProcessDelayedEvents();
    ASSERT_TRUE(original->driver.IsGameEnded());
    ASSERT_NE(original->Level().FindUnit(1), nullptr);  // kept for its revive
    original->Unit(2).health = 0;                       // dead, but no died-hero state names it
    const std::int32_t heroHealth = original->Unit(1).health;
    ASSERT_LE(heroHealth, 0);
    const Bytes saved = SavedGame::CreateSaveGame(original->driver);

    std::unique_ptr<TestBattle> resumed = Resume(saved);
    EXPECT_EQ(resumed->Unit(1).health, heroHealth);
    // Unit 2 was saved with 0 health while the header names just unit 1 as the dead hero, so it is
    // brought back with 1.
    EXPECT_EQ(resumed->Unit(2).health, 1);
    EXPECT_TRUE(resumed->driver.IsGameEnded());

    LevelData replica(account, nullptr, nullptr);
    const Bytes level = BrasskeepTest::LevelBytes(kLevel);
    BinaryReader levelReader(level);
    replica.Init(levelReader, true);
    BinaryReader reader(saved);
    EXPECT_EQ(SavedGame::LoadSavedGame(reader, replica).diedHeroId, 1);
    EXPECT_EQ(replica.FindUnit(1)->health, heroHealth);
    EXPECT_EQ(replica.FindUnit(2)->health, 1);

    resumed->driver.ReviveHero();
    EXPECT_EQ(resumed->Unit(1).health, resumed->Unit(1).maxHealth);
    EXPECT_FALSE(resumed->driver.IsGameEnded());
}

TEST_F(SavedGameTest, AVersion3StreamHasNoCanUnitTurnAndReadsTheRestOneByteEarlier) {
    constexpr const char* kNoUnits = R"({"cells": ["..."], "units": []})";
    TestBattle original(account, {true, false});
    original.Init(kNoUnits);
    original.driver.Start();
    // True here, so that the false after the resume proves that the value was absent and not
    // copied.
    original.driver.canUnitTurn = true;
    Bytes old = SavedGame::CreateSaveGame(original.driver);
    // The first byte is the version. The header starts 21 bytes from the end and the current unit
    // id takes 4, so end - 21 + 4 is the canUnitTurn byte, and removing it gives the layout of
    // version 3.
    old[0] = 3;
    old.erase(old.end() - static_cast<std::ptrdiff_t>(kHeaderFromEnd) + 4);

    std::unique_ptr<TestBattle> resumed = Resume(old, {true, false}, kNoUnits);
    EXPECT_FALSE(resumed->driver.canUnitTurn);
    EXPECT_TRUE(resumed->driver.IsStarted());
    original.driver.canUnitTurn = false;
    EXPECT_EQ(SavedGame::CreateSaveGame(resumed->driver), SavedGame::CreateSaveGame(original.driver));
}

TEST_F(SavedGameTest, CollectedRewardsComeBackInTheirOrder) {
    std::unique_ptr<TestBattle> original = NewBattle();
    Bytes saved = SavedGame::CreateSaveGame(original->driver);
    // Takes off the reward count of 0 and writes a list instead: count 2, then ids 9 and 7, as
    // 4-byte little-endian numbers. 9 before 7 shows that the ids are not sorted on the way.
    saved.resize(saved.size() - 4);
    saved.insert(saved.end(), {2, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0});
    EXPECT_EQ(SavedGame::CreateSaveGame(Resume(saved)->driver), saved);
}

// Writes through the persistent file until `budget` bytes have gone, then fails: a crash in the
// middle of a write (part of it on disk) or, with the bytes all written, at the sync point.
class CuttingOutput final : public SavedGame::CommittingOutput {
  public:
    CuttingOutput(std::size_t budget, bool failAtCommit)
        : output_(SavedGame::OpenPersistentOutput(SavedGame::FileName(kScene))),
          budget_(budget),
          failAtCommit_(failAtCommit) {}

    void Write(std::span<const std::uint8_t> bytes) override {
        // With a budget of 3 and a write of 4 bytes, 3 go through and then it throws. A write that
        // uses up the budget exactly passes, and the next one that is not empty fails.
        const std::size_t taken = std::min(budget_, bytes.size());
        output_->Write(bytes.first(taken));
        budget_ -= taken;
        if (taken < bytes.size()) {
            throw std::runtime_error("cut in a write");
        }
    }
    void Commit() override {
        // Throws before the inner Commit, so the bytes have been written but were not made the
        // saved game.
        if (failAtCommit_) {
            throw std::runtime_error("cut at the sync");
        }
        output_->Commit();
    }

  private:
    std::unique_ptr<SavedGame::CommittingOutput> output_;
    std::size_t budget_;
    bool failAtCommit_;
};

TEST_F(SavedGameTest, ASaveCutAtAnyWriteOrSyncLeavesTheOldSavedGameWhole) {
    // Declared first, so that the directory is in place for the first save and outlives the
    // outputs opened in the test.
    BrasskeepTest::ScopedDataDir data;
    std::unique_ptr<TestBattle> battle = NewBattle();
    SavedGame::SaveToFile(battle->driver, kScene);
    const Bytes old = SavedGame::CreateSaveGame(battle->driver);
    // One turn further, so that the old and the new saved game differ; if they were equal, the
    // loop could not tell which of them is stored.
    battle->EndTurn();
    const Bytes fresh = SavedGame::CreateSaveGame(battle->driver);
    ASSERT_NE(old, fresh);

    // Every byte boundary of the writes, then the sync.
    for (std::size_t cut = 0; cut <= fresh.size(); ++cut) {
        const bool atSync = cut == fresh.size();
        CuttingOutput output(cut, atSync);
        EXPECT_ANY_THROW(SavedGame::WriteSavedGame(battle->driver, output)) << cut;
        // Read while the cut output still exists, so the old file has to be intact even before
        // that output is destroyed.
        const std::optional<Bytes> stored = SavedGame::ReadFile(kScene);
        ASSERT_TRUE(stored.has_value()) << cut;
        ASSERT_EQ(*stored, old) << cut;
        EXPECT_EQ(SavedGame::CreateSaveGame(Resume(*stored)->driver), old) << cut;
    }
    CuttingOutput whole(fresh.size(), false);
    SavedGame::WriteSavedGame(battle->driver, whole);
    EXPECT_EQ(SavedGame::ReadFile(kScene), fresh);
    EXPECT_EQ(SavedGame::CreateSaveGame(Resume(fresh)->driver), fresh);

    SavedGame::DeleteFile(kScene);
    EXPECT_EQ(SavedGame::ReadFile(kScene), std::nullopt);
}

TEST_F(SavedGameTest, ADamagedSavedGameFailsClearlyAndTheBattleTakesNothing) {
    std::unique_ptr<TestBattle> original = NewBattle();
    original->EndTurn();
    original->EndTurn();
    const Bytes saved = SavedGame::CreateSaveGame(original->driver);
    // Offsets into the header are used below: the current unit id at 0, the died hero id at 5, the
    // winner team at 11.
    const std::size_t header = saved.size() - kHeaderFromEnd;
    // Overwrites bytes in place and keeps the length, so one field is wrong while the rest of the
    // stream stays readable.
    const auto with = [&saved](std::size_t at, std::vector<std::uint8_t> bytes) {
        Bytes damaged = saved;
        std::ranges::copy(bytes, damaged.begin() + static_cast<std::ptrdiff_t>(at));
        return damaged;
    };
    struct Case {
        std::string name;
        Bytes bytes;
        std::vector<bool> humanity;
        std::string error;
    };
    Bytes longer = saved;
    longer.push_back(0);
    Bytes rewardTwice = saved;
    rewardTwice.resize(saved.size() - 4);
    rewardTwice.insert(rewardTwice.end(), {3, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0});
    const std::vector<bool> twoTeams{true, false};
    // The case of a team without user takes undamaged bytes: the current unit 3 is of team 1, and
    // a battle with one user has no such team. A reward count of 1 with no id after it runs into
    // the end of the stream.
    for (const Case& c : {
             Case{"truncated", Bytes(saved.begin(), saved.end() - 1), twoTeams,
                  "Unable to read beyond the end of the stream."},
             Case{"version 0", with(0, {0}), twoTeams, "Saved game: unknown version 0"},
             Case{"version 6", with(0, {6}), twoTeams, "Saved game: unknown version 6"},
             Case{"current unit", with(header, {99, 0, 0, 0}), twoTeams,
                  "Saved game: current unit 99 is no saved unit"},
             Case{"died hero", with(header + 5, {42, 0, 0, 0}), twoTeams,
                  "Saved game: died hero 42 is no saved unit"},
             Case{"winner", with(header + 11, {0xFE, 0xFF, 0xFF, 0xFF}), twoTeams,
                  "Saved game: winner team -2 is below -1"},
             Case{"reward count", with(saved.size() - 4, {1, 0, 0, 0}), twoTeams,
                  "Unable to read beyond the end of the stream."},
             Case{"trailing", longer, twoTeams, "Saved game: 1 bytes follow its end"},
             Case{"reward twice", rewardTwice, twoTeams, "Saved game: collected reward 9 is listed twice"},
             Case{"team without user",
                  saved,
                  {true},
                  "Saved game: current unit 3 is of team 1, which has no user"},
         }) {
        auto battle = std::make_unique<TestBattle>(account, c.humanity);
        const Bytes level = BrasskeepTest::LevelBytes(kLevel);
        BinaryReader levelReader(level);
        BinaryReader savedReader(c.bytes);
        EXPECT_EQ(ErrorOf([&] { battle->driver.Init(levelReader, nullptr, &savedReader); }), c.error)
            << c.name;
        // Even an error at the very end of the stream, such as a trailing byte, leaves no units
        // behind, so the whole stream has to be checked before the battle takes any of it.
        EXPECT_TRUE(battle->Level().GetUnits().empty()) << c.name;
        EXPECT_EQ(battle->driver.GetCurrentUnit(), nullptr) << c.name;
        EXPECT_FALSE(battle->driver.IsStarted()) << c.name;
    }
}

// The tutorial mission on its packaged level with its quest script: spawned units, decks and the
// quest state all travel through the saved game.
class PackagedSavedGameTest : public BrasskeepTest::PackagedBattleTables {
  protected:
    void SetUp() override {
        PackagedBattleTables::SetUp();
        BrasskeepTest::LoadPackagedTable(GameData::RewardsDB::Instance());
        account = Utils::LoadAccount(true);
        ASSERT_NE(account, nullptr);
        mission = GameData::MissionsDB::GetShared(1);
        levelFile = Utils::LoadBinary("/Export/" + mission->sceneName);
        ASSERT_NE(levelFile, nullptr);
    }
    void TearDown() override {
        // SetUp loads this table itself, on top of the base class's own set-up, so it is emptied
        // here before the base tears down.
        GameData::RewardsDB::Instance().Clear();
        PackagedBattleTables::TearDown();
    }

    // A battle of the phone's user and the computer with the scene's quest manager installed;
    // registration has ended.
    std::unique_ptr<ServerGameLogic> NewDriver(std::vector<BrasskeepTest::RecordingUser*>& users) {
        auto driver = std::make_unique<ServerGameLogic>(mission, false);
        for (const bool isHuman : {true, false}) {
            auto user = std::make_unique<BrasskeepTest::RecordingUser>(account.get(), !isHuman);
            // The raw pointer is taken before the user is moved into the driver; the driver owns
            // the user from then on, so these pointers must not be used after it is gone.
            users.push_back(user.get());
            driver->RegisterUser(std::move(user), isHuman);
        }
        driver->EndRegistration();
        // Installed before Init is called, because a resumed battle puts the saved events into
        // this manager.
        QuestEventManager::InstallOn(*driver->GetLevel(), account.get());
        return driver;
    }

    BrasskeepTest::ScopedDataDir data;
    std::unique_ptr<AccountData> account;
    GameData::MissionsDB::Record mission;
    std::unique_ptr<MemoryStream> levelFile;
};

TEST_F(PackagedSavedGameTest, TheTutorialBattleResumesWithItsQuestStateAndPlaysOnAlike) {
    // The battle's number, the spawns and the hero's shuffle (see the driver's tutorial scenario),
    // then the resumed battle's number.
    BrasskeepTest::ScopedRandom random{417, 2, 2, 1, 0, 0, 0};
    // Pushes 20 values in pairs: 0, 0, 1, 1, up to 9, 9.
    for (int card = 0; card < 20; ++card) {
        random.Push({card / 2});
    }
    // The resumed battle takes just one value, since spawned units and shuffled decks come from
    // the saved game.
    random.Push({417});
    std::vector<BrasskeepTest::RecordingUser*> originalUsers;
    std::unique_ptr<ServerGameLogic> original = NewDriver(originalUsers);
    BinaryReader levelReader(levelFile->Remaining());
    original->Init(levelReader, nullptr, nullptr);
    const std::unique_ptr<MemoryStream> script = Utils::GetMissionQuestData(mission->sceneName);
    ASSERT_NE(script, nullptr);
    BinaryReader scriptReader(script->Remaining());
    // The script is loaded after Init, once the level it refers to has been read, and before
    // Start, so that it is in place when the battle begins.
    QuestEventManager::Of(original->GetLevel())->Load(scriptReader);
    original->Start();
    const Bytes saved = SavedGame::CreateSaveGame(*original);

    std::vector<BrasskeepTest::RecordingUser*> resumedUsers;
    std::unique_ptr<ServerGameLogic> resumed = NewDriver(resumedUsers);
    BinaryReader resumedLevel(levelFile->Remaining());
    BinaryReader savedReader(saved);
    // No script is loaded on this side: the quest events come out of the saved game alone.
    resumed->Init(resumedLevel, nullptr, &savedReader);
    EXPECT_EQ(SavedGame::CreateSaveGame(*resumed), saved);
    EXPECT_EQ(resumed->GetLevel()->GetUnits().size(), original->GetLevel()->GetUnits().size());
    EXPECT_EQ(QuestEventManager::Of(resumed->GetLevel())->GetEvents().size(),
              QuestEventManager::Of(original->GetLevel())->GetEvents().size());

    const std::size_t mark = originalUsers[0]->Lines().size();
    for (ServerGameLogic* driver : {original.get(), resumed.get()}) {
        // Both drivers are given the same four requests, so a difference in their lines can only
        // come from the resume.
        for (int k = 0; k < 4; ++k) {
            EndTurnRequest request;
            request.Execute(*driver);
        }
    }
    const Lines played = originalUsers[0]->Lines();
    // The resumed user's list starts empty, so all of it must match what the original recorded
    // after the mark.
    EXPECT_EQ(resumedUsers[0]->Lines(),
              Lines(played.begin() + static_cast<std::ptrdiff_t>(mark), played.end()));
    EXPECT_EQ(SavedGame::CreateSaveGame(*resumed), SavedGame::CreateSaveGame(*original));
}

}  // namespace
}  // namespace BrasskeepServer
