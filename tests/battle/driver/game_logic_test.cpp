// The battle driver on the engine stand-in, over the packaged tutorial scene and the offline
// local server: frames are stepped by the test, the requests go through the facade's queue and
// the wire form, and the scene's views are the presentation's own.

#include "battle/driver/game_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_utils.h"
#include "battle/ai/brain.h"
#include "battle/cells/cell_map.h"
#include "battle/logic/game_actions.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_health.h"
#include "battle/views/i_unit.h"
#include "foundation/core/game_utils.h"
#include "foundation/files/account_files.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"
#include "platform/core/data_paths.h"
#include "platform/core/engine.h"
#include "platform/scene/camera.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/level/level_scene_setup.h"
#include "presentation/sound/sound_manager.h"
#include "protocol/events/battle_events.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/battle_requests.h"
#include "rules/gameevents/game_event.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/level/level_compare.h"
#include "rules/level/level_data.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"
#include "tests/battle/driver/driver_fixture.h"
#include "tests/services/facade_fixture.h"
#include "tests/support/error_of.h"

namespace BrasskeepClient {
namespace {

using namespace BrasskeepServer;

// SetUp uses this one string both as the scene's registered name and to build its file path,
// Scenes/foundry_gate.json, so the two cannot drift apart.
constexpr const char* kTutorialScene = "foundry_gate";
// Engine seconds per step. The frame limits below are counted in it: 400 frames are 20 seconds of
// battle time and 40000 are 2000, however quickly the test itself runs.
constexpr float kFrame = 0.05f;
constexpr auto& kIgnored = BrasskeepTest::kCopyIgnores;
using BrasskeepTest::SeededBattle;

// A test takes the driver from LoadTutorial when it wants to act before the first frame, or from
// Started when it needs an idle battle. The ServerRequest state is static and shared with the
// facade, so SetUp assigns the mission and the account afresh for each test.
class GameLogicTest : public BrasskeepTest::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        engine_ = std::make_unique<Platform::Engine>(Platform::EngineConfig{
            .packagedDir = Platform::DefaultPackagedDirectory(), .dataDir = data_.Path(), .screen = {}});
        RegisterLevelSceneTypes(*engine_);
        engine_->scenes().RegisterSceneFile(kTutorialScene,
                                            std::string("Scenes/") + kTutorialScene + ".json");
        // The hooks write down scene changes instead of leaving them unseen: a scene's name, or
        // the marker "<connection>" for the connection scene. They capture the fixture, and the
        // saved game test reads the last entry to see where an aborted battle went.
        ServerRequest::SetSceneHooks(LevelSceneHooks(
            *engine_, [this](const std::string& scene) { loadedScenes_.push_back(scene); },
            [this] { loadedScenes_.push_back("<connection>"); }));
        // The record is shared and const. A test that needs another id or kind of mission copies
        // it first, as the reward cases do.
        mission_ = GameData::MissionsDB::GetShared(1);
        ServerRequest::missionData = mission_;
        // A seasoned hero: the computer player wins the tutorial with it.
        ServerRequest::account = PackagedAccount();
        ServerRequest::account->level = 30;
    }

    // The engine, and with it the driver and the views, is destroyed before the facade's own
    // teardown, so that component destructors still find the facade's state in place.
    void TearDown() override {
        GameLogic::savedGame.reset();
        engine_.reset();
        FacadeTest::TearDown();
    }

