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
#include "battle/logic/use_card_logic.h"
#include "battle/views/i_game_events_handler.h"
#include "battle/views/i_weapon.h"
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
#include "rules/level/level_file.h"
#include "services/link/server_request.h"
#include "tests/battle/logic/fake_logic_host.h"
#include "tests/battle/logic/fake_views.h"
#include "tests/battle/support/battle_fixtures.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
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
// Tenths do not sum exactly in floating point, so tests built on this frame look for a time being
// passed rather than met.
constexpr float kFrame = 0.1f;

// A weapon with an attack animation; its projectiles, if it fires any, fly for flightTime.
class MeleeWeapon final : public IWeapon {
  public:
    bool HasAnimationType() const override { return hasAnimation; }
    IWeaponFxHolder* GetWeaponFx() override { return nullptr; }
    bool OnHitEffectsInAnimation() const override { return false; }
    // The returned flight time is how long the logic holds the result back after the shot. The aim
    // is kept so that a test can compare where the projectile was sent.
    float SpawnBullet(Platform::Vector3 target, bool /*alignHeight*/) override {
        ++bullets;
        aims.push_back(target);
        return flightTime;
    }
    const Platform::Transform* GetSpawnBulletPoint() const override { return spawnPoint; }
    bool hasAnimation = true;
    const Platform::Transform* spawnPoint = nullptr;
    std::vector<Platform::Vector3> aims;
    float flightTime = 0.0f;
    int bullets = 0;
};

// Writes down, for each zone entry on the copy, where the entering unit stood.
class ZoneEntries final : public GameEvents::IGameEventsListener {
  public:
    // The unit's cell is read while the event is being delivered, so it shows where the unit stood
    // at that moment and not where the walk ended. The frame pointer must be set before a zone can
    // fire, because it is dereferenced unchecked; walker may stay null and then records false.
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        if (e->id == GameEventType::EnterTriggerZone) {
            const auto* entry = e->As<GameEvents::GameEnterTriggerZoneEvent>();
            const CellData* cell =
                entry != nullptr && entry->unit != nullptr ? entry->unit->GetCell() : nullptr;
            // Written as text, for example "2,0", so that a unit standing on no cell can be told
            // apart as "none".
            cells.push_back(cell != nullptr ? std::to_string(cell->i) + "," + std::to_string(cell->j)
                                            : "none");
            frames.push_back(*frame);
            walking.push_back(walker != nullptr && walker->IsWalk());
        }
    }
    // Points at the fixture's counter, so the value stored is that of the frame in which the event
    // came.
    const int* frame = nullptr;
    const IUnitAnimation* walker = nullptr;
    // Grows together with cells and frames: the same index in the three lists describes one entry.
    std::vector<bool> walking;
    std::vector<std::string> cells;
    std::vector<int> frames;
};

// Holds the same row twice: the authority's level, on which shots are decided, and the client's
// copy, on which they are played back. A test places units, adds a decided event to the processor,
// runs frames and then looks at the copy and the views. Nothing passes from the authority to the
// copy except through such an event.
class LogicPlaybackTest : public BrasskeepTest::RulesTables {
  public:
    static constexpr const char* kRow = ".....";

