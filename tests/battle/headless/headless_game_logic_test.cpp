// The client copy replaying small battles beside their authority: every event the driver sends the
// player reaches the copy through the wire form, and after each request the two levels agree.

#include "battle/headless/headless_game_logic.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/io/binary_reader.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/battle_requests.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_compare.h"
#include "server/saved_game.h"
#include "server/server_game_logic.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/server/server_fixtures.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;
using CardType = GameData::CardData::Type;
using GameEvents::GameEventType;

constexpr int kSoldier = 7;
constexpr int kMine = 9;
constexpr int kMoveCard = 12;
constexpr int kJumpCard = 30;
constexpr int kGun = 20;
constexpr int kGift = 40;

// What the copy does not keep by design (see app/headless/replica_check.cpp).
constexpr std::array<std::string_view, 3> kIgnored{"next unit id", "spawner unit index", "deck"};

// The player's user: every event goes through the wire form to the copy.
class CopyUser final : public AbstractUser {
  public:
    explicit CopyUser(AccountData& account) : account_(account) {}
    AccountData* GetAccountData() override { return &account_; }
    void SendServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        if (copy != nullptr) {
            copy->OnServerEvent(MessageCatalogue::ReadEvent(MessageCatalogue::WriteEvent(*e)));
        }
    }
    bool IsAi() const override { return false; }

    HeadlessGameLogic* copy = nullptr;

  private:
    AccountData& account_;
};

// A started battle of a human team 0 and a computer team 1 on the level, with its client copy.
class ReplayedBattle {
  public:
    ReplayedBattle(AccountData& account, std::string_view levelJson)
        : driver(BrasskeepTest::MakeMission(7), false) {
        auto user = std::make_unique<CopyUser>(account);
        user_ = user.get();
        driver.RegisterUser(std::move(user), true);
        driver.RegisterUser(std::make_unique<BrasskeepTest::RecordingUser>(nullptr), false);
        driver.EndRegistration();
        const std::vector<std::uint8_t> bytes = BrasskeepTest::LevelBytes(levelJson);
        BinaryReader authority(bytes);
        driver.Init(authority, nullptr, nullptr);
        auto level = std::make_unique<LevelData>(account, nullptr, nullptr);
        level->SetTeamsHumanity(driver.GetTeamsHumanity());
        BinaryReader replica(bytes);
        level->Init(replica, false);
        copy = std::make_unique<HeadlessGameLogic>(std::move(level), account);
        user_->copy = copy.get();
        driver.Start();
    }
    ~ReplayedBattle() { user_->copy = nullptr; }
    ReplayedBattle(const ReplayedBattle&) = delete;
    ReplayedBattle& operator=(const ReplayedBattle&) = delete;

    LevelData& Authority() { return *driver.GetLevel(); }
    LevelData& Copy() { return copy->GetLevel(); }
    // A request as the client sends it, executed against the driver.
    void Send(const AbstractGameOperation& request) {
        const std::unique_ptr<AbstractOperation> received = request.CopyThroughWire();
        dynamic_cast<AbstractGameOperation&>(*received).Execute(driver);
    }
    std::optional<std::string> Difference() { return LevelDifference(Authority(), Copy(), kIgnored); }
    // The same card in the same slot of the unit on both levels.
    void Deal(std::int32_t unitId, std::int32_t cardId, int slot) {
        for (LevelData* level : {&Authority(), &Copy()}) {
            level->FindUnit(unitId)->Equip(GameData::CardsDB::Get(cardId), slot);
        }
    }

    ServerGameLogic driver;
    std::unique_ptr<HeadlessGameLogic> copy;

  private:
    CopyUser* user_ = nullptr;
};

UseCardRequest MoveRequest(int cardIndex, int cardId, int i, int j, int direction = -1) {
    UseCardRequest request;
    request.action = UseCardRequest::ACTION_MOVE;
    request.unitId = 1;
    request.cardIndex = cardIndex;
    request.cardId = cardId;
    request.targetCellI = i;
    request.targetCellJ = j;
    request.moveDirection = direction;
    return request;
}

