// Small battles played by the real client: a level scene made from a readable level, the battle
// driver with the presentation's views on the engine stand-in, the offline local server behind the
// request facade, frames stepped by the test. Each request goes out through the facade; once the
// copy has played what the server decided, the two levels agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/io/binary_writer.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_format.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "protocol/requests/battle_requests.h"
#include "rules/gameevents/game_event.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/level/level_compare.h"
#include "rules/level/level_data.h"
#include "server/saved_game.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"
#include "tests/battle/driver/driver_fixture.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/services/facade_fixture.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scripted_random.h"
#include "tools/level/level_json.h"
#include "tools/level/level_scene.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;
using CardType = GameData::CardData::Type;
using GameEvents::GameEventType;

constexpr const char* kScene = "replay_yard";
constexpr float kFrame = 0.05f;

constexpr int kSoldier = 7;
constexpr int kMine = 9;
constexpr int kMoveCard = 12;
constexpr int kJumpCard = 30;
constexpr int kGun = 20;
constexpr int kGift = 40;
constexpr int kArmor = 41;

std::unique_ptr<UseCardRequest> MoveRequest(int cardIndex, int cardId, int i, int j, int direction = -1) {
    auto request = std::make_unique<UseCardRequest>();
    request->action = UseCardRequest::ACTION_MOVE;
    request->unitId = 1;
    request->cardIndex = cardIndex;
    request->cardId = cardId;
    request->targetCellI = i;
    request->targetCellJ = j;
    request->moveDirection = direction;
    return request;
}

// Unit 1 fires the gun it holds in slot 2 at the cell (0, 1) in front of it.
std::unique_ptr<UseCardRequest> ShotAtFront() {
    auto shot = std::make_unique<UseCardRequest>();
    shot->action = UseCardRequest::ACTION_USE;
    shot->unitId = 1;
    shot->cardIndex = 2;
    shot->cardId = kGun;
    shot->targetCellI = 0;
    shot->targetCellJ = 1;
    return shot;
}