    void SetUp() override {
        RulesTables::SetUp();
        GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(1)});
        GameData::CardData gun = BrasskeepTest::MakeCard(kGun, 50);
        gun.accuracy = 100;
        // Together with the rolls scripted in DecidedShot these make a hit take 3 health, which is
        // the number the tests subtract.
        gun.actionParameters = {3, 3, 0};
        GameData::CardData move = BrasskeepTest::MakeCard(kMoveCard);
        move.type = GameData::CardData::Type::Move;
        // The longest walk in these tests is the four steps from cell 0 to cell 4.
        move.movePoints = 4;
        GameData::CardsDB::SetItems({gun, move});
        // Full damage for the cover ids 0 to 3, so the expected 3 does not depend on the cover a
        // target has.
        for (int cover = 0; cover < 4; ++cover) {
            GameData::CoverData record;
            record.id = cover;
            record.damagePercent = 100;
            BrasskeepTest::AddRecord<GameData::CoversDB>(record);
        }
        // Both levels come from the same row, so a cell index or a unit id in an event means the
        // same on either. The flag tells the authority's level from the client's.
        authority = BrasskeepTest::MakeLevel(kRow, true);
        copy = BrasskeepTest::MakeLevel(kRow, false);
        for (int i = 0; i < 5; ++i) {
            Platform::GameObject& o = engine.CreateObject("cell " + std::to_string(i));
            // The centre of a cell one unit wide: cell 2 stands at x = 2.5. This has to agree with
            // the cell size given to the map's Setup below.
            o.transform().SetPosition({static_cast<float>(i) + 0.5f, 0.0f, 0.5f});
            o.AddComponent<Cell>();
        }
        Platform::GameObject& mapObject = engine.CreateObject("CellMap");
        // The map stays inactive until Setup has given it its size, and it is switched on after
        // the cell objects exist.
        mapObject.SetActive(false);
        map = &mapObject.AddComponent<CellMap>();
        map->Setup(5, 1, 1.0f);
        mapObject.SetActive(true);
        // The host is given the copy and not the authority's level, so the logics can change the
        // client's side alone.
        host.level = copy.get();
        host.map = map;
        host.processor = &processor;
        host.deltaTime = kFrame;
    }

    // The same unit on both levels, and its view on the copy's.
    FakeUnit& Place(int i, int team, bool sendsNotifications = true) {
        // One entry goes into authorityUnits and one into views per call, so an index names the
        // same unit in both. DecidedShot relies on this when a test passes the index of a unit it
        // has just placed.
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
        // Left empty, the view has nothing to report through. A kill of such a unit then gets no
        // confirmation and has to end by its timeout.
        BrasskeepTest::SendLogicEvent send;
        if (sendsNotifications) {
            send = [this](GameLogicEvents id, GameLogicEventArgs args) { host.SendEvent(id, args); };
        }
        view.Bind(*unit, *map, send);
        // The two lists serve different readers: the logics find units through the host, while
        // Frame advances the clips of those in views. A view added to the host alone is found but
        // its animation stands still.
        host.units.push_back(&view);
        views.push_back(&view);
        return view;
    }

    // What the authority decided for a use of the gun on (i, 0) by the first unit placed (or the
    // one placed at userIndex), as the client receives it.
    std::shared_ptr<CardUsedEvent> DecidedShot(int i, std::size_t userIndex = 0) {
        // Runs the real rules on the authority's units. The index is checked by at(), so a call
        // before the first Place throws instead of reading past the end.
        ServerUnit* user = authorityUnits.at(userIndex);
        auto processor = std::make_shared<UseCardProcessor>();
        // The rolls are handed out in this order and have to be in place before Use asks for them.
        BrasskeepTest::ScopedRandom random{3, 0};  // the damage roll, a hit
        processor->Setup(user, GameData::CardsDB::Get(kGun), 1, authority->GetCell(i, 0), authority.get(),
                         false);
        // Must come before the event is built, since the event carries what the processor decided.
        // The copy is not touched here: its health changes only when the event is played.
        processor->Use();
        const CardUsedEvent decided(user->id, kGun, i, 0, processor, UseCardRequest::ACTION_USE, 1, 1, 1);
        // Written and read back, so the playback works with what survives the message format and
        // not with the authority's own processor object.
        return std::static_pointer_cast<CardUsedEvent>(
            MessageCatalogue::ReadEvent(MessageCatalogue::WriteEvent(decided)));
    }

    // A move carries no decided result, hence the null processor: just the end cell is sent, and
    // the client finds the path on its copy. The mover is the first unit placed, so one must
    // exist.
    std::shared_ptr<CardUsedEvent> DecidedMove(int i) {
        auto e = std::make_shared<CardUsedEvent>(views.front()->GetId(), kMoveCard, i, 0, nullptr,
                                                 UseCardRequest::ACTION_MOVE, 0, 1, 0);
        return e;
    }

    // One frame: the clips move on, then the playback. True when the playback queue emptied.
    bool Frame() {
        // Counted before anything runs, so an event raised during the first frame is recorded as
        // frame 1.
        ++frame;
        // Clips move before the playback, so a moment a clip sends in this frame is already known
        // when the processor updates. The other order would delay its effect by one frame. Clips
        // step by kFrame, while the processor reads the host's deltaTime, so a test that changes
        // the latter leaves the clips' pace alone.
        for (FakeUnit* view : views) {
            view->animation->Tick(kFrame, view, [this](GameLogicEvents id, GameLogicEventArgs args) {
                host.SendEvent(id, args);
            });
        }
        return processor.Update();
    }
    // Frames until the queue empties; the number of frames, or -1 past the limit.
    int PlayOut(int limit = 200) {
        // Counts from 1 and from this call, not from the start of the test. Even when nothing is
        // left to play one frame is spent finding that out, so 1 is the smallest answer.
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
    // Built on the host and declared after it, so it is destroyed first. The host holds a pointer
    // back to it, set in SetUp.
    LogicProcessor processor{host};
    // Plain pointers to components that belong to the engine's objects.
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
    // Two hits are set for a shot that decided a single damage number. This shows that the number
    // is applied at the first hit and not applied again at the second.
    user.animation->hitsAt = {0.4f, 0.6f};
    const int before = target.GetServerUnit()->health;

    processor.Add(DecidedShot(2), true, false);
    bool hitSeen = false;
    bool emptied = false;
    while (frame < 100 && !emptied) {
        // Read before and after the frame, because the clip steps over the hit time rather than
        // landing on it. The hit's frame is the one that starts below 0.4 and ends at or above it.
        const float elapsedBefore = user.animation->attackElapsed;
        emptied = Frame();
        const float elapsed = user.animation->attackElapsed;
        const bool passesFirstHit = elapsedBefore < 0.4f && elapsed >= 0.4f;
        // Holds the copy to its old health in the frames before the hit. Frames after it are
        // covered by the checks that follow the loop.
        if (!hitSeen && !passesFirstHit) {
            EXPECT_EQ(target.GetServerUnit()->health, before) << "at " << elapsed;
            EXPECT_TRUE(target.health.shown.empty());
        }
        if (passesFirstHit) {
            hitSeen = true;
            // Health, the number shown and the flinch are all expected within the same frame as
            // the hit.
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
    // No hit time is set, so the clip runs its half second without sending one, and the end of the
    // attack is the sole cue left for the replay.
    user.animation->attackLength = 0.5f;
    const int before = target.GetServerUnit()->health;
    processor.Add(DecidedShot(2), true, false);
    while (frame < 100 && user.animation->attackElapsed < 0.5f) {
        Frame();
        // Checked only while the clip still attacks: in the frame that ends it the playback runs
        // after the clip and may already have applied the result.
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
    // Neither the host nor the user is given a weapon in this test, so there is no attack clip to
    // wait for.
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
    // The zone takes its cell from the copy, because the walk is played there and the entry is
    // raised by that level.
    zone.cells = {copy->GetCell(2, 0)};
    copy->GetTriggerZones().push_back(zone);
    ZoneEntries entries;
    entries.frame = &frame;
    copy->AddGameEventsListener(&entries);
    // Stays at -1 if the view never reaches the zone's cell, and the later check for more than one
    // frame then fails.
    int arrivedOnZone = -1;
    processor.Add(DecidedMove(4), true, false);
    for (int k = 0; k < 200 && processor.IsWorking(); ++k) {
        Frame();
        // Keeps the first frame in which the view stands on the zone's cell. It is compared with
        // the frame of the event, so a zone that fired at the start or the end of the whole move
        // would be caught.
        if (arrivedOnZone < 0 && walker.GetCell() == map->GetCell(2, 0)) {
            arrivedOnZone = frame;
        }
    }
    // The listener is a local object and the copy outlives the test body, so it has to be taken
    // off before it goes.
    copy->RemoveGameEventsListener(&entries);
    EXPECT_EQ(entries.cells, (std::vector<std::string>{"2,0"}));
    EXPECT_EQ(entries.frames, (std::vector<int>{arrivedOnZone}));
    EXPECT_GT(arrivedOnZone, 1);  // walked there, not put there
    EXPECT_EQ(walker.GetCell(), map->GetCell(4, 0));
    // The view and the rules unit keep separate cells, one on the map and one on the level, and
    // both must have moved.
    EXPECT_EQ(walker.GetServerUnit()->GetCell(), copy->GetCell(4, 0));
    EXPECT_EQ(walker.GetTransform().position(), map->GetCell(4, 0)->position);
    EXPECT_NE(std::find(host.sent.begin(), host.sent.end(), GameLogicEvents::EndMove), host.sent.end());
}

TEST_F(LogicPlaybackTest, AZoneOnTheLastCellOfAWalkFiresOnceTheWalkHasStopped) {
    FakeUnit& walker = Place(0, 0);
    // One zone lies in the middle of the walk and one on its end cell, so the two entries can be
    // compared in a single move.
    for (const int cell : {2, 4}) {
        TriggerZoneData zone(cell, false);
        zone.cells = {copy->GetCell(cell, 0)};
        copy->GetTriggerZones().push_back(zone);
    }
    ZoneEntries entries;
    entries.frame = &frame;
    entries.walker = walker.animation;
    copy->AddGameEventsListener(&entries);
    processor.Add(DecidedMove(4), true, false);
    EXPECT_NE(PlayOut(), -1);
    copy->RemoveGameEventsListener(&entries);
    EXPECT_EQ(entries.cells, (std::vector<std::string>{"2,0", "4,0"}));
    // Cell 2 is passed in mid-walk, so the unit is still walking when that zone fires. On cell 4
    // the walk is over before the zone fires, hence false.
    EXPECT_EQ(entries.walking, (std::vector<bool>{true, false}));
}

TEST_F(LogicPlaybackTest, AKillWhoseUnitsSendNoNotificationEndsByItsTimeout) {
    Place(0, 0);
    FakeUnit& doomed = Place(2, 1, false);
    UnitTurnEvent turn;
    // The list is optional and empty by default, so it has to be created before anything can be
    // pushed through it.
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(doomed.GetId(), false));
    processor.Add(turn);
    const int frames = PlayOut();
    EXPECT_TRUE(doomed.GetServerUnit()->IsDead());
    // A killed unit gives its cell back on the copy, not only its health.
    EXPECT_EQ(doomed.GetServerUnit()->GetCell(), nullptr);
    // The kill itself takes a few frames; the wait for a notification lasts the timeout.
    const int timeoutFrames = static_cast<int>(KillUnitsLogic::CONFIRM_TIMEOUT / kFrame);
    EXPECT_GE(frames, timeoutFrames);
    EXPECT_LE(frames, timeoutFrames + 6);
}

TEST_F(LogicPlaybackTest, AMalformedNotificationToAKillIsLoggedAndNeitherThrowsNorConfirmsIt) {
    Place(0, 0);
    FakeUnit& doomed = Place(2, 1, false);
    UnitTurnEvent turn;
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(doomed.GetId(), false));
    processor.Add(turn);
    int frames = 0;
    // The kill is queued first and becomes the running logic some frames later. The limit of 20
    // keeps a kill that never starts from hanging the test.
    while (frames < 20 && dynamic_cast<KillUnitsLogic*>(processor.GetLogic()) == nullptr) {
        Frame();
        ++frames;
    }
    ASSERT_NE(dynamic_cast<KillUnitsLogic*>(processor.GetLogic()), nullptr);
    BrasskeepTest::CaptureLog log;
    // The payload is empty where the logic expects to learn which unit is meant. It must be turned
    // down with a log line, without an exception escaping into the caller.
    EXPECT_NO_THROW(processor.OnEvent(GameLogicEvents::TakeDamage, std::monostate{}));
    EXPECT_TRUE(log.Contains("TakeDamage")) << "logged";
    // Adds to the frames already spent before the notification, so the bound below covers the
    // whole time since the kill was added. Had the empty notification been taken as a
    // confirmation, the total would fall short of it.
    frames += PlayOut();
    EXPECT_TRUE(doomed.GetServerUnit()->IsDead());
    EXPECT_GE(frames, static_cast<int>(KillUnitsLogic::CONFIRM_TIMEOUT / kFrame)) << "still waited";
}

TEST_F(LogicPlaybackTest, AnInstantKillNamingAUnitTheCopyLacksIsLogged) {
    FakeUnit& doomed = Place(2, 1);
    UnitTurnEvent turn;
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(
        std::make_shared<KillUnitsEvent>(std::vector<std::int32_t>{doomed.GetId(), 77}, true));
    processor.Add(turn);
    BrasskeepTest::CaptureLog log;
    // The kill was stored until this event. No frame is run afterwards, so the unit must be dead
    // by the time the call returns.
    processor.OnGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
        GameEventType::KillUnitsInTriggerZoneInstantly, 0, -1, -1));
    EXPECT_TRUE(doomed.GetServerUnit()->IsDead());
    EXPECT_TRUE(log.Contains("id=77")) << "the missing one is named";
}