// Unit 1 fires the gun it holds in slot 2 at the cell (0, 1) in front of it.
UseCardRequest ShotAtFront() {
    UseCardRequest shot;
    shot.action = UseCardRequest::ACTION_USE;
    shot.unitId = 1;
    shot.cardIndex = 2;
    shot.cardId = kGun;
    shot.targetCellI = 0;
    shot.targetCellJ = 1;
    return shot;
}

class HeadlessGameLogicTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems(
            {BrasskeepTest::MakeUnitData(kSoldier), BrasskeepTest::MakeUnitData(kMine, UnitType::Mine)});
        GameData::CardData move = BrasskeepTest::MakeCard(kMoveCard);
        move.type = CardType::Move;
        move.movePoints = 3;
        GameData::CardData jump = BrasskeepTest::MakeCard(kJumpCard, 5);
        jump.actionType = GameData::CardData::ActionType::Jump;
        GameData::CardData gun = BrasskeepTest::MakeCard(kGun, 50);
        gun.accuracy = 100;
        gun.actionParameters = {30, 30, 0};
        GameData::CardsDB::SetItems({move, jump, gun, BrasskeepTest::MakeCard(kGift)});
        for (int cover = 0; cover < 4; ++cover) {
            GameData::CoverData record;
            record.id = cover;
            record.damagePercent = 100;
            BrasskeepTest::AddRecord<GameData::CoversDB>(record);
        }
        account.level = 1;
        random.ThenAlways(1);
    }

    // Each battle's random number; a test scripts the rolls it cares about before them.
    BrasskeepTest::ScopedRandom random;
    AccountData account;
};

// One row: unit 1 at (0, 0), a step mine on the low fence at (1, 0), the enemy far off at (5, 0).
constexpr const char* kFence = R"({"cells": [".J...."], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [1, 0], "team": 1, "unit": 9},
    {"cell": [5, 0], "team": 1, "unit": 7}]})";

TEST_F(HeadlessGameLogicTest, AJumpIsReplayedAsAJumpOverTheMineItPasses) {
    ReplayedBattle battle(account, kFence);
    battle.Deal(1, kJumpCard, 1);
    battle.Send(MoveRequest(1, kJumpCard, 2, 0));
    for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
        EXPECT_EQ(level->FindUnit(1)->GetCell(), level->GetCell(2, 0));
        const ServerUnit* mine = level->FindUnit(2);
        EXPECT_TRUE(mine != nullptr && !mine->IsDead());  // jumped over, not stepped on
    }
    EXPECT_EQ(battle.Difference(), std::nullopt);
}

// Two rows: unit 1 at (0, 0) may walk, jump or turn in place and choose its facing.
constexpr const char* kYard = R"({"cells": ["......", "......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [5, 1], "team": 1, "unit": 7}]})";

TEST_F(HeadlessGameLogicTest, TheFacingAMoveChoosesIsReplayed) {
    struct Case {
        const char* name;
        UseCardRequest move;
        std::optional<UnitDirection> turnAfterwards;
        UnitDirection facing;
    };
    const Case cases[] = {
        {"a walk", MoveRequest(0, kMoveCard, 2, 0, 1), std::nullopt, UnitDirection::Down},
        {"a jump", MoveRequest(1, kJumpCard, 2, 1, 3), std::nullopt, UnitDirection::Left},
        {"a turn in place", MoveRequest(0, kMoveCard, 0, 0, 2), std::nullopt, UnitDirection::Right},
        {"a walk, then a turn", MoveRequest(0, kMoveCard, 1, 1), UnitDirection::Down, UnitDirection::Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayedBattle battle(account, kYard);
        battle.Deal(1, kMoveCard, 0);
        battle.Deal(1, kJumpCard, 1);
        battle.Send(c.move);
        if (c.turnAfterwards) {
            ChangeUnitDirectionRequest turn;
            turn.unitId = 1;
            turn.direction = *c.turnAfterwards;
            battle.Send(turn);
        }
        EXPECT_EQ(battle.Authority().FindUnit(1)->direction, c.facing);
        EXPECT_EQ(battle.Copy().FindUnit(1)->direction, c.facing);
        EXPECT_EQ(battle.Difference(), std::nullopt);
    }
}

// A step mine lies under unit 1 (as one dropped on its cell would): its first step sets it off.
constexpr const char* kMinedStart = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 0], "team": 1, "unit": 9},
    {"cell": [5, 0], "team": 1, "unit": 7}]})";

