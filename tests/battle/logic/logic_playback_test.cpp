// The client logics playing what the authority decided on a small scene: a grid of cells, unit
// views whose clips send their moments on frame time, and the client's copy of the level.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/logic/kill_units_logic.h"
#include "battle/logic/logic_processor.h"
#include "battle/logic/move_logic.h"
#include "battle/views/weapon.h"
#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "platform/core/engine.h"
#include "protocol/events/battle_events.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/battle_requests.h"
#include "rules/cards/use_card_processor.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "tests/battle/logic/fake_logic_host.h"
#include "tests/battle/logic/fake_views.h"
#include "tests/battle/support/battle_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/scripted_random.h"
#include "tests/support/table_records.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;
using BrasskeepTest::FakeAnimation;
using BrasskeepTest::FakeUnit;
using GameEvents::GameEventType;

constexpr int kGun = 20;
constexpr int kMoveCard = 12;
constexpr float kFrame = 0.1f;

// A weapon with an attack animation and no projectiles.
class MeleeWeapon final : public IWeapon {
  public:
    bool HasAnimationType() const override { return hasAnimation; }
    IWeaponFxHolder* GetWeaponFx() override { return nullptr; }
    bool OnHitEffectsInAnimation() const override { return false; }
    float SpawnBullet(Platform::Vector3 /*target*/, bool /*alignHeight*/) override { return 0.0f; }
    bool hasAnimation = true;
};

// Writes down, for each zone entry on the copy, where the entering unit stood.
class ZoneEntries final : public GameEvents::IGameEventsListener {
  public:
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        if (e->id == GameEventType::EnterTriggerZone) {
            const auto* entry = e->As<GameEvents::GameEnterTriggerZoneEvent>();
            const CellData* cell = entry != nullptr && entry->unit != nullptr ? entry->unit->GetCell() : nullptr;
            cells.push_back(cell != nullptr ? std::to_string(cell->i) + "," + std::to_string(cell->j) : "none");
            frames.push_back(*frame);
        }
    }
    const int* frame = nullptr;
    std::vector<std::string> cells;
    std::vector<int> frames;
};