TEST_F(LogicPlaybackTest, AKillThatIsReportedEndsWithoutWaitingForTheTimeout) {
    Place(0, 0);
    FakeUnit& doomed = Place(2, 1);
    UnitTurnEvent turn;
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(doomed.GetId(), false));
    processor.Add(turn);
    const int frames = PlayOut();
    // Needed beside the next check, because the -1 of a playback that never ends would also count
    // as less than the timeout.
    EXPECT_NE(frames, -1);
    EXPECT_LT(frames, static_cast<int>(KillUnitsLogic::CONFIRM_TIMEOUT / kFrame));
}

TEST_F(LogicPlaybackTest, AKilledMainHeroStaysOnItsCellOnlyForAHumanTeamWithTheReviveLeft) {
    struct Case {
        const char* what;
        int team;
        bool canRevive;
        bool staysOnCell;
    };
    const Case cases[] = {
        {"a human team's hero with the revive left", 0, true, true},
        {"the computer's hero", 1, true, false},
        {"a human team's hero with the revive used up", 0, false, false},
    };
    // Team 0 is played by a human and team 1 by the computer. The cases choose their hero's team
    // by these numbers.
    copy->SetTeamsHumanity(std::make_shared<const TeamsHumanity>(TeamsHumanity{{0, true}, {1, false}}));
    int cell = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case takes a fresh cell, since a hero that waits for its revive goes on occupying
        // the one it died on.
        FakeUnit& hero = Place(cell++, c.team);
        hero.GetServerUnit()->playerUnitType = AccountTypes::PlayerUnits::Hero;
        host.heroCanRevive = c.canRevive;
        UnitTurnEvent turn;
        turn.triggeredEvents.emplace();
        turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(hero.GetId(), false));
        processor.Add(turn);
        ASSERT_NE(PlayOut(), -1);
        EXPECT_TRUE(hero.GetServerUnit()->IsDead());
        // Being dead and having left the cell are separate outcomes: all three heroes die, and
        // only the first case keeps its place.
        EXPECT_EQ(hero.GetServerUnit()->GetCell() != nullptr, c.staysOnCell);
    }
}

// The quest objects' handler: what reached it.
class RecordingHandler final : public IGameEventsHandler {
  public:
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        // Keeps the kinds in the order they came, so a test sees what was passed on as well as
        // what was held back.
        heard.push_back(e->id);
    }
    void Update() override {}
    void SetIsLoading(bool isLoading) override { loading = isLoading; }
    void PrepareAfterLoading() override {}
    std::vector<GameEventType> heard;
    bool loading = false;
};

// A use without a decided result, which is enough for the routing cases: they look at what is
// queued and never play the use out.
std::shared_ptr<CardUsedEvent> DeathCardUse(std::int32_t unitId) {
    return std::make_shared<CardUsedEvent>(unitId, kGun, 0, 0, nullptr, UseCardRequest::ACTION_USE, 0, 1, 0);
}