TEST_F(HeadlessGameLogicTest, AWalkSetsOffWhatLiesOnItsFirstCellOnBothSides) {
    ReplayedBattle battle(account, kMinedStart);
    battle.Deal(1, kMoveCard, 0);
    battle.Send(MoveRequest(0, kMoveCard, 2, 0));
    for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
        EXPECT_EQ(level->FindUnit(1)->GetCell(), level->GetCell(0, 0));
        EXPECT_EQ(level->FindUnit(2), nullptr);  // the mine went off and left
    }
    EXPECT_EQ(battle.Difference(), std::nullopt);
}

// A neutral soldier (team -1) stands at (0, 1), in front of unit 1.
constexpr const char* kNeutral = R"({"cells": ["......", "......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 1], "team": -1, "unit": 7},
    {"cell": [5, 1], "team": 1, "unit": 7}]})";

TEST_F(HeadlessGameLogicTest, ANeutralUnitStaysInTheBattleAndADeadOneFreesItsCell) {
    ReplayedBattle battle(account, kNeutral);
    ASSERT_NE(battle.Authority().FindUnit(2), nullptr);
    EXPECT_EQ(battle.Authority().GetUnits().back(), battle.Authority().FindUnit(2));  // after the teams
    const std::vector<std::uint8_t> saved = SavedGame::CreateSaveGame(battle.driver);
    {
        BrasskeepTest::TestBattle resumed(account, {true, false});
        const std::vector<std::uint8_t> level = BrasskeepTest::LevelBytes(kNeutral);
        BinaryReader levelReader(level);
        BinaryReader savedReader(saved);
        resumed.driver.Init(levelReader, nullptr, &savedReader);
        ASSERT_NE(resumed.Level().FindUnit(2), nullptr);
        EXPECT_EQ(resumed.Level().FindUnit(2)->team, -1);
    }

    battle.Deal(1, kGun, 2);
    random.Push({30});  // the damage roll
    battle.Send(ShotAtFront());
    for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
        EXPECT_EQ(level->FindUnit(2), nullptr);
        EXPECT_FALSE(level->GetCell(0, 1)->IsBusy());
    }
    EXPECT_EQ(battle.Difference(), std::nullopt);
}

// Units 1 and 2 carry quest-object id 60; the zone 50 holds unit 2 and the enemy.
constexpr const char* kQuestYard = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7, "quest_object_id": 60},
    {"cell": [3, 0], "team": 0, "unit": 7, "quest_object_id": 60},
    {"cell": [4, 0], "team": 1, "unit": 7}],
    "zones": [{"quest_object_id": 50, "rect": [3, 0, 5, 0]}]})";

TEST_F(HeadlessGameLogicTest, TheQuestCardCommandsAreReplayedOnTheCopy) {
    struct Case {
        const char* name;
        GameEventType command;
        std::int32_t questObjectId;
        std::int32_t cardId;
        std::vector<std::int32_t> dealtUnits;  // the units whose deck starts with the card
        std::vector<std::int32_t> armedUnits;  // the units with the card in slot 1
    };
    const Case cases[] = {
        {"insert by id", GameEventType::InsertCardInDeckWithObjectId, 60, kGift, {1, 2}, {}},
        {"insert in the zone", GameEventType::InsertCardInDeckInTriggerZone, 50, kGift, {2, 3}, {}},
        {"equip by id", GameEventType::EquipCardWithObjectId, 60, kGift, {}, {1, 2}},
        {"equip of a card the table lacks", GameEventType::EquipCardWithObjectId, 60, 999, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayedBattle battle(account, kQuestYard);
        // The same script runs on both sides and sends the same command on both buses.
        for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
            level->SendGameEvent(
                std::make_shared<GameEvents::GameQuestObjectEvent>(c.command, c.questObjectId, c.cardId, 1));
        }
        EndTurnRequest end;
        end.unitId = 1;
        battle.Send(end);  // the driver carries the command out when it hands the turn on
        for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
            for (const std::int32_t id : {1, 2, 3}) {
                const ServerUnit& unit = *level->FindUnit(id);
                const bool dealt = std::ranges::find(c.dealtUnits, id) != c.dealtUnits.end();
                EXPECT_EQ(!unit.GetDeck().empty() && unit.GetDeck().front()->id == kGift, dealt) << id;
                const bool armed = std::ranges::find(c.armedUnits, id) != c.armedUnits.end();
                EXPECT_EQ(unit.GetCard(1) != nullptr && unit.GetCard(1)->id == kGift, armed) << id;
            }
        }
        EXPECT_EQ(battle.Difference(), std::nullopt);
    }
}