class LogicPlaybackTest : public BrasskeepTest::RulesTables {
  protected:
    static constexpr const char* kRow = ".....";

    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(1)});
        GameData::CardData gun = BrasskeepTest::MakeCard(kGun, 50);
        gun.accuracy = 100;
        gun.actionParameters = {3, 3, 0};
        GameData::CardData move = BrasskeepTest::MakeCard(kMoveCard);
        move.type = GameData::CardData::Type::Move;
        move.movePoints = 4;
        GameData::CardsDB::SetItems({gun, move});
        for (int cover = 0; cover < 4; ++cover) {
            GameData::CoverData record;
            record.id = cover;
            record.damagePercent = 100;
            BrasskeepTest::AddRecord<GameData::CoversDB>(record);
        }
        authority = BrasskeepTest::MakeLevel(kRow, true);
        copy = BrasskeepTest::MakeLevel(kRow, false);
        for (int i = 0; i < 5; ++i) {
            Platform::GameObject& o = engine.CreateObject("cell " + std::to_string(i));
            o.transform().SetPosition({static_cast<float>(i) + 0.5f, 0.0f, 0.5f});
            o.AddComponent<Cell>();
        }
        Platform::GameObject& mapObject = engine.CreateObject("CellMap");
        mapObject.SetActive(false);
        map = &mapObject.AddComponent<CellMap>();
        map->Setup(5, 1, 1.0f);
        mapObject.SetActive(true);
        host.level = copy.get();
        host.map = map;
        host.processor = &processor;
        host.deltaTime = kFrame;
    }

    // The same unit on both levels, and its view on the copy's.
    FakeUnit& Place(int i, int team, bool sendsNotifications = true) {
        authorityUnits.push_back(BrasskeepTest::PlaceUnit(*authority, i, 0, team));
        ServerUnit* unit = BrasskeepTest::PlaceUnit(*copy, i, 0, team);
        // Facing along the row, toward the other team.
        const auto facing = team == 0 ? ServerUnit::Direction::Right : ServerUnit::Direction::Left;
        authorityUnits.back()->SetDirection(facing);
        unit->SetDirection(facing);
        Platform::GameObject& o = engine.CreateObject("unit " + std::to_string(unit->id));
        auto& animation = o.AddComponent<FakeAnimation>();
        auto& view = o.AddComponent<FakeUnit>();
        view.animation = &animation;
        BrasskeepTest::SendLogicEvent send;
        if (sendsNotifications) {
            send = [this](GameLogicEvents id, GameLogicEventArgs args) { host.SendEvent(id, args); };
        }
        view.Bind(*unit, *map, send);
        host.units.push_back(&view);
        views.push_back(&view);
        return view;
    }

    // What the authority decided for a use of the gun by the first unit on (i, 0), as the client
    // receives it.
    std::shared_ptr<CardUsedEvent> DecidedShot(int i) {
        ServerUnit* user = authorityUnits.front();
        auto processor = std::make_shared<UseCardProcessor>();
        BrasskeepTest::ScopedRandom random{3, 0};  // the damage roll, a hit
        processor->Setup(user, GameData::CardsDB::Get(kGun), 1, authority->GetCell(i, 0), authority.get(), false);
        processor->Use();
        const CardUsedEvent decided(user->id, kGun, i, 0, processor, UseCardRequest::ACTION_USE, 1, 1, 1);
        return std::static_pointer_cast<CardUsedEvent>(MessageCatalogue::ReadEvent(MessageCatalogue::WriteEvent(decided)));
    }

    std::shared_ptr<CardUsedEvent> DecidedMove(int i) {
        auto e = std::make_shared<CardUsedEvent>(views.front()->GetId(), kMoveCard, i, 0, nullptr, UseCardRequest::ACTION_MOVE, 0, 1, 0);
        return e;
    }

    // One frame: the clips move on, then the playback. True when the playback queue emptied.
    bool Frame() {
        ++frame;
        for (FakeUnit* view : views) {
            view->animation->Tick(kFrame, view, [this](GameLogicEvents id, GameLogicEventArgs args) {
                host.SendEvent(id, args);
            });
        }
        return processor.Update();
    }
    // Frames until the queue empties; the number of frames, or -1 past the limit.
    int PlayOut(int limit = 200) {
        for (int k = 1; k <= limit; ++k) {
            if (Frame()) {
                return k;
            }
        }
        return -1;
    }

    // The levels outlive the scene: the views stop listening to their units as they go.
    std::unique_ptr<LevelData> authority;
    std::unique_ptr<LevelData> copy;
    Platform::Engine engine;
    CellMap* map = nullptr;
    BrasskeepTest::FakeLogicHost host;
    LogicProcessor processor{host};
    std::vector<FakeUnit*> views;
    std::vector<ServerUnit*> authorityUnits;
    int frame = 0;
};

TEST_F(LogicPlaybackTest, AnAttackChangesTheCopysHealthOnTheFrameItsHitPassesAndShowsOneNumberPerHit) {
    FakeUnit& user = Place(0, 0);
    FakeUnit& target = Place(2, 1);
    MeleeWeapon weapon;
    host.weapon = &weapon;
    user.weapon = &weapon;
    user.animation->hitsAt = {0.4f, 0.6f};
    const int before = target.GetServerUnit()->health;

    processor.Add(DecidedShot(2), true, false);
    bool hitSeen = false;
    bool emptied = false;
    while (frame < 100 && !emptied) {
        const float elapsedBefore = user.animation->attackElapsed;
        emptied = Frame();
        const float elapsed = user.animation->attackElapsed;
        const bool passesFirstHit = elapsedBefore < 0.4f && elapsed >= 0.4f;
        if (!hitSeen && !passesFirstHit) {
            EXPECT_EQ(target.GetServerUnit()->health, before) << "at " << elapsed;
            EXPECT_TRUE(target.health.shown.empty());
        }
        if (passesFirstHit) {
            hitSeen = true;
            EXPECT_EQ(target.GetServerUnit()->health, before - 3);
            EXPECT_EQ(target.health.shown, (std::vector<int>{3}));
            EXPECT_EQ(target.animation->takeDamages, 1);
        }
    }
    EXPECT_TRUE(hitSeen);
    EXPECT_TRUE(emptied);
    // The second hit found no held number left: it finished the target instead of hitting again.
    EXPECT_EQ(target.health.shown, (std::vector<int>{3}));
    EXPECT_EQ(target.animation->takeDamages, 1);
    EXPECT_EQ(target.GetServerUnit()->health, before - 3);
    EXPECT_EQ(user.animation->attacks, 1);
    EXPECT_FALSE(processor.IsWorking());
}