// Each case sends one triggered event in a turn and looks at the queue and the host twice: right
// after the turn, and again after the counterpart, if there is one, has come.
TEST_F(LogicPlaybackTest, TriggeredEventsWaitForTheirCounterpartOrQueueTheirPlayback) {
    struct Case {
        const char* what;
        // A function and not a ready event, because the cases are written before the units are
        // placed and several of them need a unit's id.
        std::function<std::shared_ptr<AbstractGameEvent>(LogicPlaybackTest&)> event;
        std::size_t queued;  // game actions right after the turn
        std::size_t sent;    // events handed back to the driver
        // Empty for events that have no counterpart to wait for; the second set of numbers then
        // has to equal the first.
        std::function<void(LogicPlaybackTest&, LogicProcessor&)> release;  // the counterpart, if any
        std::size_t queuedAfter;
        std::size_t sentAfter;
        bool logicAfter;
    };
    using T = LogicPlaybackTest;
    using P = LogicProcessor;
    const std::vector<Case> cases = {
        {"a spawned unit waits for its spawned-unit game event",
         [](T&) {
             auto e = std::make_shared<SpawnedUnitEvent>();
             e->unitId = 9;
             return e;
         },
         0, 0,
         [](T&, P& p) {
             p.OnGameEvent(std::make_shared<GameEvents::GameUnitSpawnEvent>(8));  // not its unit
             p.OnGameEvent(std::make_shared<GameEvents::GameUnitSpawnEvent>(9));
         },
         0, 1, false},
        {"a spawn of a spawner the level does not have waits",
         [](T&) {
             auto e = std::make_shared<SpawnEvent>();
             e->spawnerId = 3;
             return e;
         },
         0, 0, nullptr, 0, 0, false},
        {"a card use is queued behind what is there", [](T& t) { return t.DecidedMove(2); }, 1, 0, nullptr, 1,
         0, false},
        {"a death card waits for its unit's death animation; with no logic running to drive it, it "
         "brings its own update action",
         [](T& t) { return std::make_shared<UnitDiedEvent>(DeathCardUse(t.views[1]->GetId())); }, 0, 0,
         [](T& t, P& p) {
             p.OnEvent(GameLogicEvents::Death, t.views[0]->GetId());  // another unit's death
             EXPECT_FALSE(p.HasLogic());
             p.OnEvent(GameLogicEvents::Death, t.views[1]->GetId());
         },
         1, 0, true},
        {"an overwatch shot queues its pop-up and its use, and sets the ammo at once",
         [](T& t) { return std::make_shared<OverwatchUsedEvent>(DeathCardUse(t.views[1]->GetId()), 1, 4); },
         2, 0, nullptr, 2, 0, false},
        {"a kill for a game event waits for it",
         [](T& t) { return std::make_shared<KillUnitsEvent>(t.views[1]->GetId(), true); }, 0, 0,
         [](T&, P& p) {
             // The kill was made with true, so it was stored instead of queued. This event brings
             // it into the queue, where it still waits for its turn.
             p.OnGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
                 GameEventType::KillUnitsWithQuestObjectId, 0, -1, -1));
         },
         1, 0, false},
        {"a kill of its own is queued",
         [](T& t) { return std::make_shared<KillUnitsEvent>(t.views[1]->GetId(), false); }, 1, 0, nullptr, 1,
         0, false},
        {"any other kind goes to the driver at once",
         [](T& t) { return std::make_shared<RemoveStatusEvent>(t.views[1]->GetId(), 2); }, 0, 1, nullptr, 0,
         1, false},
    };
    Place(0, 0);
    Place(2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.serverEvents.clear();
        // A fresh processor per case, so nothing stored or queued by one case can be released in
        // the next. The host is pointed at it because the actions reach their processor through
        // the host.
        LogicProcessor routed{host};
        host.processor = &routed;
        UnitTurnEvent turn;
        turn.triggeredEvents.emplace();
        // Kept so that the check below can compare the very object handed back and not just its
        // kind.
        const std::shared_ptr<AbstractGameEvent> triggered = c.event(*this);
        turn.triggeredEvents->push_back(triggered);
        BrasskeepTest::CaptureLog log;
        routed.Add(turn);
        EXPECT_EQ(routed.GetGameActions().size(), c.queued);
        EXPECT_EQ(host.serverEvents.size(), c.sent);
        // Only the last case sends at once, which is why the log line can name RemoveStatus.
        if (c.sent > 0) {
            EXPECT_EQ(host.serverEvents.back().e, triggered);
            EXPECT_TRUE(host.serverEvents.back().force);
            EXPECT_TRUE(log.Contains("Sending forced triggered event: RemoveStatus"));
        }
        if (c.release) {
            c.release(*this, routed);
        }
        EXPECT_EQ(routed.GetGameActions().size(), c.queuedAfter);
        EXPECT_EQ(host.serverEvents.size(), c.sentAfter);
        // An event that waited for its counterpart goes back unforced, unlike one that Add passes
        // straight on, which is forced.
        if (c.sentAfter > 0 && c.release) {
            EXPECT_FALSE(host.serverEvents.back().force);
        }
        EXPECT_EQ(routed.HasLogic(), c.logicAfter);
        // The case's processor ends with this pass of the loop, so the host must not keep pointing
        // at it.
        host.processor = &processor;
    }
    // No processor was updated in the loop, so the 4 rounds in slot 1 can only have been set when
    // the overwatch event was added.
    EXPECT_EQ(views[1]->GetServerUnit()->GetEquipment()[1].ammoCapacity, 4);
}

// A row of five cells whose last two belong to the spawner with quest object id 30, the copy's
// only spawner (id 0).
std::unique_ptr<LevelData> SpawnerRow() {
    LevelFile file;
    file.cellNumI = 5;
    file.cellNumJ = 1;
    for (std::uint8_t i = 0; i < 5; ++i) {
        file.cells.push_back({i, 0, false, CoverType::None, false});
        // Joins each cell to its right neighbour, which makes four links for five cells; the last
        // cell has none to join. The sum is an int, and braces do not allow narrowing, hence the
        // cast.
        if (i + 1 < 5) {
            file.links.push_back({i, 0, static_cast<std::uint8_t>(i + 1), 0});
        }
    }
    LevelFile::Spawner spawner;
    // The spawner and its units carry different quest object ids, 30 and 31. Spawn events name the
    // spawner's, so a mix-up of the two would not pass unnoticed.
    spawner.questObjectId = 30;
    spawner.team = 1;
    spawner.unitsQuestObjectId = 31;
    spawner.spawnUnitsCount = 1;
    spawner.cells = {{3, 0, UnitDirection::Left}, {4, 0, UnitDirection::Left}};
    spawner.units = {1};
    spawner.unitsLevel = {0};
    spawner.unitsWeight = {1};
    file.spawners = {spawner};
    auto level = std::make_unique<LevelData>(false);
    level->Init(file, false);
    return level;
}

// Names the spawner by its quest object id and not by its id in the level: 30 reaches the spawner
// whose id is 0.
std::shared_ptr<GameEvents::GameEvent> SpawnUnitsOf(std::int32_t questObjectId) {
    return std::make_shared<GameEvents::GameQuestObjectEvent>(GameEventType::SpawnUnits, questObjectId, -1,
                                                              -1);
}