    // The scene's sounds: placed heroes step and are hit as armoured lancers, the others as hounds.
    void GiveSounds(SoundManager& sound) {
        using SM = SoundManager;
        // The element names are the ids that the assignments below refer to. An id used there and
        // missing here would have no entry in the table, so the two lists have to be changed
        // together.
        sound.SetSoundTable(SoundTable::Parse(R"(<sound>
            <ambient_jungle path="Music/ambient_jungle" length="40"/>
            <battle_1 path="Music/battle_1" length="50"/>
            <victory path="Music/victory" length="6"/>
            <defeat path="Music/defeat" length="6"/>
            <step_wet_lancer_1 path="Sounds/step_wet_lancer_1" length="0.3"/>
            <step_wet_lancer_2 path="Sounds/step_wet_lancer_2" length="0.3"/>
            <step_wet_hound path="Sounds/step_wet_hound" length="0.2"/>
            <hit_gun_metal path="Sounds/hit_gun_metal" length="0.2"/>
            <hit_gun_flesh path="Sounds/hit_gun_flesh" length="0.2"/>
            </sound>)"));
        // At 0.05 seconds a frame the crossfade takes 30 frames.
        sound.crossfadeDuration = 1.5f;
        sound.ambientMusic = {{SM::LocationType::Jungle, "ambient_jungle"}};
        sound.battleThemesId = {"battle_1"};
        sound.victoryThemeId = "victory";
        sound.defeatThemeId = "defeat";
        sound.defaultStepSounds = {{SM::LocationType::Jungle, SM::TerrainType::GroundWet}};
        sound.stepSounds = {{SM::TerrainType::GroundWet,
                             {{SM::UnitType::SpaceLancer, {"step_wet_lancer_1", "step_wet_lancer_2"}},
                              {SM::UnitType::Hound, {"step_wet_hound"}}}}};
        sound.weaponHitSounds = {
            {SM::WeaponType::Gun,
             {{SM::ArmorType::Metal, {"hit_gun_metal"}}, {SM::ArmorType::Flesh, {"hit_gun_flesh"}}}}};
    }

    // The sound types of each bound view, by its side.
    void GiveUnitSounds() {
        using SM = SoundManager;
        // This runs after every frame of the full battle, because spawners add views while it is
        // under way. A view without a rules unit is passed over until it has one, and a view that
        // already has the component is left alone, so repeated calls add nothing twice.
        for (Unit* view : engine_->FindObjectsOfType<Unit>()) {
            if (view->GetServerUnit() == nullptr ||
                view->gameObject().GetComponent<UnitSounds>() != nullptr) {
                continue;
            }
            auto& sounds = view->gameObject().AddComponent<UnitSounds>();
            // The side alone decides: own views sound like metal lancers and enemies like flesh
            // hounds. That split is what lets the hit sounds in the log be told apart by the side
            // that was hit.
            const bool hero = !view->IsEnemy();
            sounds.soundUnitType = hero ? SM::UnitType::SpaceLancer : SM::UnitType::Hound;
            sounds.armorType = hero ? SM::ArmorType::Metal : SM::ArmorType::Flesh;
        }
    }

    // Ambient, then the battle theme crossfading in on the second music source, then the victory
    // theme in its place; a hit sound per hit by the side hit, on one-shot sources. (Nobody walks
    // in this battle: the footsteps are shown by the presentation's walk.)
    static void ExpectTheBattlesSounds(const SoundManager& sound) {
        // The log is split by source: music starts keep their order, because the order is what is
        // checked, while effects are only counted, as their number depends on how the battle goes.
        std::vector<std::string> music;
        std::map<std::string, int> effects;
        for (const SoundManager::SoundStart& s : sound.soundLog()) {
            if (s.source.starts_with("music")) {
                music.push_back(s.id + " on " + s.source);
            } else {
                EXPECT_TRUE(s.source.starts_with("one-shot ")) << s.source;
                ++effects[s.id];
            }
        }
        // The whole list is compared, so a theme started twice or on the wrong source fails too.
        // The victory theme appears on source 1, where the battle theme was, not back on source 0.
        EXPECT_EQ(music, (std::vector<std::string>{"ambient_jungle on music 0", "battle_1 on music 1",
                                                   "victory on music 1"}));
        // Indexing the map adds a missing id with a count of 0, so a battle in which just one side
        // was hit still passes.
        EXPECT_GT(effects["hit_gun_metal"] + effects["hit_gun_flesh"], 0);
    }

    // No frame has run when this returns. The level is already read, but the placed views are
    // linked to their rules units in the first Step, which gives a test the chance to look at the
    // views, rename them or add listeners before that. The engine owns the driver, so the
    // reference ends with its object.
    GameLogic& LoadTutorial() {
        engine_->scenes().LoadScene(kTutorialScene);
        return AddBattleDriver(*engine_);
    }

    // The frame length is set again before each engine step, so that what reads it during the step
    // sees the same time as the engine.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            frameSeconds_ = kFrame;
            engine_->Step(kFrame);
        }
    }

    // The player's side, as its controls would play it: the brain chooses each action of an own
    // unit once the driver offers the unit and everything sent has been answered and played.
    void PlayerStep(GameLogic& driver, Brain& brain) {
        IUnit* current = driver.GetCurrentUnit();
        // The null test has to come first, since the next one asks the unit for its team. The
        // others hold the brain back while a turn, an answer, a playback or the opening wait is
        // pending. A request still in the local queue has not been answered, and choosing again
        // before that would be a choice on an outdated level.
        if (current == nullptr || !driver.IsOurTeam(current->GetTeam()) || driver.IsWaitingForTurn() ||
            driver.IsWaitingEndTurnResponse() || driver.IsGameFinished() || driver.IsMissionStarting() ||
            driver.GetLogicProcessor()->IsWorking() || ServerRequest::LocalQueueSize() > 0) {
            return;
        }
        // Null means that Next has already passed the turn itself, either because the brain had no
        // action or because the unit has used its 16, so there is nothing to send.
        if (std::unique_ptr<UseCardRequest> request = player_.Next(driver, brain)) {
            ServerRequest::ExecuteGameOperation(std::move(request));
        }
    }

    // The player's first turn, once its opening playback and sync are done: nothing else is
    // on its way.
    GameLogic& Started() {
        // The loop gives up after 400 frames. A failure is reported with EXPECT because the fatal
        // ASSERT macros cannot be used in a function that returns a value, so the driver is
        // returned even then.
        GameLogic& driver = LoadTutorial();
        for (int frame = 0; frame < 400 && !PlayersMove(driver); ++frame) {
            Step();
        }
        EXPECT_TRUE(PlayersMove(driver));
        return driver;
    }
    // Idle alone is not enough, because the driver may also be idle before its first exchange with
    // the server. Requiring one handled sync means the copy has been matched with the server's
    // level at least once before a test starts to disturb it.
    static bool PlayersMove(const GameLogic& driver) {
        return driver.IsMissionStarted() && !driver.IsMissionStarting() && !driver.IsWaitingForTurn() &&
               !driver.GetLogicProcessor()->IsWorking() && ServerRequest::LocalQueueSize() == 0 &&
               driver.SyncResponsesHandled() > 0;
    }

    std::shared_ptr<const GameData::MissionData> mission_;
    // It remembers the armed unit and its action count from one frame to the next. The test
    // framework builds a new fixture for each test, so no pointer from an earlier battle is left
    // in it.
    BrasskeepTest::BrainPlayer player_;
};