TEST_F(LogicPlaybackTest, AnAttackWhoseAnimationSendsNoHitIsReplayedOnceTheAttackEnds) {
    FakeUnit& user = Place(0, 0);
    FakeUnit& target = Place(2, 1);
    MeleeWeapon weapon;
    host.weapon = &weapon;
    user.weapon = &weapon;
    user.animation->attackLength = 0.5f;
    const int before = target.GetServerUnit()->health;
    processor.Add(DecidedShot(2), true, false);
    while (frame < 100 && user.animation->attackElapsed < 0.5f) {
        Frame();
        if (user.animation->IsAttack()) {
            EXPECT_EQ(target.GetServerUnit()->health, before);
        }
    }
    EXPECT_NE(PlayOut(), -1);
    EXPECT_EQ(target.GetServerUnit()->health, before - 3);
}

TEST_F(LogicPlaybackTest, AUseWithoutAnAttackAnimationIsReplayedInItsFirstUsingFrameWithoutTurning) {
    FakeUnit& user = Place(0, 0);
    FakeUnit& target = Place(2, 1);
    const int before = target.GetServerUnit()->health;
    processor.Add(DecidedShot(2), true, false);
    // Rotate, camera, ready, then the first frame of the use replays it.
    for (int k = 0; k < 3; ++k) {
        Frame();
    }
    EXPECT_EQ(target.GetServerUnit()->health, before);
    Frame();
    EXPECT_EQ(target.GetServerUnit()->health, before - 3);
    EXPECT_EQ(user.rotations, 0);
    EXPECT_EQ(user.animation->attacks, 0);
    EXPECT_NE(PlayOut(), -1);
}

TEST_F(LogicPlaybackTest, AMoveFiresATriggerZoneOnTheZonesCellWhenTheUnitArrivesThere) {
    FakeUnit& walker = Place(0, 0);
    TriggerZoneData zone(5, false);
    zone.cells = {copy->GetCell(2, 0)};
    copy->GetTriggerZones().push_back(zone);
    ZoneEntries entries;
    entries.frame = &frame;
    copy->AddGameEventsListener(&entries);
    int arrivedOnZone = -1;
    processor.Add(DecidedMove(4), true, false);
    for (int k = 0; k < 200 && processor.IsWorking(); ++k) {
        Frame();
        if (arrivedOnZone < 0 && walker.GetCell() == map->GetCell(2, 0)) {
            arrivedOnZone = frame;
        }
    }
    copy->RemoveGameEventsListener(&entries);
    EXPECT_EQ(entries.cells, (std::vector<std::string>{"2,0"}));
    EXPECT_EQ(entries.frames, (std::vector<int>{arrivedOnZone}));
    EXPECT_GT(arrivedOnZone, 1);  // walked there, not put there
    EXPECT_EQ(walker.GetCell(), map->GetCell(4, 0));
    EXPECT_EQ(walker.GetServerUnit()->GetCell(), copy->GetCell(4, 0));
    EXPECT_EQ(walker.GetTransform().position(), map->GetCell(4, 0)->position);
    EXPECT_NE(std::find(host.sent.begin(), host.sent.end(), GameLogicEvents::EndMove), host.sent.end());
}

TEST_F(LogicPlaybackTest, AKillWhoseUnitsSendNoNotificationEndsByItsTimeout) {
    Place(0, 0);
    FakeUnit& doomed = Place(2, 1, false);
    UnitTurnEvent turn;
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(doomed.GetId(), false));
    processor.Add(turn);
    const int frames = PlayOut();
    EXPECT_TRUE(doomed.GetServerUnit()->IsDead());
    EXPECT_EQ(doomed.GetServerUnit()->GetCell(), nullptr);
    // The kill itself takes a few frames; the wait for a notification lasts the timeout.
    const int timeoutFrames = static_cast<int>(KillUnitsLogic::CONFIRM_TIMEOUT / kFrame);
    EXPECT_GE(frames, timeoutFrames);
    EXPECT_LE(frames, timeoutFrames + 6);
}

TEST_F(LogicPlaybackTest, AKillThatIsReportedEndsWithoutWaitingForTheTimeout) {
    Place(0, 0);
    FakeUnit& doomed = Place(2, 1);
    UnitTurnEvent turn;
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(doomed.GetId(), false));
    processor.Add(turn);
    const int frames = PlayOut();
    EXPECT_NE(frames, -1);
    EXPECT_LT(frames, static_cast<int>(KillUnitsLogic::CONFIRM_TIMEOUT / kFrame));
}

}  // namespace
}  // namespace BrasskeepClient