TEST_F(LogicPlaybackTest,
       ASpawnersSpawnGoesToTheDriverAtOnceOnlyAfterTheStartOtherwiseWaitsForItsSpawnEvent) {
    struct Case {
        const char* what;
        bool spawnsOnStart;
        bool missionStarting;
        bool logicRunning;
        bool atOnce;
    };
    const std::vector<Case> cases = {
        {"a spawner of the start, once the mission runs", true, false, false, true},
        {"a spawner of the start while the mission starts", true, true, false, false},
        {"a spawner that spawns when its script says so", false, false, false, false},
        {"a spawner of the start while a logic plays", true, false, true, false},
    };
    // Lives outside the loop, because the host points at this level while the processors of the
    // cases work.
    const std::unique_ptr<LevelData> spawning = SpawnerRow();
    ASSERT_EQ(spawning->GetSpawners().size(), 1u);
    FakeUnit& user = Place(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.serverEvents.clear();
        host.spawnsOnStart = c.spawnsOnStart;
        host.missionStarting = c.missionStarting;
        LogicProcessor routed{host};
        host.processor = &routed;
        // Started while the host still shows the copy, since the user stands there. With no target
        // chosen the logic keeps running, which is the state this case is about.
        if (c.logicRunning) {
            routed.Add(&user, GameData::CardsDB::Get(kGun), 1, 1, UseCardRequest::ACTION_USE);
        }
        host.level = spawning.get();
        // Taken after the logic was started, because that brings an action into the queue too. The
        // checks below look at growth, so they hold with and without a running logic.
        const std::size_t queuedBefore = routed.GetGameActions().size();
        UnitTurnEvent turn;
        turn.triggeredEvents.emplace();
        const auto spawn = std::make_shared<SpawnEvent>(40, 0, 0, 0, 0, 0, 3, 0);
        turn.triggeredEvents->push_back(spawn);
        routed.Add(turn);
        // Adding the turn queues nothing in either outcome: the spawn is handed over or set aside.
        EXPECT_EQ(routed.GetGameActions().size(), queuedBefore);
        if (c.atOnce) {
            ASSERT_EQ(host.serverEvents.size(), 1u);
            EXPECT_EQ(host.serverEvents[0].e, spawn);
            EXPECT_FALSE(host.serverEvents[0].force);
        } else {
            EXPECT_TRUE(host.serverEvents.empty());
            // Another spawner's spawn event leaves it waiting; its own queues it, to be handed over
            // forced when its turn in the queue comes.
            routed.OnGameEvent(SpawnUnitsOf(99));
            EXPECT_EQ(routed.GetGameActions().size(), queuedBefore);
            routed.OnGameEvent(SpawnUnitsOf(30));
            EXPECT_EQ(routed.GetGameActions().size(), queuedBefore + 1);
            // Drops the running logic, which would otherwise hold the queue while it waits for a
            // target. The queued spawn is kept and has its turn next.
            routed.Clear();
            host.level = copy.get();
            // Clearing leaves the logic's own action to end first, so the spawn may need more than
            // one update. This calls Update directly, since no clip has to move, and its local
            // counter hides the fixture's.
            for (int frame = 0; frame < 3 && host.serverEvents.empty(); ++frame) {
                routed.Update();
            }
            ASSERT_EQ(host.serverEvents.size(), 1u);
            EXPECT_EQ(host.serverEvents[0].e, spawn);
            EXPECT_TRUE(host.serverEvents[0].force);
        }
        // Returns the host to the fixture's level and processor before this case's own goes out of
        // scope.
        routed.Clear();
        host.level = copy.get();
        host.processor = &processor;
    }
}

TEST_F(LogicPlaybackTest, ASpawnEventOfASpawnerWithNothingWaitingFailsOnlyWhileTheSpawnerHasRoom) {
    const std::unique_ptr<LevelData> spawning = SpawnerRow();
    host.level = spawning.get();
    LogicProcessor routed{host};
    // The inner catch compares the text and throws again, because EXPECT_THROW sees the type
    // alone. The message names the quest object id, 30.
    EXPECT_THROW(
        {
            try {
                routed.OnGameEvent(SpawnUnitsOf(30));
            } catch (const std::runtime_error& failure) {
                EXPECT_STREQ(failure.what(), "GameEvent for Spawner 30 can't find spawned units");
                throw;
            }
        },
        std::runtime_error);
    // Fills cells 3 and 4, all that the spawner has. With no room left it is normal that nothing
    // was spawned, so the same event must now pass quietly.
    for (const CellData* cell : spawning->GetSpawners()[0].cells) {
        spawning->map.GetCellData(cell->i, cell->j)->SetBusy(true);
    }
    EXPECT_NO_THROW(routed.OnGameEvent(SpawnUnitsOf(30)));
    EXPECT_FALSE(routed.HasGameActions());
    EXPECT_TRUE(host.serverEvents.empty());
    // The spawner level ends with this test, so the host goes back to the copy that belongs to the
    // fixture.
    host.level = copy.get();
}

// Each case sends game events to a fresh processor and compares two results: the kinds of action
// queued, in queue order, and what the handler of the quest objects was told.
TEST_F(LogicPlaybackTest, GameEventsOfTheCopyBecomeMessagesKillsDamageAndRemovals) {
    using E = GameEvents::GameEvent;
    // A delay of zero means the event is handled within the call itself.
    auto message = [](GameEventType id, float delay = 0.0f) {
        auto e = std::make_shared<E>(id);
        e->SetDelay(delay);
        return e;
    };
    struct Case {
        const char* what;
        std::function<void(LogicPlaybackTest&, LogicProcessor&)> send;
        std::string queue;  // the queued actions: M message, C call, U update
        std::vector<GameEventType> handlerHeard;
    };
    using T = LogicPlaybackTest;
    using P = LogicProcessor;
    const std::vector<Case> cases = {
        {"two game messages share one action",
         [&](T&, P& p) {
             p.OnGameEvent(message(GameEventType::GameMessage));
             p.OnGameEvent(message(GameEventType::GameMessage));
         },
         "M",
         {GameEventType::GameMessage, GameEventType::GameMessage}},
        {"a wave message gets its own",
         [&](T&, P& p) {
             p.OnGameEvent(message(GameEventType::GameMessage));
             p.OnGameEvent(message(GameEventType::GameCurrentWaveMessage));
         },
         "MM",
         {GameEventType::GameMessage, GameEventType::GameCurrentWaveMessage}},
        {"a reward message goes to the head",
         [&](T& t, P& p) {
             // Puts a move into the queue first, so the reward's message can be seen going in
             // front of it: "MU" and not "UM".
             p.Add(t.DecidedMove(2), true, false);
             p.OnGameEvent(std::make_shared<GameEvents::GameRewardEvent>(GameEventType::RewardCollected, 1, 2,
                                                                         GameEvents::RewardsList{}));
         },
         "MU",
         {GameEventType::RewardCollected}},
        {"a delayed event waits in a parallel call",
         [&](T&, P& p) { p.OnGameEvent(message(GameEventType::GameMessage, 1.5f)); },
         "C",
         {}},
        {"a restart reloads the scene and is not passed on",
         [&](T&, P& p) { p.OnGameEvent(message(GameEventType::RestartLevel)); },
         "",
         {}},
        {"quest damage is queued beside the rest",
         [&](T&, P& p) {
             p.OnGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
                 GameEventType::DamageUnitsWithQuestObjectId, 0, 2, -1));
         },
         "C",
         {GameEventType::DamageUnitsWithQuestObjectId}},
        {"a kill game event without a stored kill does nothing",
         [&](T&, P& p) {
             p.OnGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
                 GameEventType::KillUnitsWithQuestObjectIdNoRevive, 0, -1, -1));
         },
         "",
         {GameEventType::KillUnitsWithQuestObjectIdNoRevive}},
        {"a quest card command is queued",
         [&](T&, P& p) {
             p.OnGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
                 GameEventType::EquipCardWithObjectId, 0, kGun, 2));
         },
         "C",
         {GameEventType::EquipCardWithObjectId}},
        {"a rating change reaches the account",
         [&](T&, P& p) {
             p.OnGameEvent(std::make_shared<GameEvents::GameChangeRatingEvent>(
                 GameEventType::ChangeAccountRating, 11, 1));
         },
         "",
         {GameEventType::ChangeAccountRating}},
    };
    Place(0, 0);
    Place(2, 1);
    host.messages = std::make_unique<BrasskeepTest::FakeMessagesManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicProcessor routed{host};
        RecordingHandler handler;
        routed.SetGameEventsHandler(&handler);
        host.restarts = 0;
        // Cleared per case, so the check after the loop sees just the rating change sent by the
        // last one.
        host.ratings.clear();
        c.send(*this, routed);
        std::string queue;
        // Writes the queue as one letter per action. U is what remains when the action is neither
        // a message nor a call, so it is not a test for one exact type.
        for (const std::unique_ptr<AbstractGameAction>& action : routed.GetGameActions()) {
            queue += dynamic_cast<const GameMessageGameAction*>(action.get()) != nullptr ? 'M'
                     : dynamic_cast<const CallFuncGameAction*>(action.get()) != nullptr  ? 'C'
                                                                                         : 'U';
        }
        EXPECT_EQ(queue, c.queue);
        EXPECT_EQ(handler.heard, c.handlerHeard);
    }
    EXPECT_EQ(host.ratings, (std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 1}}));
    EXPECT_TRUE(host.heroCanRevive);  // the kill without a stored kill left the revive alone
}