TEST_F(GameLogicTest, TheTutorialPlaysToItsEndWithTheCopyAgreeingAfterEverySyncAndTheRewardGrantedOnce) {
    // The seed makes the battle repeatable. The guard is declared first and so is destroyed last,
    // putting the previous random generator back after the brain and the other locals are gone.
    SeededBattle seeded(3);
    // This is a copy by value: the battle's reward changes the account in place, and the
    // comparison at the end needs the old state.
    const AccountData start = *ServerRequest::account;
    GameLogic& driver = LoadTutorial();
    ASSERT_NE(driver.FindLevel(), nullptr);
    // These are collected before the first frame, so the list holds the views placed in the scene
    // and none that the spawners add later.
    const std::vector<Unit*> placed = engine_->FindObjectsOfType<Unit>();
    SoundManager* sound = engine_->FindObjectOfType<SoundManager>();
    ASSERT_NE(sound, nullptr);
    // The tables are filled before the first frame, so that the music the scene opens with already
    // finds its theme.
    GiveSounds(*sound);
    Step();

    // Every scene cell and every placed view is bound.
    const CellMap* map = driver.Map();
    ASSERT_NE(map, nullptr);
    ASSERT_GT(map->cellsCount(), 0);
    for (const auto& cell : map->cells()) {
        ASSERT_NE(cell.Get(), nullptr);
        // Pointers are compared: the scene cell must refer to the very cell object of the client's
        // level at the same coordinates, not to an equal one. Two nulls would also compare equal,
        // hence the separate null check on the next line.
        EXPECT_EQ(cell->data(), driver.GetLevel().GetCell(cell->i, cell->j));
        EXPECT_NE(cell->data(), nullptr);
    }
    ASSERT_FALSE(placed.empty());
    for (Unit* view : placed) {
        EXPECT_NE(view->GetServerUnit(), nullptr) << view->gameObject().name();
        // The link is checked in both directions: the view has a rules unit, and the driver finds
        // this same view under that unit's id.
        EXPECT_EQ(driver.FindUnit(view->GetId()), view);
    }

    // The brain plans on the client's copy, not on the server's level. An error in the copy can
    // therefore lead it to actions that the server sees differently, besides showing in the
    // comparison below.
    Brain player(driver.GetLevel(), *driver.GetRangeModels());
    player.SetCheckRulesTargeting(true);
    int checkedSyncs = 0;
    bool computerPlayed = false;
    // The limit turns a battle that hangs into a failure with the state printed below, in place of
    // a test that does not end.
    for (int frame = 0; frame < 40000 && !driver.IsGameFinished(); ++frame) {
        PlayerStep(driver, player);
        Step();
        GiveUnitSounds();
        computerPlayed = computerPlayed || driver.IsAiTurn();
        // The levels are compared just when the sync counter has moved, since between syncs the
        // client may still be playing what the server has already decided. The counter starts at
        // 0, so the first sync is compared as well.
        if (driver.SyncResponsesHandled() != checkedSyncs) {
            checkedSyncs = driver.SyncResponsesHandled();
            const std::optional<std::string> difference =
                LevelDifference(*ServerRequest::GetLocalGame()->GetLevel(), driver.GetLevel(), kIgnored);
            // The message is evaluated only when the check fails, which is also the only case in
            // which the optional holds a value to read.
            ASSERT_FALSE(difference.has_value()) << "after sync " << checkedSyncs << ": " << *difference;
        }
    }

    // On a failure the message lists each thing the driver could be waiting for, then the logged
    // errors, so that a stalled battle can be placed without a second run. A current unit of -1
    // stands for none.
    ASSERT_TRUE(driver.IsGameFinished())
        << "round " << driver.GetLevel().GetCurrentTurn() << " current "
        << (driver.GetCurrentUnit() ? driver.GetCurrentUnit()->GetId() : -1) << " waiting "
        << driver.IsWaitingForTurn() << " ai " << driver.IsAiTurn() << " working "
        << driver.GetLogicProcessor()->IsWorking() << " logic " << driver.GetLogicProcessor()->HasLogic()
        << " queue " << ServerRequest::LocalQueueSize() << " held " << driver.HeldEventsCount()
        << " starting " << driver.IsMissionStarting() << " endturn " << driver.IsWaitingEndTurnResponse()
        << "\n"
        << [this] {
               std::string all;
               for (const auto& line : log_.Errors()) all += line + "\n";
               return all;
           }();
    EXPECT_TRUE(computerPlayed);

    // Without this the comparison inside the loop could have passed by not running at all.
    EXPECT_GT(checkedSyncs, 0);
    EXPECT_EQ(driver.GetWinnerTeam(), 0);
    EXPECT_EQ(driver.RewardsGranted(), 1);
    EXPECT_FALSE(*ServerRequest::account == start) << "the reward changed the account";
    // The account is written out in memory and compared byte for byte with the account file, which
    // shows that the rewarded state was saved and not just held.
    BinaryWriter saved;
    ServerRequest::account->Write(saved);
    EXPECT_EQ(FileBytes(Utils::ACCOUNT_FILE_NAME), saved.Bytes());
    ExpectTheBattlesSounds(*sound);
    // Further frames change nothing: the battle is over.
    Step(20);
    EXPECT_EQ(driver.RewardsGranted(), 1);
}

// The scene's object has mission parameters, but no level file belongs to its name. The error
// leaves AddBattleDriver, yet the component stays on the object, so the test can find it, see that
// it has no level and check that stepping it sends nothing.
TEST_F(GameLogicTest, ALevelSceneWithoutALevelFileStopsCreation) {
    // Online, the facade builds no local battle, so the driver's own read is the one that fails.
    ServerRequest::isOfflinePlay = false;
    engine_->scenes().RegisterScene("no_such_level", [](Platform::Scene& scene) {
        scene.CreateObject("GameLogic").AddComponent<MissionParams>();
    });
    engine_->scenes().LoadScene("no_such_level");
    EXPECT_EQ(BrasskeepTest::ErrorOf([this] { AddBattleDriver(*engine_); }),
              "No level data found at /Export/no_such_level");
    const GameLogic& driver = *engine_->FindObjectOfType<GameLogic>();
    EXPECT_EQ(driver.FindLevel(), nullptr);
    Step(3);  // nothing to run, nothing to fail
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
}

TEST_F(GameLogicTest, ASurplusPlacedViewIsLoggedAndLeftOutWhileTheBattleStarts) {
    engine_->scenes().LoadScene(kTutorialScene);
    Platform::GameObject* units = engine_->Find("Units");
    ASSERT_NE(units, nullptr);
    // Counted before the surplus view is added. Views are linked by their place in name order, not
    // by the number in the name: with 5 placed views, Unit_999 comes sixth and is looked up as id
    // 6.
    const std::size_t placed = engine_->FindObjectsOfType<Unit>().size();
    Platform::GameObject& surplus = units->AddChild("Unit_999");
    surplus.AddComponent<Unit>();
    GameLogic& driver = AddBattleDriver(*engine_);
    Step(40);

    const std::string id = std::to_string(placed + 1);
    EXPECT_TRUE(log_.Contains("Not found scene unit: id=" + id + ", at cell ")) << id;
    for (const ViewRef<IUnit>& unit : driver.GetUnits()) {
        EXPECT_NE(ViewObject(unit.Get()), &surplus);
    }
    // The view without a unit is switched off rather than destroyed, so the reference to it can
    // still be read here.
    EXPECT_FALSE(surplus.activeSelf());
    EXPECT_TRUE(driver.IsMissionStarted()) << "the ready event went out and the first turn came";
}