class SceneReplayTest : public BrasskeepTest::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // Small tables of our own over the packaged ones (the next suite loads those afresh).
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
        GameData::CardData armor = BrasskeepTest::MakeCard(kArmor);
        armor.type = CardType::Equip;
        GameData::CardsDB::SetItems({move, jump, gun, BrasskeepTest::MakeCard(kGift), armor});
        // Whole, as the offline game writes it while it plays; read before the packaged folder is ours.
        ServerRequest::account = PackagedAccount();
        random_.ThenAlways(1);
    }

    void TearDown() override {
        engine_.reset();
        packaged_.reset();
        FacadeTest::TearDown();
    }

    // Builds the level's scene and its level file, loads the scene with its battle driver and plays
    // until the player may give unit 1 its first order.
    void Start(std::string_view levelJson) {
        // A table's next case plays a fresh battle: the last one's scene goes, and its saved game.
        engine_.reset();
        packaged_.reset();
        ServerRequest::SetPhotonListener(&listener_);  // hears the battle's first events, as in SetUp
        Utils::DeletePersistentFile(std::string(kScene) + std::string(SavedGame::FILE_SUFFIX));
        syncs_ = 0;
        log_.Clear();
        const nlohmann::json level = nlohmann::json::parse(levelJson);
        BrasskeepServer::BinaryWriter file;
        BrasskeepTools::LevelFromJson(level, kScene).Write(file);
        packaged_.emplace();
        packaged_->Put(std::string("Export/") + kScene, file.Bytes());
        scene_ = BrasskeepTools::LevelSceneFromJson(level, kScene);
        sceneName_ = kScene;
        engine_ = std::make_unique<Platform::Engine>(
            Platform::EngineConfig{.packagedDir = packaged_->Path(), .dataDir = data_.Path(), .screen = {}});
        RegisterLevelSceneTypes(*engine_);
        engine_->scenes().RegisterScene(kScene, [this](Platform::Scene& scene) {
            Platform::SceneFormat::BuildScene(*engine_, scene, scene_, kScene);
        });
        ServerRequest::SetSceneHooks(LevelSceneHooks(
            *engine_, [](const std::string&) {}, [] {}));
        engine_->scenes().LoadScene(kScene);
        driver_ = &AddBattleDriver(*engine_);
        ASSERT_TRUE(UntilSettled()) << "the battle never offered the player a unit";
        ASSERT_NE(driver_->GetCurrentUnit(), nullptr);
        ASSERT_EQ(driver_->GetCurrentUnit()->GetId(), 1);
    }

    // The server's decisions are all played on the copy, and the player's unit may act (after a
    // sync, when a card use asked for one) or the mission is over.
    bool Settled(bool synced) const {
        const LogicProcessor& processor = *driver_->GetLogicProcessor();
        if (processor.IsWorking() || processor.HasPendingDeathCards() ||
            ServerRequest::LocalQueueSize() > 0 || driver_->HeldEventsCount() > 0) {
            return false;
        }
        if (driver_->IsGameFinished()) {
            return true;
        }
        const IUnit* current = driver_->GetCurrentUnit();
        return current != nullptr && driver_->IsOurTeam(current->GetTeam()) && driver_->IsMissionStarted() &&
               !driver_->IsMissionStarting() && !driver_->IsWaitingForTurn() &&
               (!synced || driver_->SyncResponsesHandled() > syncs_);
    }
    bool UntilSettled(bool synced = true) {
        for (int frame = 0; frame < 2000; ++frame) {
            frameSeconds_ = kFrame;
            engine_->Step(kFrame);
            if (Settled(synced)) {
                syncs_ = driver_->SyncResponsesHandled();
                return true;
            }
        }
        return false;
    }
    std::string State() const {
        const IUnit* current = driver_->GetCurrentUnit();
        const LogicProcessor& processor = *driver_->GetLogicProcessor();
        return "current " + std::to_string(current != nullptr ? current->GetId() : -1) + " waiting " +
               std::to_string(driver_->IsWaitingForTurn()) + " working " +
               std::to_string(processor.IsWorking()) + " death cards " +
               std::to_string(processor.HasPendingDeathCards()) + " queue " +
               std::to_string(ServerRequest::LocalQueueSize()) + " held " +
               std::to_string(driver_->HeldEventsCount()) + " syncs " +
               std::to_string(driver_->SyncResponsesHandled()) + " finished " +
               std::to_string(driver_->IsGameFinished()) + " authority ended " +
               std::to_string(ServerRequest::GetLocalGame()->IsGameEnded()) + " winner " +
               std::to_string(ServerRequest::GetLocalGame()->GetWinnerTeam()) + " mission ended " +
               std::to_string(driver_->IsMissionEnded()) + " died hero " +
               std::to_string(driver_->GetDiedHero() != nullptr);
    }
    // Sends the request as the client does and plays until the copy has caught up.
    void Send(std::unique_ptr<AbstractGameOperation> request, bool synced = true) {
        ServerRequest::ExecuteGameOperation(std::move(request));
        EXPECT_TRUE(UntilSettled(synced)) << "the copy never caught up: " << State();
    }
    // The player passes the turn of the current unit.
    void PassTurn() {
        driver_->PassTurn(false);
        EXPECT_TRUE(UntilSettled()) << "the turn never came back: " << State();
    }

    LevelData& Authority() { return *ServerRequest::GetLocalGame()->GetLevel(); }
    LevelData& Copy() { return driver_->GetLevel(); }
    // The first thing the client got wrong: an error it logged, what a sync answer had to repair
    // (the sync would hide a wrong replay otherwise), or where the two levels differ.
    // Errors the case expects (the server logs too) are passed over.
    std::optional<std::string> Difference(const std::vector<std::string_view>& expectedErrors = {}) {
        const auto expected = [&expectedErrors](const std::string& text) {
            return std::ranges::any_of(
                expectedErrors, [&text](std::string_view e) { return text.find(e) != std::string::npos; });
        };
        for (const BrasskeepTest::LogLine& line : log_.Lines()) {
            if ((line.level == Platform::LogLevel::Error && !expected(line.text)) ||
                line.text.find("SYNC_GAME") != std::string::npos) {
                return line.text;
            }
        }
        return LevelDifference(Authority(), Copy(), BrasskeepTest::kCopyIgnores);
    }
    // The same card in the same slot of the unit on both levels.
    void Deal(std::int32_t unitId, std::int32_t cardId, int slot) {
        for (LevelData* level : {&Authority(), &Copy()}) {
            level->FindUnit(unitId)->Equip(GameData::CardsDB::Get(cardId), slot);
        }
    }

    // Each battle's random number; a test scripts the rolls it cares about before them.
    BrasskeepTest::ScopedRandom random_;
    std::optional<BrasskeepTest::ScopedPackagedDir> packaged_;
    nlohmann::json scene_;
    GameLogic* driver_ = nullptr;
    int syncs_ = 0;
};

// One row: unit 1 at (0, 0), a step mine on the low fence at (1, 0), the enemy far off at (5, 0).
constexpr const char* kFence = R"({"cells": [".J...."], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [1, 0], "team": 1, "unit": 9},
    {"cell": [5, 0], "team": 1, "unit": 7}]})";