// What a quest script does on its level when a unit dies: it kills the units of a trigger zone.
class KillInZoneOnDeath final : public GameEvents::IGameEventsListener {
  public:
    KillInZoneOnDeath(LevelData& level, std::int32_t unitId, GameEventType kill, std::int32_t zone)
        : level_(level), unitId_(unitId), kill_(kill), zone_(zone) {
        level_.AddGameEventsListener(this);
    }
    ~KillInZoneOnDeath() override { level_.RemoveGameEventsListener(this); }
    KillInZoneOnDeath(const KillInZoneOnDeath&) = delete;
    KillInZoneOnDeath& operator=(const KillInZoneOnDeath&) = delete;

    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        const auto* died =
            e != nullptr && e->id == GameEventType::UnitDied ? e->As<GameEvents::GameUnitEvent>() : nullptr;
        if (died != nullptr && died->unit != nullptr && died->unit->id == unitId_) {
            level_.SendGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(kill_, zone_, -1, 0));
        }
    }

  private:
    LevelData& level_;
    std::int32_t unitId_;
    GameEventType kill_;
    std::int32_t zone_;
};

// Unit 1 faces unit 2 at (0, 1); unit 3 stands in the zone 50; unit 4 keeps team 1 in the battle.
constexpr const char* kHeroes = R"({"cells": ["......", "......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 1], "team": 1, "unit": 7},
    {"cell": [4, 0], "team": 0, "unit": 7},
    {"cell": [5, 1], "team": 1, "unit": 7}],
    "zones": [{"quest_object_id": 50, "rect": [4, 0, 5, 0]}]})";

// A dead hero stays on its cell only while it can be revived: a human team's hero with the
// battle's revive left. A computer's hero, and a hero killed by a command that allows no revive,
// leave the level on both sides.
TEST_F(HeadlessGameLogicTest, ADeadHeroStaysOnTheCopyExactlyWhereTheAuthorityKeepsIt) {
    struct Case {
        const char* name;
        std::int32_t heroId;
        std::optional<GameEventType> killInZone;  // the script's answer to unit 2's death
        bool heroStays;
    };
    const Case cases[] = {
        {"a computer's hero shot dead", 2, std::nullopt, false},
        {"the player's hero killed by the script, a revive left", 3, GameEventType::KillUnitsInTriggerZone,
         true},
        {"the player's hero killed by the script without a revive", 3,
         GameEventType::KillUnitsInTriggerZoneNoRevive, false},
        {"the player's hero killed at once without a revive", 3,
         GameEventType::KillUnitsInTriggerZoneInstantly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayedBattle battle(account, kHeroes);
        std::vector<std::unique_ptr<KillInZoneOnDeath>> scripts;
        for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
            level->FindUnit(c.heroId)->playerUnitType = AccountTypes::PlayerUnits::Hero;
            if (c.killInZone) {
                scripts.push_back(std::make_unique<KillInZoneOnDeath>(*level, 2, *c.killInZone, 50));
            }
        }
        battle.Deal(1, kGun, 2);
        random.Push({30});  // the damage roll
        battle.Send(ShotAtFront());
        for (LevelData* level : {&battle.Authority(), &battle.Copy()}) {
            const ServerUnit* hero = level->FindUnit(c.heroId);
            EXPECT_EQ(hero != nullptr, c.heroStays);
            if (hero != nullptr) {
                EXPECT_TRUE(hero->IsDead());
                EXPECT_NE(hero->GetCell(), nullptr);
            }
        }
        EXPECT_EQ(battle.Difference(), std::nullopt);
    }
}

}  // namespace
}  // namespace BrasskeepClient