TEST_F(GameLogicTest, ASavedGameWhoseSpawnedUnitsGetNoViewAbortsToTheLobby) {
    // A battle played until the spawners have put their units down, then saved.
    engine_->scenes().LoadScene(kTutorialScene);
    // The local server is started without a driver. It runs its own start, spawns included, and no
    // client is there to follow it.
    ServerRequest::CheckLocalGameCreated();
    ServerRequest::OnGameReady();
    const ServerGameLogic* server = ServerRequest::GetLocalGame();
    ASSERT_NE(server, nullptr);
    const ServerUnit* spawned = nullptr;
    for (const ServerUnit* unit : server->GetLevel()->GetUnits()) {
        // A creep group at or above the offset marks a unit that came from a spawner rather than
        // from the level file. One such unit is enough for the test.
        if (unit->creepGroup >= ServerUnit::SPAWNER_GROUP_OFFSET) {
            spawned = unit;
            break;
        }
    }
    ASSERT_NE(spawned, nullptr);
    // The text is built before the save and the reload, while the unit still belongs to the
    // running local game. It stops at "spawnerIndex=" because the log is searched for a part of a
    // line, so the index itself is not fixed here.
    const std::string expected = "Cant spawn unit with id=" + std::to_string(spawned->id) +
                                 ", creepGroup=" + std::to_string(spawned->creepGroup) + ", spawnerIndex=";
    ServerRequest::SaveGame();

    // The resumed scene has neither spawners nor a view factory.
    engine_->scenes().LoadScene(kTutorialScene);
    // The scene was loaded anew, so its spawners are back and have to be removed again. The driver
    // is then added as a bare component instead of through AddBattleDriver, which leaves it
    // without the view factory.
    engine_->DestroyImmediate(*engine_->Find("Spawners"));
    engine_->Find("GameLogic")->AddComponent<GameLogic>();
    GameLogic& driver = *GameLogic::Instance();
    ASSERT_TRUE(driver.IsGameFromSave());
    Step(2);

    EXPECT_TRUE(log_.Contains(expected)) << expected;
    EXPECT_TRUE(driver.IsInErrorState());
    EXPECT_TRUE(driver.IsGameFinished());
    // This has to be fatal, because reading the last element of an empty vector is undefined.
    ASSERT_FALSE(loadedScenes_.empty());
    EXPECT_EQ(loadedScenes_.back(), "Lobby");
}

TEST_F(GameLogicTest, AResumedBattleGivesEverySavedUnitAViewAndRestoresTheCurrentUnit) {
    GameLogic& first = Started();
    // The id is kept as a number, since the first driver and its views are destroyed a few lines
    // further on.
    const std::int32_t currentId = first.GetCurrentUnit()->GetId();
    ServerRequest::SaveGame();
    engine_->DestroyImmediate(*engine_->Find("GameLogic"));

    // The first driver went with its object, so the facade is pointed at the fixture's listener
    // before the next driver is made.
    ServerRequest::SetPhotonListener(&listener_);
    GameLogic& driver = LoadTutorial();
    ASSERT_TRUE(driver.IsGameFromSave());
    Step();
    EXPECT_FALSE(driver.IsInErrorState());
    const LevelData& authority = *ServerRequest::GetLocalGame()->GetLevel();
    EXPECT_EQ(driver.GetUnits().size(), authority.GetUnits().size());
    for (const ServerUnit* unit : authority.GetUnits()) {
        IUnit* view = driver.FindUnit(unit->id);
        ASSERT_NE(view, nullptr) << unit->id;
        // The view must stand on the scene cell with the server's coordinates. Both sides are
        // scene cells, so this is an identity check like the one for the placed views.
        EXPECT_EQ(view->GetCell(), driver.Map()->GetCell(unit->GetCell()->i, unit->GetCell()->j));
    }
    ASSERT_NE(driver.GetCurrentUnit(), nullptr);
    EXPECT_EQ(driver.GetCurrentUnit()->GetId(), currentId);
    EXPECT_TRUE(driver.IsMissionStarting()) << "a restored current unit starts the wait";
    EXPECT_FALSE(LevelDifference(authority, driver.GetLevel(), kIgnored).has_value());
}

