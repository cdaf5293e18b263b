/*
 * Checks how damage, kills, healing, defence and revival change a unit, and which team is credited
 * with its death. The attacker acts on the target, and a test then compares the unit's own
 * numbers, the lines its listener wrote down and the events the level sent out. These can differ
 * on purpose: listeners often hear the amount asked for while the unit keeps a clamped one. The
 * last test builds a second level with a driver, where a mine that is stepped on is also reported.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/level_stubs.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::RecordingEvents;
using BrasskeepTest::RecordingUnitListener;
using Lines = std::vector<std::string>;

// The other two reports have empty bodies, so `lines` holds kills alone and can be compared as a
// whole.
class KillRecorder final : public BrasskeepTest::StubServerLogic {
  public:
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>&) override {}
    void AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) override {
        lines.push_back("kill " + std::to_string(unitId) + (forGameEvent ? " true" : " false"));
    }
    void AddSpawnedUnitEvent(const SpawnedUnitReport&) override {}
    Lines lines;
};

class HealthTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        level = MakeLevel("....");
        level->AddGameEventsListener(&events);
        attacker = level->CreateUnit(0, MakeUnitData(1), 1, 1, ServerUnit::PLAYER_DECK_ID);
        target = level->CreateUnit(0, MakeUnitData(2), 0, 1, ServerUnit::PLAYER_DECK_ID);
        target->Subscribe(&listener);
        // Creating units already raises action point events. Clearing both lists lets the tests
        // compare them exactly and take the first event by index.
        events.lines.clear();
        events.events.clear();
    }
    void TearDown() override {
        // The target must still exist when the listener is detached, so this comes before the
        // level is released.
        target->Unsubscribe(&listener);
        level.reset();
        RulesTables::TearDown();
    }

    std::unique_ptr<LevelData> level;
    RecordingEvents events;
    RecordingUnitListener listener;
    ServerUnit* attacker = nullptr;
    ServerUnit* target = nullptr;
};

TEST_F(HealthTest, KillingBlowCountsOnlyTheHealthLeft) {
    ASSERT_EQ(target->health, 10);
    // Health is not clamped: 10 - 25 = -15. The listener hears the full 25, but the attacker is
    // credited with the 10 that were there to take.
    target->Damage(25, attacker, nullptr, -1);
    EXPECT_EQ(target->health, -15);
    EXPECT_EQ(listener.lines, (Lines{"OnDamageReceived 25 -1", "OnDeath"}));
    EXPECT_EQ(events.lines, (Lines{"UnitDied"}));
    const auto* died = events.events[0]->As<GameEvents::GameUnitDiedEvent>();
    ASSERT_NE(died, nullptr);
    EXPECT_EQ(died->unit, target);
    EXPECT_EQ(died->killer, attacker);
    EXPECT_EQ(attacker->GetTotalDamage(), 10);
    EXPECT_EQ(target->killedByTeam, 1);
    // Later damage lowers health without another death.
    target->Damage(3, attacker, nullptr, -1);
    EXPECT_EQ(target->health, -18);
    EXPECT_EQ(events.lines.size(), 1u);
    EXPECT_EQ(listener.lines.back(), "OnDamageReceived 3 -1");
}

TEST_F(HealthTest, PartialHitAndMissMarker) {
    target->Damage(4, attacker, nullptr, 30);
    EXPECT_EQ(target->health, 6);
    EXPECT_EQ(attacker->GetTotalDamage(), 4);
    // The miss marker is the lowest int and is passed to listeners as it is. It must be recognised
    // before any arithmetic, since subtracting it from 6 would overflow.
    target->Damage(ServerUnit::MISS_DAMAGE, attacker, nullptr, 30);
    EXPECT_EQ(target->health, 6);
    EXPECT_EQ(attacker->GetTotalDamage(), 4);
    EXPECT_EQ(listener.lines, (Lines{"OnDamageReceived 4 30", "OnDamageReceived -2147483648 30"}));
    EXPECT_TRUE(events.lines.empty());
    // A miss on a full-health unit changes nothing either.
    ServerUnit* fresh = level->CreateUnit(0, MakeUnitData(3), 0, 1, ServerUnit::PLAYER_DECK_ID);
    fresh->Damage(ServerUnit::MISS_DAMAGE, attacker, nullptr, -1);
    EXPECT_EQ(fresh->health, 10);
    EXPECT_FALSE(fresh->IsDead());
}

TEST_F(HealthTest, KillerThatIsDeadCreditsItsOwnKillersTeam) {
    // The attacker dies without a killer and is then given team 5 by hand, so the target's credit
    // can be told apart from the attacker's own team, 1.
    attacker->Damage(100, nullptr, nullptr, -1);
    attacker->killedByTeam = 5;
    target->Kill(attacker);
    EXPECT_EQ(target->killedByTeam, 5);
    // Kill of a dead unit reports its health as damage and no death.
    listener.lines.clear();
    // Kill deals the health that is left as damage, which is 0 for a unit already killed.
    target->Kill(attacker);
    EXPECT_EQ(listener.lines, (Lines{"OnDamageReceived 0 -1"}));
}

TEST_F(HealthTest, HealClampsAndReportsTheComputedAmount) {
    target->maxHealth = 30;
    target->health = 10;
    // With the last argument true the amount is a percentage of the maximum: 50% of 30 is 15, and
    // 10 + 15 = 25. With false it is plain points, clamped to 0..30, while the listener hears the
    // unclamped 100 and -100.
    target->Heal(50, attacker, nullptr, true);
    EXPECT_EQ(target->health, 25);
    target->health = 10;
    target->Heal(100, attacker, nullptr, false);
    EXPECT_EQ(target->health, 30);
    target->Heal(-100, attacker, nullptr, false);
    EXPECT_EQ(target->health, 0);
    EXPECT_EQ(listener.lines, (Lines{"OnHealReceived 15", "OnHealReceived 100", "OnHealReceived -100"}));
    EXPECT_TRUE(events.lines.empty());          // no death from a heal
    target->Heal(5, attacker, nullptr, false);  // dead: nothing
    EXPECT_EQ(target->health, 0);
    EXPECT_EQ(listener.lines.size(), 3u);
}

TEST_F(HealthTest, AHugePercentHealFillsHealthAndReportsTheGain) {
    target->maxHealth = 1000;
    target->health = 500;
    // 1000 times this percentage does not fit in an int, so the product needs care. The listener
    // hears the real gain, 1000 - 500.
    target->Heal(std::numeric_limits<int>::max(), attacker, nullptr, true);
    EXPECT_EQ(target->health, 1000);
    EXPECT_EQ(listener.lines, (Lines{"OnHealReceived 500"}));
}

TEST_F(HealthTest, DefenceIsCappedButListenersHearTheRequest) {
    target->defencePoints = 1;
    // 1 + 5 is held at the cap of 3. A negative decrease is ignored without a report, and taking 4
    // from 3 stops at 0.
    target->IncreaseDefence(5, false);
    EXPECT_EQ(target->defencePoints, 3);
    target->DecreaseDefence(-2, false);
    target->DecreaseDefence(4, false);
    EXPECT_EQ(target->defencePoints, 0);
    EXPECT_FALSE(target->HasDefence());
    EXPECT_EQ(listener.lines, (Lines{"OnDefenceChange 5", "OnDefenceChange -4"}));
}

TEST_F(HealthTest, ReviveRestoresHealthOnly) {
    target->Kill(attacker);
    target->Revive();
    EXPECT_EQ(target->health, target->maxHealth);
    // Reviving leaves the kill credit of the attacker's team in place.
    EXPECT_EQ(target->killedByTeam, 1);
    EXPECT_EQ(listener.lines.back(), "OnRevived");
    EXPECT_EQ(target->GetHealthPercent(), 100);
    target->health = 3;
    EXPECT_EQ(target->GetHealthPercent(), 30);
}

TEST_F(HealthTest, SteppedMineIsQueuedForTheDriverThenDies) {
    // The account and the driver are declared before the level that points to them, so they
    // outlive it. Ids start again at 1 on this level, which makes the mine the 1 in the reported
    // kill.
    AccountData account;
    KillRecorder driver;
    LevelData authoritative(account, nullptr, &driver);
    BrasskeepTest::DrawMap(authoritative.map, "..");
    ServerUnit* mine =
        authoritative.CreateUnit(0, MakeUnitData(4, UnitType::Mine), 1, 1, ServerUnit::PLAYER_DECK_ID);
    ServerUnit* walker = authoritative.CreateUnit(0, MakeUnitData(5), 0, 1, ServerUnit::PLAYER_DECK_ID);
    ServerUnit* grenade =
        authoritative.CreateUnit(0, MakeUnitData(6, UnitType::Grenade), 0, 1, ServerUnit::PLAYER_DECK_ID);
    mine->Interact(grenade);  // a grenade touching a mine does nothing
    EXPECT_TRUE(driver.lines.empty());
    EXPECT_FALSE(mine->IsDead());
    // The mine is the one interacted with and the walker the one stepping on it, so the credit
    // goes to the walker's team, 0.
    mine->Interact(walker);
    EXPECT_EQ(driver.lines, (Lines{"kill 1 false"}));
    EXPECT_TRUE(mine->IsDead());
    EXPECT_EQ(mine->killedByTeam, 0);
    // On the replica the mine just dies.
    ServerUnit* replicaMine =
        level->CreateUnit(0, MakeUnitData(4, UnitType::Mine), 1, 1, ServerUnit::PLAYER_DECK_ID);
    replicaMine->Interact(attacker);
    EXPECT_TRUE(replicaMine->IsDead());
}

}  // namespace
}  // namespace BrasskeepServer