TEST_F(LogicPlaybackTest, ADelayedGameEventIsHandledAfterItsDelayBesideTheRunningActions) {
    auto delayed = std::make_shared<GameEvents::GameEvent>(GameEventType::GameMessage);
    delayed->SetDelay(1.5f);
    host.messages = std::make_unique<BrasskeepTest::FakeMessagesManager>();
    processor.AddGameAction(std::make_unique<TimerGameAction>(host, 10.0f), -1);
    auto& running = *processor.GetGameActions().front();
    // A parallel action does not hold up those behind it. Without this the ten-second timer would
    // keep the delayed call from counting down.
    running.isParallel = true;
    processor.OnGameEvent(delayed);
    // The delayed event first sits in the queue as a call. A message action appearing there is the
    // sign that the event itself has been handled.
    auto handled = [this] {
        return std::ranges::any_of(processor.GetGameActions(),
                                   [](const std::unique_ptr<AbstractGameAction>& a) {
                                       return dynamic_cast<const GameMessageGameAction*>(a.get()) != nullptr;
                                   });
    };
    int frames = 0;
    while (!handled() && frames < 100) {
        processor.Update();
        ++frames;
    }
    EXPECT_EQ(frames, 15);                             // 1.5 s of 0.1 s frames, beside the parallel timer
    EXPECT_EQ(processor.GetGameActions().size(), 2u);  // the timer still runs
    // Nobody closes the fake message, so the timer and the message action are both still there.
    // The next event must make three at once, and as a message rather than as a call that waits.
    processor.SetIsLoading(true);
    auto another = std::make_shared<GameEvents::GameEvent>(GameEventType::GameCurrentWaveMessage);
    another->SetDelay(1.5f);
    processor.OnGameEvent(another);  // while a saved battle is restored: at once
    EXPECT_EQ(processor.GetGameActions().size(), 3u);
    EXPECT_NE(dynamic_cast<const GameMessageGameAction*>(processor.GetGameActions().back().get()), nullptr);
}

TEST_F(LogicPlaybackTest, ADeadUnitLeavesOnceNoLogicRunsAndItsDeathIsOver) {
    Place(0, 0);
    FakeUnit& dead = Place(2, 1);
    // The rules unit is killed and the clip started by hand, because no logic runs here that would
    // do either.
    dead.GetServerUnit()->Kill(dead.GetServerUnit());
    dead.animation->Death();
    processor.OnGameEvent(
        std::make_shared<GameEvents::GameUnitEvent>(GameEventType::UnitDied, dead.GetServerUnit()));
    // Update alone, without Frame, leaves the death clip where it is, so the unit must not be
    // removed yet.
    processor.Update();
    EXPECT_TRUE(host.removed.empty());  // its death still plays
    // Ten frames carry the clip through to its end, after which the unit is due to leave.
    for (int k = 0; k < 10; ++k) {
        Frame();
    }
    EXPECT_EQ(host.removed, (std::vector<IUnit*>{&dead}));

    BrasskeepTest::CaptureLog log;
    // Put on the copy without a view and without being announced as created. That makes it truly
    // unknown, so its death is logged instead of being kept for a later view.
    ServerUnit* stranger = BrasskeepTest::PlaceUnit(*copy, 4, 0, 1);
    processor.OnGameEvent(std::make_shared<GameEvents::GameUnitEvent>(GameEventType::UnitDied, stranger));
    EXPECT_TRUE(log.Contains("GameLogic: Can't find unit with id " + std::to_string(stranger->id)));
}

// Hands the copy's game events to the processor, as the battle driver does, while it lives.
class GameEventsRelay final : public GameEvents::IGameEventsListener {
  public:
    // Registers itself with the level, so both the level and the processor have to outlive it.
    GameEventsRelay(LevelData& level, LogicProcessor& processor) : level_(level), processor_(processor) {
        level_.AddGameEventsListener(this);
    }
    ~GameEventsRelay() override { level_.RemoveGameEventsListener(this); }
    // A copy would never have been registered, yet its destructor would take itself off the
    // level's list.
    GameEventsRelay(const GameEventsRelay&) = delete;
    GameEventsRelay& operator=(const GameEventsRelay&) = delete;
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        processor_.OnGameEvent(e);
    }

  private:
    LevelData& level_;
    LogicProcessor& processor_;
};

TEST_F(LogicPlaybackTest, ADeathCardWhoseDeathAnimationCannotComePlaysAllTheSameBeforeItsUserLeaves) {
    struct Case {
        const char* what;
        bool hidden;          // the view is hidden, as an enemy mine's is
        bool killedByALogic;  // a kill event's logic, else a death with no logic running
    };
    const Case cases[] = {
        {"a hidden view killed by a kill event", true, true},
        {"a hidden view dying while no logic runs", true, false},
        {"a shown view whose death ends without its death-card moment", false, true},
    };
    // Stands on cell 0, at which the death cards of all three cases are aimed.
    FakeUnit& target = Place(0, 0);
    // Carries the deaths raised by the copy to the processor, which otherwise would not hear that
    // a unit has died.
    GameEventsRelay relay(*copy, processor);
    int cell = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUnit& dying = Place(cell, 1);
        // The position of the unit just placed. DecidedShot needs it to let the dying unit, and
        // not the first one, use the card.
        const std::size_t dyingIndex = authorityUnits.size() - 1;
        ++cell;
        if (c.hidden) {
            dying.gameObject().SetActive(false);
        }
        // Read anew in each case, because the same target loses 3 health every time.
        const int before = target.GetServerUnit()->health;
        UnitTurnEvent turn;
        turn.triggeredEvents.emplace();
        if (c.killedByALogic) {
            turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(dying.GetId(), false));
        }
        // The shot is decided on the authority, where the unit is still alive. The client gets it
        // together with the kill and has to hold it until the death has played or cannot play.
        turn.triggeredEvents->push_back(std::make_shared<UnitDiedEvent>(DecidedShot(0, dyingIndex)));
        processor.Add(turn);
        // The death comes straight from the rules, after the card was stored. With no logic
        // running, the death itself must set the card off.
        if (!c.killedByALogic) {
            dying.GetServerUnit()->Kill(dying.GetServerUnit());
        }
        ASSERT_NE(PlayOut(), -1);
        EXPECT_TRUE(dying.GetServerUnit()->IsDead());
        EXPECT_FALSE(processor.HasPendingDeathCards());
        EXPECT_EQ(target.GetServerUnit()->health, before - 3);  // the death card was replayed
        EXPECT_FALSE(processor.IsWorking());
        // The list grows over the cases, so the last entry is the unit of this one.
        EXPECT_EQ(host.removed.back(), &dying);
    }
}