// A sync answer that carries the server's units makes them win on the views and on the copy's
// rules units alike, and removes the views the server no longer has.
TEST_F(GameLogicTest, TheServersUnitRecordsWinOnTheCopyAndUnknownOnesAreOnlyLogged) {
    GameLogic& driver = Started();
    const LevelData& authority = *ServerRequest::GetLocalGame()->GetLevel();
    // The two levels must agree at the start, otherwise the difference asserted after the drift
    // would prove nothing.
    ASSERT_FALSE(LevelDifference(authority, driver.GetLevel(), kIgnored).has_value());

    // One enemy drifted on the client: health, defence, facing and cell.
    IUnit* drifted = nullptr;
    for (IUnit* view : driver.GetUnitViews()) {
        if (!driver.IsOurTeam(view->GetTeam()) && !view->IsDead() && view->IsMovable()) {
            drifted = view;
            break;
        }
    }
    ASSERT_NE(drifted, nullptr);
    // This is the client's rules unit behind the view. Changing it through the reference leaves
    // the server's unit as it was, which is how the two are driven apart.
    ServerUnit& copy = *drifted->GetServerUnit();
    copy.health -= 3;
    copy.IncreaseDefence(2, false);
    copy.SetDirection(copy.direction == UnitDirection::Up ? UnitDirection::Down : UnitDirection::Up);
    const CellData& from = *copy.GetCell();
    Cell* free = nullptr;
    // The four neighbours are tried in turn and the first free one is kept. From cell (4, 7) they
    // are (5, 7), (3, 7), (4, 8) and (4, 6). A place off the map comes back as null and is
    // skipped, as is a busy cell.
    for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        Cell* cell = driver.Map()->GetCell(from.i + di, from.j + dj);
        if (free == nullptr && cell != nullptr && cell->data() != nullptr && !cell->data()->IsBusy()) {
            free = cell;
        }
    }
    ASSERT_NE(free, nullptr);
    drifted->SetCell(free);
    ASSERT_TRUE(LevelDifference(authority, driver.GetLevel(), kIgnored).has_value());

    // The answer is built from the server's own units, so applying it must undo the drift. The
    // extra record with id 999 matches no unit on either side and must be logged without stopping
    // the rest.
    SyncGameResponse answer;
    for (const ServerUnit* unit : authority.GetUnits()) {
        answer.units.emplace_back(*unit);
    }
    answer.units.emplace_back().id = 999;
    driver.OnServerResponse(answer);

    const std::optional<std::string> difference = LevelDifference(authority, driver.GetLevel(), kIgnored);
    EXPECT_FALSE(difference.has_value()) << *difference;
    // The view's displayed health is compared with the rules unit's, since the correction has to
    // reach both.
    EXPECT_EQ(drifted->GetHealth()->GetDisplayedHealth(), copy.health);
    EXPECT_TRUE(log_.Contains("!!! SYNC_GAME: Updated unit #" + std::to_string(copy.id) + " health: "));
    EXPECT_TRUE(log_.Contains("SYNC_GAME: Error. unit not found: id:999"));

    // A unit the answer leaves out is a zombie: its view and its rules unit go.
    const std::int32_t zombie = copy.id;
    // The record is taken out by id. The id was copied first because the checks after the second
    // answer run when the unit behind the reference is already gone.
    std::erase_if(answer.units,
                  [zombie](const SyncGameResponse::UnitInfo& info) { return info.id == zombie; });
    driver.OnServerResponse(answer);
    EXPECT_EQ(driver.FindUnit(zombie), nullptr);
    EXPECT_EQ(driver.GetLevel().FindUnit(zombie), nullptr);
    EXPECT_TRUE(log_.Contains("!!! SYNC_GAME: Removed zombie unit #" + std::to_string(zombie)));
}

TEST_F(GameLogicTest, ServerEventsNamingWhatTheClientLacksAreLoggedAndSkipped) {
    GameLogic& driver = Started();
    const std::size_t units = driver.GetUnits().size();
    auto spawn = std::make_shared<SpawnEvent>();
    spawn->unitId = 500;
    spawn->spawnerId = 99;
    auto use = std::make_shared<CardUsedEvent>();
    use->unitId = 999;
    auto removal = std::make_shared<RemoveStatusEvent>();
    removal->unitId = 999;
    struct Case {
        std::shared_ptr<AbstractEvent> event;
        const char* logged;
    };
    // The ids are chosen to match nothing: the level has 3 spawners and none is 99, and no unit is
    // 999. The spawn case fails on its spawner, so unit 500 must not exist afterwards.
    const Case cases[] = {
        {spawn, "Not found spawner: id=99, spawnersCount=3 for unit id=500"},
        {use, "RROR: OnCardUsed: Can't find card user unit with id=999"},
        {removal, "Can't find card user unit with id=999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // The log is emptied for each case, so a line left by the previous event cannot satisfy
        // the next check.
        log_.Clear();
        EXPECT_NO_THROW(driver.OnServerEvent(c.event, true));
        EXPECT_TRUE(log_.Contains(c.logged));
    }
    EXPECT_EQ(driver.GetUnits().size(), units);
    EXPECT_EQ(driver.FindUnit(500), nullptr);
}

TEST_F(GameLogicTest, PickingFindsTheCellAndTheUnitUnderThePointer) {
    GameLogic& driver = Started();
    const Platform::Camera* camera = driver.GetMainCamera();
    ASSERT_NE(camera, nullptr);
    IUnit* unit = driver.GetCurrentUnit();
    ASSERT_NE(unit, nullptr);
    const Cell* under = unit->GetCell();
    ASSERT_NE(under, nullptr);
    // Projects a world position to the screen and queues it as the mouse position. The step is
    // needed because queued input takes effect with an engine frame, and the picking calls read
    // the pointer from there.
    const auto point = [&](Platform::Vector3 world) {
        const Platform::Vector3 screen = camera->WorldToScreenPoint(world);
        Platform::InputFrame frame;
        frame.mousePosition = {screen.x, screen.y, 0.0f};
        engine_->input().Queue(frame);
        Step();
    };
    point(under->position);
    // The argument is an offset from the pointer: zero picks the cell it was moved to, and a large
    // negative one lands off the map.
    EXPECT_EQ(driver.GetCellUnderCursor({0.0f, 0.0f}), under);
    EXPECT_EQ(driver.GetCellUnderCursor({-100000.0f, -100000.0f}), nullptr) << "no cell there";
    // One unit above the ground, so that the pointer meets the unit's body and not the cell at its
    // feet.
    point(ViewObject(unit)->transform().position() + Platform::Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_EQ(driver.GetUnitUnderCursor({0.0f, 0.0f}), unit);
    EXPECT_EQ(driver.GetUnitUnderCursor({-100000.0f, -100000.0f}), nullptr);
}

TEST_F(GameLogicTest, ResponsesOutsideTheComputersTurnAreLoggedByWhatTheyAre) {
    GameLogic& driver = Started();
    struct Case {
        OperationCodes code;
        const char* logged;
    };
    // A null text means that the response must leave no error at all. The driver is idle on the
    // player's move here, so a facing response finds no logic waiting for it, and a login has no
    // place in a battle.
    const Case cases[] = {
        {OperationCodes::ChangeUnitDirection, "No current logic to handle response: ChangeUnitDirection"},
        {OperationCodes::Login, "Invalid operation response while in game: Login"},
        {OperationCodes::ClientReady, nullptr},
        {OperationCodes::UseCard, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.code)));
        log_.Clear();
        driver.OnServerResponse(AbstractResponse(c.code));
        if (c.logged != nullptr) {
            EXPECT_TRUE(log_.Contains(c.logged));
        } else {
            EXPECT_TRUE(log_.Errors().empty());
        }
    }
}