TEST_F(SceneReplayTest, AJumpIsPlayedAsAJumpOverTheMineItPasses) {
    Start(kFence);
    Deal(1, kJumpCard, 1);
    Send(MoveRequest(1, kJumpCard, 2, 0));
    for (LevelData* level : {&Authority(), &Copy()}) {
        EXPECT_EQ(level->FindUnit(1)->GetCell(), level->GetCell(2, 0));
        const ServerUnit* mine = level->FindUnit(2);
        EXPECT_TRUE(mine != nullptr && !mine->IsDead());  // jumped over, not stepped on
    }
    EXPECT_EQ(driver_->FindUnit(1)->GetCell(), driver_->Map()->GetCell(2, 0));
    EXPECT_EQ(Difference(), std::nullopt);
}

TEST_F(SceneReplayTest, AnEquipThePlayerStartsIsAcceptedAndPlayedFromItsCardUseOnBothSides) {
    Start(kFence);
    Deal(1, kArmor, 0);
    driver_->EquipCard(0, 1, false);
    ASSERT_TRUE(UntilSettled()) << "the equip never played: " << State();
    for (LevelData* level : {&Authority(), &Copy()}) {
        const auto& equipped = level->FindUnit(1)->GetEquipment()[1].card;
        ASSERT_NE(equipped, nullptr);
        EXPECT_EQ(equipped->id, kArmor);
    }
    EXPECT_EQ(Difference(), std::nullopt);
}

// Two rows: unit 1 at (0, 0) may walk, jump or turn in place and choose its facing.
constexpr const char* kYard = R"({"cells": ["......", "......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [5, 1], "team": 1, "unit": 7}]})";

TEST_F(SceneReplayTest, TheFacingAMoveChoosesIsTheOneTheCopyAndTheViewEndWith) {
    struct Case {
        const char* name;
        int cardIndex;
        int cardId;
        int i;
        int j;
        int direction;
        std::optional<UnitDirection> turnAfterwards;
        UnitDirection facing;
    };
    const Case cases[] = {
        {"a walk", 0, kMoveCard, 2, 0, 1, std::nullopt, UnitDirection::Down},
        {"a jump", 1, kJumpCard, 2, 1, 3, std::nullopt, UnitDirection::Left},
        {"a turn in place", 0, kMoveCard, 0, 0, 2, std::nullopt, UnitDirection::Right},
        {"a walk, then a turn", 0, kMoveCard, 1, 1, -1, UnitDirection::Down, UnitDirection::Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kYard);
        Deal(1, kMoveCard, 0);
        Deal(1, kJumpCard, 1);
        Send(MoveRequest(c.cardIndex, c.cardId, c.i, c.j, c.direction));
        if (c.turnAfterwards) {
            auto turn = std::make_unique<ChangeUnitDirectionRequest>();
            turn->unitId = 1;
            turn->direction = *c.turnAfterwards;
            Send(std::move(turn), false);  // a turn is no card use: no sync follows
        }
        EXPECT_EQ(Authority().FindUnit(1)->direction, c.facing);
        EXPECT_EQ(Copy().FindUnit(1)->direction, c.facing);
        EXPECT_EQ(driver_->FindUnit(1)->GetDirection(), c.facing);
        EXPECT_EQ(driver_->FindUnit(1)->GetCell(), driver_->Map()->GetCell(c.i, c.j));
        // The answer to a turn on its own finds no logic of the client to take it, which says so.
        EXPECT_EQ(Difference({"No current logic to handle response: ChangeUnitDirection"}), std::nullopt);
    }
}

// A step mine lies under unit 1 (as one dropped on its cell would): its first step sets it off.
constexpr const char* kMinedStart = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 0], "team": 1, "unit": 9},
    {"cell": [5, 0], "team": 1, "unit": 7}]})";

TEST_F(SceneReplayTest, AWalkSetsOffWhatLiesOnItsFirstCellOnBothSides) {
    Start(kMinedStart);
    Deal(1, kMoveCard, 0);
    Send(MoveRequest(0, kMoveCard, 2, 0));
    for (LevelData* level : {&Authority(), &Copy()}) {
        EXPECT_EQ(level->FindUnit(1)->GetCell(), level->GetCell(0, 0));
        EXPECT_EQ(level->FindUnit(2), nullptr);  // the mine went off and left
    }
    EXPECT_EQ(driver_->FindUnit(1)->GetCell(), driver_->Map()->GetCell(0, 0));
    EXPECT_EQ(driver_->FindUnit(2), nullptr);
    EXPECT_EQ(Difference(), std::nullopt);
}

// A neutral soldier (team -1) stands at (0, 1), in front of unit 1.
constexpr const char* kNeutral = R"({"cells": ["......", "......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7},
    {"cell": [0, 1], "team": -1, "unit": 7},
    {"cell": [5, 1], "team": 1, "unit": 7}]})";