TEST_F(LogicPlaybackTest, AUnitKilledAtOnceBeforeItsViewIsBoundDiesAndLeavesOnceTheViewIsThere) {
    // The spawn itself set the quest's instant kill off: the copy has the unit, the scene not yet.
    ServerUnit* spawned = BrasskeepTest::PlaceUnit(*copy, 3, 0, 1);
    // Announces the unit on the level without any view for it. This is what separates it from a
    // unit the client knows nothing about.
    copy->UnitCreated(spawned);
    UnitTurnEvent turn;
    turn.triggeredEvents.emplace();
    turn.triggeredEvents->push_back(std::make_shared<KillUnitsEvent>(spawned->id, true));
    processor.Add(turn);
    processor.OnGameEvent(std::make_shared<GameEvents::GameQuestObjectEvent>(
        GameEventType::KillUnitsInTriggerZoneInstantly, 0, -1, -1));
    // The rules unit dies within the call, although there is no view to play a death on.
    EXPECT_TRUE(spawned->IsDead());
    BrasskeepTest::CaptureLog log;
    processor.OnGameEvent(std::make_shared<GameEvents::GameUnitEvent>(GameEventType::UnitDied, spawned));
    EXPECT_FALSE(log.Contains("Can't find unit"));
    // A frame without the view: the pending removal must get through it and still be there
    // afterwards.
    Frame();

    Platform::GameObject& o = engine.CreateObject("spawned view");
    auto& animation = o.AddComponent<FakeAnimation>();
    auto& view = o.AddComponent<FakeUnit>();
    view.animation = &animation;
    view.Bind(*spawned, *map, {});
    // Added to the host but not to the fixture's views, so Frame never moves its clip. The unit
    // has to leave without a death animation being played out.
    host.units.push_back(&view);
    for (int k = 0; k < 3; ++k) {
        Frame();
    }
    EXPECT_EQ(host.removed, (std::vector<IUnit*>{&view}));
    // Hidden as well as reported for removal, so a unit that is already dead does not stay
    // visible.
    EXPECT_FALSE(o.activeSelf());
}

TEST_F(LogicPlaybackTest, AQuestEquipCommandEquipsTheLivingUnitsOfItsQuestObjectWhenItsTurnComes) {
    FakeUnit& alive = Place(0, 0);
    FakeUnit& dead = Place(2, 1);
    copy->UnitCreated(alive.GetServerUnit());  // listed among the level's units
    copy->UnitCreated(dead.GetServerUnit());
    dead.GetServerUnit()->Kill(dead.GetServerUnit());
    // The event names the card by kGun and the equipment slot by 2, as the checks below show.
    processor.OnGameEvent(
        std::make_shared<GameEvents::GameQuestObjectEvent>(GameEventType::EquipCardWithObjectId, 0, kGun, 2));
    EXPECT_EQ(alive.GetServerUnit()->GetEquipment()[2].card, nullptr);  // queued, not yet played
    processor.Update();
    // Asserted, because the next line reads through the pointer.
    ASSERT_NE(alive.GetServerUnit()->GetEquipment()[2].card, nullptr);
    EXPECT_EQ(alive.GetServerUnit()->GetEquipment()[2].card->id, kGun);
    EXPECT_EQ(dead.GetServerUnit()->GetEquipment()[2].card, nullptr);
}

TEST_F(LogicPlaybackTest, ARangedAttackIsReplayedWhenItsProjectileArrivesNotAtTheShot) {
    FakeUnit& user = Place(0, 0);
    FakeUnit& target = Place(2, 1);
    MeleeWeapon weapon;
    weapon.flightTime = 0.25f;
    host.weapon = &weapon;
    user.weapon = &weapon;
    // Much longer than the flight, so the attack is still running when the projectile lands. The
    // replay therefore cannot have come from the end of the attack, which is the fallback when no
    // hit is sent.
    user.animation->attackLength = 2.0f;
    const int before = target.GetServerUnit()->health;
    processor.Add(DecidedShot(2), true, false);
    while (frame < 100 && !user.animation->IsAttack()) {
        Frame();
    }
    Frame();
    // Sent by hand in place of the clip, so the flight starts at a known frame.
    processor.OnEvent(GameLogicEvents::HitSpawnBullet, &user);  // the shot
    EXPECT_EQ(weapon.bullets, 1);
    Frame();
    Frame();
    EXPECT_EQ(target.GetServerUnit()->health, before);  // 0.2 s into a 0.25 s flight
    // The third frame brings the time since the shot to 0.3 s, past the 0.25 s of the flight.
    Frame();
    EXPECT_EQ(target.GetServerUnit()->health, before - 3);
    EXPECT_EQ(target.health.shown, (std::vector<int>{3}));
    EXPECT_NE(PlayOut(), -1);
}

TEST_F(LogicPlaybackTest, AProjectileAimsAtTheTargetsHitPointElseAtTheMuzzlesHeightAboveTheTarget) {
    FakeUnit& user = Place(0, 0);
    FakeUnit& target = Place(2, 1);
    MeleeWeapon weapon;
    weapon.flightTime = 0.1f;
    Platform::GameObject& muzzle = engine.CreateObject("muzzle");
    // The muzzle is 0.9 above the user's position and a little to the side. Only the height may
    // appear in the second aim.
    muzzle.transform().SetPosition(user.GetTransform().position() + Platform::Vector3(0.3f, 0.9f, 0.0f));
    weapon.spawnPoint = &muzzle.transform();
    host.weapon = &weapon;
    user.weapon = &weapon;
    Platform::GameObject& hit = engine.CreateObject("hit point");
    hit.transform().SetPosition(target.GetTransform().position() + Platform::Vector3(0.0f, 1.3f, 0.1f));
    const Platform::Vector3 feet = target.GetTransform().position();
    // The first shot has a hit point, the second has none. The cast gives both list elements the
    // same type, without which the loop's list could not be deduced.
    for (Platform::Transform* hitPoint : {&hit.transform(), static_cast<Platform::Transform*>(nullptr)}) {
        target.hitPoint = hitPoint;
        processor.Add(DecidedShot(2), true, false);
        while (frame < 200 && !user.animation->IsAttack()) {
            Frame();
        }
        processor.OnEvent(GameLogicEvents::HitSpawnBullet, &user);
        // The first shot must be over before the next pass adds another, otherwise the wait for an
        // attack would see the old one.
        ASSERT_NE(PlayOut(), -1);
    }
    // The first aim is the hit point itself. The second is the target's position raised by the
    // muzzle's 0.9, so a shot over level ground flies flat.
    EXPECT_EQ(weapon.aims, (std::vector<Platform::Vector3>{hit.transform().position(),
                                                           feet + Platform::Vector3(0.0f, 0.9f, 0.0f)}));
}