// Online a refused card use arrives as the game server sends it, a card-use response with its
// defaults: read as accepted, the computer would send the same use again for ever.
TEST(GameLogicRefusals, ACardUseIsRefusedOfflineAndOnlineAndAcceptedOnlyWithItsAction) {
    // Writes the response to bytes and reads it back by its code, so that the test sees the object
    // a real client would get, with absent fields at their defaults.
    const auto throughTheWire = [](const AbstractResponse& response) {
        return MessageCatalogue::ReadResponse(static_cast<std::uint8_t>(response.code),
                                              Serializer::ToData(response));
    };
    const UseCardResponse accepted(nullptr, UseCardRequest::ACTION_MOVE);
    struct Case {
        const char* what;
        std::unique_ptr<AbstractResponse> response;
        bool refused;
    };
    // A refusal comes in two forms: offline a bare response with the card-use code, online a
    // card-use response whose action was not set. The move and the use both carry an action and
    // are accepted, and an answer to another request is not a refusal whatever it holds.
    Case cases[] = {
        {"offline refusal", std::make_unique<AbstractResponse>(OperationCodes::UseCard), true},
        {"online refusal", throughTheWire(*MessageCatalogue::CreateResponse(OperationCodes::UseCard)), true},
        {"offline use", std::make_unique<UseCardResponse>(nullptr, UseCardRequest::ACTION_USE), false},
        {"online move", throughTheWire(accepted), false},
        {"another answer", std::make_unique<AbstractResponse>(OperationCodes::EndTurn), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameLogic::IsRefusedCardUse(*c.response), c.refused) << c.what;
    }
}

TEST_F(GameLogicTest, ADeadHeroStaysRegisteredWhileAnotherRemovedCurrentUnitLeavesTheTurnOpen) {
    GameLogic& driver = Started();
    IUnit* hero = nullptr;
    for (IUnit* view : driver.GetUnitViews()) {
        if (view->IsMainHero()) {
            hero = view;
        }
    }
    ASSERT_NE(hero, nullptr);
    // Removing the hero takes a different path from removing other units: it is noted as the died
    // hero and stays findable by id.
    driver.RemoveUnit(hero);
    EXPECT_EQ(driver.GetDiedHero(), hero);
    EXPECT_EQ(driver.FindUnit(hero->GetId()), hero) << "kept for a revive";

    IUnit* current = nullptr;
    for (IUnit* view : driver.GetUnitViews()) {
        if (!driver.IsOurTeam(view->GetTeam()) && !view->IsMainHero()) {
            current = view;
        }
    }
    ASSERT_NE(current, nullptr);
    // Read before the removal, after which the view must not be used to ask for it.
    const std::int32_t id = current->GetId();
    driver.SetCurrentUnit(id, false);
    ASSERT_EQ(driver.GetCurrentUnit(), current);
    driver.RemoveUnit(current);
    // Nobody is current and the driver waits for a turn, so the next turn event can name a new
    // unit. The unit is gone from both the views and the client's rules level.
    EXPECT_EQ(driver.GetCurrentUnit(), nullptr);
    EXPECT_TRUE(driver.IsWaitingForTurn());
    EXPECT_EQ(driver.FindUnit(id), nullptr);
    EXPECT_EQ(driver.GetLevel().FindUnit(id), nullptr);
}

TEST_F(GameLogicTest, AKeptModelOfARemovedUnitIsUnboundBeforeTheClientLevelGoes) {
    GameLogic& driver = Started();
    Unit* kept = nullptr;
    // Takes a view that is neither the hero, which would stay registered, nor the current unit,
    // whose removal would also change the turn. The cast is needed because the flag set below
    // belongs to the concrete view class.
    for (IUnit* view : driver.GetUnitViews()) {
        if (!view->IsMainHero() && view != driver.GetCurrentUnit()) {
            kept = dynamic_cast<Unit*>(view);
        }
    }
    ASSERT_NE(kept, nullptr);
    kept->dontDestroyModelAfterDeath = true;
    driver.RemoveUnit(kept);
    ASSERT_EQ(driver.FindUnit(kept->GetId()), nullptr);
    // The reference reads as null once the object is destroyed, so it can tell whether the model
    // outlived the driver without touching freed memory.
    const Platform::ObjectRef<Unit> model(kept);

    engine_->DestroyImmediate(driver.gameObject());
    ASSERT_NE(model.Get(), nullptr) << "the model stays in the scene";
    // The client's level was destroyed with the driver. A model still bound to its rules unit
    // would now hold a dangling pointer and could follow it during its own teardown.
    EXPECT_EQ(model->GetServerUnit(), nullptr);
    engine_.reset();  // the model's own teardown touches no freed rules unit
}

TEST_F(GameLogicTest, PlacedViewsAreLinkedInTheCultureAwareOrderOfTheirNames) {
    LoadTutorial();
    std::vector<Unit*> placed = engine_->FindObjectsOfType<Unit>();
    // The level tool's names sort in the level file's order.
    std::ranges::stable_sort(placed, {}, [](const Unit* u) { return u->gameObject().name(); });
    // Listed in the order the driver must use. A plain byte comparison would put "Unit10" before
    // "Unit9", because '1' sorts below '9', so this pair tells the two orders apart.
    const std::vector<std::string> names{"Beta", "Unit9", "Unit10", "unit11"};
    ASSERT_GE(placed.size(), names.size());
    for (std::size_t k = 0; k < placed.size(); ++k) {
        // The remaining views get a "zz" prefix, which puts them behind the four names and keeps
        // their order among themselves.
        placed[k]->gameObject().SetName(k < names.size() ? names[k] : "zz" + placed[k]->gameObject().name());
    }
    Step();
    for (std::size_t k = 0; k < placed.size(); ++k) {
        ASSERT_NE(placed[k]->GetServerUnit(), nullptr) << placed[k]->gameObject().name();
        // Ids follow the position from 1 on: "Beta" gets 1, "Unit9" 2, "Unit10" 3 and "unit11" 4.
        EXPECT_EQ(placed[k]->GetServerUnit()->id, static_cast<std::int32_t>(k) + 1)
            << placed[k]->gameObject().name();
    }
}