TEST_F(SceneReplayTest, ANeutralUnitStaysInTheBattleAndADeadOneFreesItsCell) {
    Start(kNeutral);
    for (LevelData* level : {&Authority(), &Copy()}) {
        ASSERT_NE(level->FindUnit(2), nullptr);
        EXPECT_EQ(level->GetUnits().back(), level->FindUnit(2));  // after the teams
    }
    ASSERT_NE(driver_->FindUnit(2), nullptr);
    EXPECT_EQ(Difference(), std::nullopt);

    Deal(1, kGun, 2);
    random_.Push({30});  // the damage roll
    Send(ShotAtFront());
    for (LevelData* level : {&Authority(), &Copy()}) {
        EXPECT_EQ(level->FindUnit(2), nullptr);
        EXPECT_FALSE(level->GetCell(0, 1)->IsBusy());
    }
    EXPECT_EQ(driver_->FindUnit(2), nullptr);
    EXPECT_EQ(Difference(), std::nullopt);
}

// Units 1 and 2 carry quest-object id 60; the zone 50 holds unit 2 and the enemy.
constexpr const char* kQuestYard = R"({"cells": ["......"], "units": [
    {"cell": [0, 0], "team": 0, "unit": 7, "quest_object_id": 60},
    {"cell": [3, 0], "team": 0, "unit": 7, "quest_object_id": 60},
    {"cell": [4, 0], "team": 1, "unit": 7}],
    "zones": [{"quest_object_id": 50, "rect": [3, 0, 5, 0]}]})";

TEST_F(SceneReplayTest, TheQuestCardCommandsArePlayedOnTheCopy) {
    struct Case {
        const char* name;
        GameEventType command;
        std::int32_t questObjectId;
        std::int32_t cardId;
        std::vector<std::int32_t> dealtUnits;  // the units whose deck starts with the card
        std::vector<std::int32_t> armedUnits;  // the units with the card in slot 1
        std::vector<std::string_view> errors;  // logged by the server and the client
    };
    const Case cases[] = {
        {"insert by id", GameEventType::InsertCardInDeckWithObjectId, 60, kGift, {1, 2}, {}, {}},
        {"insert in the zone", GameEventType::InsertCardInDeckInTriggerZone, 50, kGift, {2, 3}, {}, {}},
        {"equip by id", GameEventType::EquipCardWithObjectId, 60, kGift, {}, {1, 2}, {}},
        {"equip of a card the table lacks",
         GameEventType::EquipCardWithObjectId,
         60,
         999,
         {},
         {},
         {"Requested card does not exits: 999", "Quest command: no card 999 for quest object 60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kQuestYard);
        // The same script runs on both sides and sends the same command on both buses.
        for (LevelData* level : {&Authority(), &Copy()}) {
            level->SendGameEvent(
                std::make_shared<GameEvents::GameQuestObjectEvent>(c.command, c.questObjectId, c.cardId, 1));
        }
        PassTurn();  // the server carries the command out when it hands the turn on
        EXPECT_EQ(driver_->GetCurrentUnit()->GetId(), 2);
        for (LevelData* level : {&Authority(), &Copy()}) {
            for (const std::int32_t id : {1, 2, 3}) {
                const ServerUnit& unit = *level->FindUnit(id);
                const bool dealt = std::ranges::find(c.dealtUnits, id) != c.dealtUnits.end();
                EXPECT_EQ(!unit.GetDeck().empty() && unit.GetDeck().front()->id == kGift, dealt) << id;
                const bool armed = std::ranges::find(c.armedUnits, id) != c.armedUnits.end();
                EXPECT_EQ(unit.GetCard(1) != nullptr && unit.GetCard(1)->id == kGift, armed) << id;
            }
        }
        EXPECT_EQ(Difference(c.errors), std::nullopt);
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
TEST_F(SceneReplayTest, ADeadHeroStaysOnTheCopyExactlyWhereTheAuthorityKeepsIt) {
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
        Start(kHeroes);
        std::vector<std::unique_ptr<KillInZoneOnDeath>> scripts;
        for (LevelData* level : {&Authority(), &Copy()}) {
            level->FindUnit(c.heroId)->playerUnitType = AccountTypes::PlayerUnits::Hero;
            if (c.killInZone) {
                scripts.push_back(std::make_unique<KillInZoneOnDeath>(*level, 2, *c.killInZone, 50));
            }
        }
        Deal(1, kGun, 2);
        random_.Push({30});  // the damage roll
        Send(ShotAtFront());
        for (LevelData* level : {&Authority(), &Copy()}) {
            const ServerUnit* hero = level->FindUnit(c.heroId);
            EXPECT_EQ(hero != nullptr, c.heroStays);
            if (hero != nullptr) {
                EXPECT_TRUE(hero->IsDead());
                EXPECT_NE(hero->GetCell(), nullptr);
            }
        }
        EXPECT_EQ(driver_->FindUnit(c.heroId) != nullptr, c.heroStays);
        EXPECT_EQ(Difference(), std::nullopt);
    }
}

}  // namespace
}  // namespace BrasskeepClient