TEST_F(LogicPlaybackTest, AReloadReloadsTheEventsSlotPlaysItsSoundAndEndsOnceTheDelayIsPassed) {
    FakeUnit& unit = Place(0, 0);
    ServerUnit* rules = unit.GetServerUnit();
    rules->Equip(GameData::CardsDB::Get(kGun), 1);
    // Emptied first, so that a full slot afterwards can only come from the reload.
    rules->SetAmmo(1, 0);
    const auto reload = std::make_shared<CardUsedEvent>(unit.GetId(), kGun, 0, 0, nullptr,
                                                        UseCardRequest::ACTION_RELOAD, 1, 1, 1);
    host.deltaTime = 0.125f;  // sums exactly
    processor.Add(reload, true, false);
    const int frames = PlayOut();
    EXPECT_EQ(rules->GetEquipment()[1].ammoCapacity, GameData::CardsDB::Get(kGun)->ammoCapacity);
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"weapons_reload"}));
    // Lock, change, then the first frame whose summed time exceeds 0.7 s (0.75 s).
    EXPECT_EQ(frames, 2 + 6);
}

TEST_F(LogicPlaybackTest, ALogicPreparedForAUnitTakesOverItsCurrentLogicLinkAndClearingDropsIt) {
    FakeUnit& unit = Place(0, 0);
    const auto first = std::make_shared<CardUsedEvent>(unit.GetId(), kGun, 0, 0, nullptr,
                                                       UseCardRequest::ACTION_RELOAD, 1, 1, 1);
    processor.Add(first, true, false);
    // Kept to compare addresses with the unit's link. It must not be read through after Clear,
    // which lets the logic go.
    AbstractLogic* running = processor.GetLogic();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(unit.GetCurrentLogic(), running);
    processor.Clear();
    // The unit holds a plain pointer to its logic, so dropping the logic has to reset it or the
    // unit would point at an object that is gone.
    EXPECT_EQ(unit.GetCurrentLogic(), nullptr);
    EXPECT_FALSE(processor.HasLogic());
}

TEST_F(LogicPlaybackTest, ACardUseForAUnitTheClientDoesNotHaveEndsWithoutReplaying) {
    // Places both units, in the order DecidedShot expects, and keeps only the second one's health.
    const int before = [&] {
        Place(0, 0);
        return Place(2, 1).GetServerUnit()->health;
    }();
    const std::shared_ptr<CardUsedEvent> shot = DecidedShot(2);
    // The shot is decided for a real unit and renamed afterwards, so everything in it is valid
    // except the user the client looks up.
    shot->unitId = 77;
    processor.Add(shot, true, false);
    // One frame is the shortest playback there is: without its unit the use does not go through
    // turning, camera or attack.
    EXPECT_EQ(PlayOut(), 1);
    EXPECT_EQ(views[1]->GetServerUnit()->health, before);
}

TEST_F(LogicPlaybackTest, APreparedCardEndsUnsentWithoutASelectionOfItsKindOrWhenCancelledWhileChoosing) {
    FakeUnit& unit = Place(0, 0);
    Place(2, 1);
    const GameData::CardsDB::Record gun = GameData::CardsDB::Get(kGun);
    // A changed copy, so the card in the table keeps its selection for the second half of the
    // test.
    auto unknown = std::make_shared<GameData::CardData>(*gun);
    unknown->selectionType = static_cast<GameData::CardData::SelectionType>(3);

    // No selection for the kind: it ends in its first frame, having asked for nothing.
    processor.Add(&unit, unknown, 1, 1, UseCardRequest::ACTION_USE);
    const auto* lone = dynamic_cast<const UseCardLogic*>(processor.GetLogic());
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetSelectLogic(), nullptr);
    EXPECT_EQ(PlayOut(), 1);

    // Its target still being chosen: it may be cancelled, and then asks for nothing either.
    processor.Add(&unit, gun, 1, 1, UseCardRequest::ACTION_USE);
    const auto* choosing = dynamic_cast<const UseCardLogic*>(processor.GetLogic());
    ASSERT_NE(choosing, nullptr);
    EXPECT_NE(choosing->GetSelectLogic(), nullptr);
    // Nobody picks a target, so after five frames the logic is still waiting and the limit is
    // reached.
    EXPECT_EQ(PlayOut(5), -1);
    EXPECT_EQ(choosing->GetCurrentState(), UseCardLogic::State::SelectTarget);
    EXPECT_TRUE(processor.CanBeCanceled());
    // The logic is released here, so its state is read through the pointer before this and not
    // after.
    processor.Clear();
    EXPECT_EQ(unit.GetCurrentLogic(), nullptr);
    EXPECT_EQ(PlayOut(), 1);
    // Covers both halves: neither the card without a selection nor the cancelled one has put a
    // request in the queue.
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
}

TEST_F(LogicPlaybackTest, AMoveTheCopyFindsNoPathForPutsTheUnitOnItsEndCellAndEnds) {
    FakeUnit& walker = Place(0, 0);
    Place(2, 1);  // blocks the only row
    processor.Add(DecidedMove(4), true, false);
    EXPECT_NE(PlayOut(), -1);
    // The authority has already decided the move, so the client must end up in agreement with it
    // even where its own copy shows no way through. View and rules unit are both put on the end
    // cell.
    EXPECT_EQ(walker.GetCell(), map->GetCell(4, 0));
    EXPECT_EQ(walker.GetServerUnit()->GetCell(), copy->GetCell(4, 0));
}

TEST_F(LogicPlaybackTest, AMoveToItsOwnCellWalksNowhereAndEnds) {
    FakeUnit& walker = Place(1, 0);
    processor.Add(DecidedMove(1), true, false);
    EXPECT_NE(PlayOut(), -1);
    // The unit already stands on its end cell, so no cell is entered. The end of the move is still
    // announced, because whatever waits for it would otherwise wait on.
    EXPECT_EQ(walker.cellChanges, 0);
    EXPECT_NE(std::find(host.sent.begin(), host.sent.end(), GameLogicEvents::EndMove), host.sent.end());
}

// The server sends the facing a move ends with while the walk still plays: the walk's own turns
// must not overwrite it.
TEST_F(LogicPlaybackTest, AFacingThatArrivesDuringTheWalkIsTheOneTheMoveEndsWith) {
    FakeUnit& walker = Place(0, 0);
    processor.Add(DecidedMove(4), true, false);
    // One frame starts the move, so the facing below arrives in the middle of it and not before.
    Frame();
    ASSERT_TRUE(processor.IsWorking());
    processor.OnServerEvent(BrasskeepServer::UnitChangedDirectionEvent(BrasskeepServer::UnitDirection::Down));
    EXPECT_NE(PlayOut(), -1);
    EXPECT_EQ(walker.GetCell(), map->GetCell(4, 0));
    // Place faced the unit to the right and the walk runs along the row, so Down can only come
    // from the event.
    EXPECT_EQ(walker.GetServerUnit()->direction, BrasskeepServer::UnitDirection::Down);
}

}  // namespace
}  // namespace BrasskeepClient