TEST_F(GameLogicTest, AMissionEndArrivingWhileNothingPlaysIsShownOffline) {
    GameLogic& driver = Started();
    ASSERT_FALSE(driver.GetLogicProcessor()->IsWorking());
    // With the processor idle the event is taken at once and not held, so the mission has ended
    // before another frame runs. Finishing the game needs the frames stepped after it.
    driver.OnServerEvent(std::make_shared<GameEndedEvent>(driver.GetUserTeam()));
    ASSERT_TRUE(driver.IsMissionEnded());
    Step(2);
    EXPECT_TRUE(driver.IsGameFinished());
}

TEST_F(GameLogicTest, AMissionsRewardIsGrantedAndARandomMissionLeavesTheList) {
    struct Case {
        const char* name;
        bool mainMission;
        std::int32_t missionId;
        std::vector<std::int32_t> randomAfter;
    };
    // Mission 5 is in the list {5, 9} in the first two cases, and it leaves the list just when it
    // is not a main mission. Ids 7 and 0 match nothing, so the list stays whole while the reward
    // is still granted.
    const Case cases[] = {
        {"main mission", true, 5, {5, 9}},
        {"random mission in the list", false, 5, {9}},
        {"random mission not in the list", false, 7, {5, 9}},
        {"mission 0", false, 0, {5, 9}},
    };
    GameLogic& driver = LoadTutorial();
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountData& account = *ServerRequest::account;
        account.randomMissions = {5, 9};
        // Read anew in each case, because one driver and one account serve all four and the cash
        // keeps growing by 10. An account without cash counts as 0.
        const std::int32_t credits = account.cash ? (*account.cash)[0] : 0;
        // A private copy, so that the changed kind and id do not reach the shared mission record.
        auto mission = std::make_shared<GameData::MissionData>(*mission_);
        mission->isMainMission = c.mainMission;
        mission->id = c.missionId;
        ServerRequest::missionData = mission;
        const int granted = driver.RewardsGranted();

        MissionCompletedEvent::Reward reward;
        reward.cash = std::vector<std::int32_t>{10, 0, 0, 0, 0};
        driver.OnServerEvent(std::make_shared<MissionCompletedEvent>(reward, 12, 0, 0), true);

        EXPECT_EQ(driver.RewardsGranted(), granted + 1);
        EXPECT_EQ((*account.cash)[0], credits + 10);
        EXPECT_EQ(account.randomMissions, c.randomAfter);
        EXPECT_EQ(account.legendaryLadderPlace, 12);
        BinaryWriter saved;
        account.Write(saved);
        EXPECT_EQ(FileBytes(Utils::ACCOUNT_FILE_NAME), saved.Bytes()) << "saved at once";
    }
}

TEST_F(GameLogicTest, ARatedWinAsksTheServerForTheSkullAndNeverCreditsItItself) {
    GameLogic& driver = LoadTutorial();
    Step();
    ServerRequest::isPvp = true;
    const auto skulls = static_cast<std::int32_t>(AccountData::PlayerRating::SkullsPvpWins);
    const std::int32_t before = AccountUtils::GetAccountRating(*ServerRequest::account, skulls);
    // No frame runs between here and the last check, so nothing drains the queue and a request
    // shows as exactly one more entry.
    const std::size_t queued = ServerRequest::LocalQueueSize();
    driver.OnServerEvent(std::make_shared<MissionCompletedEvent>(std::nullopt, 0, 0, driver.GetUserTeam()),
                         true);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), queued + 1) << "the rating request";
    // The rating must not move on the client: the win merely queues a request, and the credit is
    // left to the answer.
    EXPECT_EQ(AccountUtils::GetAccountRating(*ServerRequest::account, skulls), before);
    // A loss asks nothing.
    driver.OnServerEvent(std::make_shared<MissionCompletedEvent>(std::nullopt, 0, 0, 1), true);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), queued + 1);
}

// A driver whose battle has started, idle between events, for the queue's cases.
class HeldEventsTest : public GameLogicTest {
  protected:
    // Keeps the processor working for that long.
    static void Busy(GameLogic& driver, float seconds) {
        // A timer action does nothing but last, so the processor counts as working without any
        // change to the battle. At 0.05 seconds a frame, 0.2 seconds are about 4 frames.
        driver.GetLogicProcessor()->AddGameAction(std::make_unique<TimerGameAction>(driver, seconds), -1);
    }
    // Names the unit that is already current, so releasing the event does not hand the move to
    // another one. Id 1 stands in when there is no current unit.
    static std::shared_ptr<UnitTurnEvent> TurnOf(const GameLogic& driver) {
        auto turn = std::make_shared<UnitTurnEvent>();
        turn->unitId = driver.GetCurrentUnit() != nullptr ? driver.GetCurrentUnit()->GetId() : 1;
        turn->team = -1;
        return turn;
    }
};

TEST_F(HeldEventsTest, ATurnArrivingDuringPlaybackIsReleasedOnlyAfterTheIdleWait) {
    GameLogic& driver = Started();
    ASSERT_FALSE(driver.GetLogicProcessor()->IsWorking());
    Busy(driver, 0.2f);
    driver.OnServerEvent(TurnOf(driver));
    ASSERT_EQ(driver.HeldEventsCount(), 1u);
    // Behind a held event every later one waits too, whatever its id.
    driver.OnServerEvent(std::make_shared<GameEndedEvent>(5));
    // The end event would be taken at once by an idle driver. Here it has to queue behind the
    // turn, or the mission would end before a turn that came first.
    EXPECT_EQ(driver.HeldEventsCount(), 2u);
    int frames = 0;
    while (driver.GetLogicProcessor()->IsWorking() && frames < 100) {
        Step();
        ++frames;
    }
    // The frame in which the playback runs out still releases nothing; the release comes with the
    // next step.
    EXPECT_EQ(driver.HeldEventsCount(), 2u) << "not in the frame the processor became idle";
    Step();
    EXPECT_EQ(driver.HeldEventsCount(), 0u);
    EXPECT_TRUE(driver.IsMissionEnded()) << "the events behind the turn were released in order";
}

// Keeps the driver's playback busy from the first unit the copy creates on: the start spawns
// behind it are held, as behind a message the first spawn sets off.
class BusyOnFirstCreation final : public GameEvents::IGameEventsListener {
  public:
    explicit BusyOnFirstCreation(GameLogic& driver) : driver_(driver) {}
    // The flag limits this to the first unit created. The half second it adds is about 10 frames,
    // during which the spawn events that follow find the processor working and are held.
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        if (e->id == GameEvents::GameEventType::UnitCreated && !fired) {
            fired = true;
            driver_.GetLogicProcessor()->AddGameAction(std::make_unique<TimerGameAction>(driver_, 0.5f), -1);
        }
    }
    bool fired = false;

  private:
    // Not owned. The listener is registered by plain pointer, so it has to be taken off the level
    // before it goes out of scope.
    GameLogic& driver_;
};

TEST_F(HeldEventsTest, StartSpawnsHeldBehindThePlaybackJoinTheCopyBeforeItOrdersItsUnits) {
    GameLogic& driver = LoadTutorial();
    ASSERT_NE(driver.FindLevel(), nullptr);
    BusyOnFirstCreation busy(driver);
    // Added before the first frame, since the start spawns come with the frames below. No fatal
    // check stands between this and the removal, so an early return cannot leave the level with a
    // pointer to a dead listener.
    driver.GetLevel().AddGameEventsListener(&busy);
    for (int frame = 0; frame < 400 && !PlayersMove(driver); ++frame) {
        Step();
    }
    driver.GetLevel().RemoveGameEventsListener(&busy);
    ASSERT_TRUE(busy.fired);
    ASSERT_TRUE(driver.IsMissionStarted());
    const auto ids = [](const LevelData& level) {
        std::vector<std::int32_t> order;
        for (const ServerUnit* unit : level.GetUnits()) {
            order.push_back(unit->id);
        }
        return order;
    };
    // The ids are compared as sequences, not as sets: a spawn that joined the copy after it had
    // ordered its units would leave the same ids in a different order.
    EXPECT_EQ(ids(driver.GetLevel()), ids(*ServerRequest::GetLocalGame()->GetLevel()));
}

TEST_F(HeldEventsTest, AReleasedFacingChangeStopsTheReleaseForThatFrame) {
    GameLogic& driver = Started();
    IUnit* current = driver.GetCurrentUnit();
    ASSERT_NE(current, nullptr);
    const UnitDirection turned =
        current->GetDirection() == UnitDirection::Up ? UnitDirection::Down : UnitDirection::Up;
    Busy(driver, 0.2f);
    driver.OnServerEvent(TurnOf(driver));
    driver.OnServerEvent(std::make_shared<UnitChangedDirectionEvent>(turned));
    driver.OnServerEvent(std::make_shared<GameEndedEvent>(5));
    while (driver.GetLogicProcessor()->IsWorking()) {
        Step();
    }
    // This step releases the turn and the facing change together, then stops. Without the facing
    // change the end event would have been released in the same frame, as in the idle wait test.
    Step();
    EXPECT_EQ(current->GetDirection(), turned) << "released up to the facing change";
    EXPECT_EQ(driver.HeldEventsCount(), 1u) << "the lock stops the rest";
    // The turn's playback runs first; the rest waits until the processor is idle again.
    for (int frame = 0; frame < 100 && driver.GetLogicProcessor()->IsWorking(); ++frame) {
        Step();
        // The released turn has set off a playback of its own, and the end event must stay held
        // through all of it, including the frame in which it finishes.
        EXPECT_EQ(driver.HeldEventsCount(), 1u);
    }
    Step();
    EXPECT_EQ(driver.HeldEventsCount(), 0u);
    EXPECT_TRUE(driver.IsMissionEnded());
}

TEST_F(HeldEventsTest, AGameInterruptedEventDropsTheHeldEvents) {
    GameLogic& driver = Started();
    Busy(driver, 0.2f);
    driver.OnServerEvent(TurnOf(driver));
    driver.OnServerEvent(std::make_shared<GameEndedEvent>(5));
    ASSERT_EQ(driver.HeldEventsCount(), 2u);
    // This event is not queued behind the others even though the processor is working. It is
    // handled at once and empties the queue.
    driver.OnServerEvent(std::make_shared<AbstractEvent>(EventId::GameInterrupted));
    EXPECT_EQ(driver.HeldEventsCount(), 0u);
    // 20 frames are one second, well past the 0.2 seconds of playback, so a held event that had
    // survived would have been released by now.
    Step(20);
    EXPECT_FALSE(driver.IsMissionEnded());
}

TEST_F(GameLogicTest, TheMissionStartWaitLastsASecondOfflineAndSixInARatedMatch) {
    struct Case {
        bool pvp;
        float atLeast;
    };
    for (const Case c :
         {Case{false, GameLogic::MISSION_START_TIME}, Case{true, GameLogic::PVP_MISSION_START_TIME}}) {
        SCOPED_TRACE(c.pvp ? "rated" : "offline");
        // Set before the level is loaded, so that the driver sees the kind of match from its first
        // frame.
        ServerRequest::isPvp = c.pvp;
        ServerRequest::SetPhotonListener(&listener_);  // the previous case's driver is gone
        GameLogic& driver = LoadTutorial();
        int frame = 0;
        for (; frame < 400 && !driver.IsMissionStarting(); ++frame) {
            Step();
        }
        ASSERT_TRUE(driver.IsMissionStarting());
        float waited = kFrame;  // the frame in which it began counts
        while (driver.IsMissionStarting() && waited < 20.0f) {
            // The computer and the playback wait too.
            EXPECT_FALSE(driver.IsAiTurn() && ServerRequest::LocalQueueSize() > 0);
            Step();
            waited += kFrame;
        }
        EXPECT_GT(waited, c.atLeast);
        // The wait is counted in whole frames, so it may overrun the limit a little. For a limit
        // of one second the count must lie above 1.0 and below 1.1.
        EXPECT_LT(waited, c.atLeast + 2 * kFrame);
        // The driver is removed before the next case loads the scene and adds its own.
        engine_->DestroyImmediate(*engine_->Find("GameLogic"));
    }
}

}  // namespace
}  // namespace BrasskeepClient
