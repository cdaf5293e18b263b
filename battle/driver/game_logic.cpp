/*
 * Builds the client's copy of a battle and ties it to the views in the scene. Create loads the
 * level, applies a save or the mission's quest data, and subscribes to level events; StartUp then
 * waits for the ground scene, binds views to rules units and only after that takes the connection
 * flow's events. Ids join the two sides: a view's place in name order is its unit's id. Views are
 * held through handles that can read null, so lookups skip the dead ones. Teardown undoes
 * registrations and bindings, from OnDestroy or the destructor.
 */
#include "battle/driver/game_logic.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "battle/ai/ai_haste_manager.h"
#include "battle/ai/brain.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/level_event_relay.h"
#include "battle/driver/scene_name_order.h"
#include "battle/input/input_manager.h"
#include "battle/input/unit_turn_controller.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_camera_movement.h"
#include "battle/views/i_effects_manager.h"
#include "battle/views/i_game_events_handler.h"
#include "battle/views/i_sound_manager.h"
#include "battle/views/i_spawner.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_units_blood_manager.h"
#include "battle/views/i_units_manager.h"
#include "battle/views/i_weapon.h"
#include "foundation/client/hierarchy_utils.h"
#include "foundation/core/log.h"
#include "foundation/files/local_files.h"
#include "foundation/files/streams.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "foundation/io/binary_reader.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "quests/quest_effect.h"
#include "quests/quest_event_manager.h"
#include "rules/level/spawn_utils.h"
#include "services/connection/connection_logic.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {

using namespace BrasskeepServer;

namespace {

// The first component of the loaded scenes that implements I.
template <class I>
I* FindView(const Platform::Engine& engine) {
    return engine.FindObjectOfType<I>();
}

// Every view of the loaded scenes that implements I, ordered by object name as a reader would order
// them; equal names keep the engine's listing order.
template <class I>
std::vector<I*> ViewsByName(const Platform::Engine& engine) {
    std::vector<I*> views = engine.FindObjectsOfType<I>();
    // The sorted place becomes a unit id or a spawner index, so the sort is stable: equal names
    // must not change places on their own.
    std::stable_sort(views.begin(), views.end(),
                     [](I* a, I* b) { return SceneNameLess(ViewObject(a)->name(), ViewObject(b)->name()); });
    return views;
}

// World x and z for the log, not the grid's column and row.
std::string CellText(const IUnit& view) {
    const Platform::Vector3 p = ViewObject(&view)->transform().position();
    return "(" + std::to_string(p.x) + "," + std::to_string(p.z) + ")";
}

}  // namespace

GameLogic::GameLogic() = default;

GameLogic::~GameLogic() {
    // A driver that dies without its teardown (its engine going first) still leaves no listener.
    StopListeningToTheLink();
    // OnDestroy clears listening_, so after a normal teardown this step is skipped. The calls
    // around it can be repeated: one checks who is registered, the other sets null again.
    if (listening_ && _level != nullptr) {
        _level->RemoveGameEventsListener(this);
    }
    UnbindViews();
}

void GameLogic::StopListeningToTheLink() {
    // Create registers here for offline play, StartUp with the connection flow. Each registration
    // is dropped only if it still points to this driver.
    if (ServerRequest::GetPhotonListener() == this) {
        ServerRequest::SetPhotonListener(nullptr);
    }
    // Only our own registration: a later scene's driver may have taken the flow's events already.
    if (ConnectionLogic::GetBattleListener() == this) {
        ConnectionLogic::SetPhotonListener(nullptr);
    }
}

// Returns a reference, so callers need no null check; a call before Create has stored the level
// throws instead.
LevelData& GameLogic::GetLevel() {
    if (_level == nullptr) {
        throw std::logic_error("GameLogic: the client level is not built");
    }
    return *_level;
}

// ---- Creation

void GameLogic::Awake() {
    // The driver is already the singleton's instance while Create runs, and stays so if Create
    // throws.
    SingletonOneScene<GameLogic>::SetInstance(this);
    Create();
}

void GameLogic::Create() {
    Platform::Engine& engine = this->engine();
    _mainCamera = Platform::Camera::main(engine);
    _userTeam = ServerRequest::receivedTeam;

    _logicProcessor = std::make_unique<LogicProcessor>(*this);
    _gameEventsHandler = gameObject().GetComponent<IGameEventsHandler>();
    _logicProcessor->SetGameEventsHandler(_gameEventsHandler.Get());
    _units.clear();

    _map = engine.FindObjectOfType<CellMap>();
    _cameraMovement = FindView<ICameraMovement>(engine);
    _effectsManager = FindView<IEffectsManager>(engine);
    _soundManager = FindView<ISoundManager>(engine);
    _unitsManager = FindView<IUnitsManager>(engine);
    _bloodManager = FindView<IUnitsBloodManager>(engine);
    _weaponManager = FindView<IWeaponManager>(engine);
    _hasteManager = engine.FindObjectOfType<AIHasteManager>();
    // If this is still set when StartUp reaches its end, the unit controls are hidden.
    _waitingForTurn = true;

    _delayedEvents.clear();
    _delayableEvents = {EventId::UnitTurn, EventId::UnitPassedTurn, EventId::Spawn,
                        EventId::CardUsed, EventId::CardsDropped,   EventId::PlayerReservedQteTime};
    _lockEvents = {EventId::UnitChangedDirection};

    GameData::GameDataManager::CheckDataIsLoaded();
    ServerRequest::CheckLocalGameCreated();

    // The scene's name is the key to the exported level, the offline save and the mission's quest
    // data, so those must be stored under the same name. A scene called Mill reads /Export/Mill.
    sceneName_ = gameObject().scene() != nullptr ? gameObject().scene()->name() : std::string();
    const std::string levelPath = "/Export/" + sceneName_;
    std::unique_ptr<MemoryStream> levelStream = Utils::LoadBinary(levelPath);
    if (levelStream == nullptr) {
        throw std::runtime_error("No level data found at " + levelPath);
    }
    const std::vector<std::uint8_t> levelBytes = std::move(*levelStream).Take();
    // Built once its file is known to exist, so a driver whose creation failed has no level.
    if (ServerRequest::account == nullptr) {
        throw std::runtime_error("GameLogic: no account to play with");
    }
    auto level =
        std::make_unique<LevelData>(*ServerRequest::account, ServerRequest::missionData.get(), nullptr);
    level->SetTeamsHumanity(ServerRequest::recievedTeamsHumanity);
    // Installed before Init, so the quest manager is already attached when the level file and any
    // save are read.
    QuestEvents::QuestEventManager& quests =
        QuestEvents::QuestEventManager::InstallOn(*level, ServerRequest::account.get());
    if (ILevelEventRelay* relay = LevelEventRelay(); relay != nullptr && relay->QuestListener() != nullptr) {
        // Both pointers are kept so that OnDestroy can take the same listener off the same
        // manager.
        relayQuestListener_ = relay->QuestListener();
        relayQuests_ = &quests;
        quests.Subscribe(relayQuestListener_);
    }

    // Offline, a save comes only from the scene's own file, and the one held by the connection
    // flow is not looked at. With no file the battle starts fresh.
    if (ServerRequest::isOfflinePlay) {
        if (auto saved = Utils::OpenPersistentFileInput(sceneName_ + std::string(SavedGame::FILE_SUFFIX))) {
            savedGame = ReadToEnd(*saved);
            Log::Debug("Saved Game " + std::to_string(savedGame->size()));
        }
        ServerRequest::SetPhotonListener(this);
    } else if (!ConnectionLogic::savedGame.empty()) {
        // The interrupted battle the connection flow brought back: this driver resumes it.
        savedGame = std::exchange(ConnectionLogic::savedGame, {});
    }

    {
        BinaryReader reader(levelBytes);
        // The level file is read even when a battle is resumed. The flag tells Init that a save
        // follows, and LoadSavedGame then works on the level Init has filled.
        level->Init(reader, savedGame.has_value());
    }
    if (savedGame.has_value()) {
        Log::Debug("Loading saved game");
        // The raw bytes are used up here. From now on _savedData, not savedGame, marks a resumed
        // battle, and both LinkGameObjects and StartUp test it.
        const std::vector<std::uint8_t> bytes = std::move(*savedGame);
        savedGame.reset();
        BinaryReader reader(bytes);
        _savedData = SavedGame::LoadSavedGame(reader, *level);
        if (IUnitsBloodManager* blood = _bloodManager.Get()) {
            blood->LoadBloodSplatters();
        }
    } else if (std::unique_ptr<MemoryStream> questStream = Utils::GetMissionQuestData(sceneName_)) {
        // Only a fresh battle gets here. The quests must be loaded before their challenge rewards
        // are worked out.
        const std::vector<std::uint8_t> questBytes = std::move(*questStream).Take();
        BinaryReader reader(questBytes);
        quests.Load(reader);
        quests.PrecalculateChallengeRewards();
    }

    // Ownership moves only now. Until this line a missing file, a missing account or a failed read
    // leaves _level null, which Start takes as no battle.
    _level = std::move(level);
    models_ = std::make_unique<RangeModels>(*_level);
    _brain = std::make_unique<Brain>(*_level, *models_);
    // The range model measures straight distance where the rules count steps: checked against the
    // rules' targeting, the brain chooses no attack the server would refuse.
    _brain->SetCheckRulesTargeting(true);
    // Subscribed after Init and the save, so events raised while they load do not reach this
    // driver.
    _level->AddGameEventsListener(this);
    listening_ = true;

    _unitTurnController = gameObject().GetComponent<UnitTurnController>();
    if (_unitTurnController != nullptr) {
        _unitTurnController->UpdateControlsScheme();
    }

    // An additive load keeps this scene in place and runs on in the background; StartUp waits for
    // it. An empty name means there is no separate ground scene.
    if (!_groundSceneName.empty()) {
        _groundSceneLoadingOperation =
            engine.scenes().LoadSceneAsync(_groundSceneName, Platform::LoadSceneMode::Additive);
    }
}

// ---- Start routine

void GameLogic::Start() {
    if (_level == nullptr) {
        return;  // creation failed and was logged; there is no battle to start
    }
    StartRoutine(StartUp());
}

Platform::Routine GameLogic::StartUp() {
    if (_groundSceneLoadingOperation != nullptr) {
        // The wait holds its own reference to the operation, so it does not depend on the member
        // staying set.
        const std::shared_ptr<const Platform::LoadOperation> loading = _groundSceneLoadingOperation;
        co_await Platform::WaitUntil{[loading] { return loading->isDone(); }};
        _groundSceneLoadingOperation = nullptr;
        if (Platform::Scene* ground = engine().scenes().GetSceneByName(_groundSceneName)) {
            engine().scenes().SetActiveScene(*ground);
        }
    }
    // Cleared right before linking because SpawnSavedUnit sets it when a saved unit gets no view;
    // it is tested again below.
    _errorState = false;
    LinkGameObjects();
    // From now on the connection flow hands over its held server events, oldest first, and
    // forwards live ones and the in-battle responses; the views are bound by now.
    ConnectionLogic::SetPhotonListener(this);
    // Sent after linking and registering, so whatever the ready message brings back finds bound
    // views and a listener.
    SendGameReadyEvent();
    // This is the starting value. It comes before RestoreSavedGame, which withdraws the offer if
    // the save says the hero was already revived.
    SetMainHeroCanRevive(!ServerRequest::isTutorial && !ServerRequest::isPvp);
    // A battle with a saved unit missing from the scene is not played: the game is aborted, the
    // lobby loads, and the routine ends before anything is restored.
    if (_errorState) {
        _gameFinished = true;
        ServerRequest::AbortGame();
        ServerRequest::LoadScene("Lobby");
        co_return;
    }
    if (_savedData.has_value()) {
        RestoreSavedGame();
    }
    engine().scenes().UnloadUnusedAssets();
    co_await Platform::WaitForEndOfFrame{};
    if (_waitingForTurn) {
        SetUnitControlsVisible(false);
    }
}

// Brings the scene in line with a save. It runs after LinkGameObjects because it looks up views by
// unit id, and an id of 0 in the save means there is no such unit.
void GameLogic::RestoreSavedGame() {
    const SavedGame::SavedGameData& saved = *_savedData;
    _logicProcessor->SetIsLoading(true);
    if (QuestEvents::QuestEventManager* quests = QuestEvents::QuestEventManager::Of(_level.get())) {
        // Completed quests are walked in the order the manager gives, so where two effects touch
        // the same object the later one stands. Only switching quest objects on or off is
        // repeated; other effects are passed over so they do not happen twice. The processor is
        // marked as loading meanwhile.
        for (const QuestEvents::QuestEvent* quest : quests->GetOrderedCompletedEvents()) {
            for (const auto& effect : quest->GetEffects()) {
                using Type = QuestEvents::QuestEffect::Type;
                if (effect->GetType() == Type::ActivateQuestObject ||
                    effect->GetType() == Type::DeactivateQuestObject) {
                    effect->Apply(_level.get());
                }
            }
        }
    }
    _logicProcessor->SetIsLoading(false);
    _logicProcessor->PrepareAfterLoading();
    if (saved.currentUnitId != 0) {
        _isMissionStarting = true;
        SetCurrentUnit(saved.currentUnitId, false);
    }
    if (saved.diedHeroId != 0) {
        // The lookup may find nothing, for example when the hero's view is gone, and then no death
        // animation is asked for.
        _diedHero = FindUnit(saved.diedHeroId);
        if (IUnit* hero = _diedHero.Get()) {
            ViewComponent(hero)->Invoke(IUnit::FORCE_DEATH_ANIM, 0.2f);
        }
    }
    if (saved.isHeroRevived) {
        SetMainHeroCanRevive(false);
    }
    if (saved.isGameEnded) {
        _missionEnded = true;
        _winnerTeam = saved.winnerTeam;
        CheckGameEnded(false);
    }
    _isMissionStarted = true;
    CheckBattleTheme();
}

void GameLogic::SendGameReadyEvent() {
    if (!ServerRequest::isPvp) {
        ServerRequest::SendGameReady();
        return;
    }
    // In PvP the message goes out from the callback, so StartUp may carry on before it is sent.
    Utils::RunWhenNoGlitches(*this, [] { ServerRequest::SendGameReady(); });
}

void GameLogic::SetMainHeroCanRevive(bool canRevive) {
    // The revive button belongs to the HUD; the driver keeps the offer for whoever shows it.
    mainHeroCanRevive_ = canRevive;
}

// ---- Linking

void GameLogic::LinkGameObjects() {
    const Platform::Engine& engine = this->engine();
    // Spawners come first because SpawnSavedUnit picks one by its index in this list, which is its
    // place in name order.
    _spawners.clear();
    for (ISpawner* spawner : ViewsByName<ISpawner>(engine)) {
        _spawners.emplace_back(spawner);
    }
    if (CellMap* map = _map.Get()) {
        for (int i = 0; i < map->cellNumX; ++i) {
            for (int j = 0; j < map->cellNumZ; ++j) {
                if (Cell* cell = map->GetCell(i, j)) {
                    // Each placed tile gets the rules cell of the same column and row. FindUnit by
                    // cell depends on this link, and slots without a tile are skipped.
                    cell->SetData(_level->GetCell(i, j));
                }
            }
        }
    }
    const std::vector<IUnit*> views = ViewsByName<IUnit>(engine);
    if (_savedData.has_value()) {
        LinkSavedUnits(views);
        return;
    }
    for (std::size_t p = 0; p < views.size(); ++p) {
        // Ids start at 1 and follow the sorted names: of A, B and C, the view C is unit 3.
        // Renaming a unit in the scene can therefore shift the ids of others.
        const auto id = static_cast<std::int32_t>(p) + 1;
        ServerUnit* unit = _level->FindUnit(id);
        if (unit == nullptr) {
            // A view the level does not know is left out of the battle, unbound and hidden.
            Log::Error("Not found scene unit: id=" + std::to_string(id) + ", at cell " + CellText(*views[p]) +
                       " (" + ViewObject(views[p])->name() + ")");
            // The view is skipped but its number is still used up, so the views after it keep
            // their ids.
            ViewObject(views[p])->SetActive(false);
            continue;
        }
        Bind(*views[p], *unit);
    }
}

void GameLogic::LinkSavedUnits(const std::vector<IUnit*>& views) {
    Log::Debug("Loading saved game...");
    // This is a copy that shrinks with each match; what remains are units the scene has no view
    // for. With four views and saved units 1, 2, 4 and 9, view 3 is destroyed, view 4 binds to
    // unit 4, and unit 9 is spawned.
    std::vector<ServerUnit*> pending = _level->GetUnits();
    for (std::size_t p = 0; p < views.size(); ++p) {
        const auto id = static_cast<std::int32_t>(p) + 1;
        const auto found = std::ranges::find_if(pending, [id](const ServerUnit* u) { return u->id == id; });
        if (found == pending.end()) {
            engine().DestroyImmediate(*ViewObject(views[p]));
            continue;
        }
        ServerUnit* unit = *found;
        pending.erase(found);
        Bind(*views[p], *unit);
    }
    for (ServerUnit* unit : pending) {
        if (SpawnSavedUnit(*unit) == nullptr) {
            // One failure is enough: the remaining units are not tried, and StartUp gives up the
            // battle.
            _errorState = true;
            return;
        }
    }
}

IUnit* GameLogic::SpawnSavedUnit(ServerUnit& unit) {
    const std::int32_t spawnerId = SpawnUtils::GetSpawnerId(unit.creepGroup);
    const auto count = static_cast<std::int32_t>(_spawners.size());
    IUnit* view = nullptr;
    // With three spawners, ids 0 to 2 use the spawner at that index, while -1 or 3 asks the units
    // manager for a model by dataId. A spawner that is in range but already destroyed does not
    // fall back to the manager; the unit then counts as failed.
    if (spawnerId >= 0 && spawnerId < count) {
        if (ISpawner* spawner = _spawners[static_cast<std::size_t>(spawnerId)].Get()) {
            view = spawner->Spawn(unit.spawnerUnitIndex, unit.dataId, -1, -1, -1);
        }
    } else if (IUnitsManager* manager = _unitsManager.Get()) {
        view = manager->GetUnit(unit.dataId);
    }
    if (view == nullptr) {
        Log::Error("Cant spawn unit with id=" + std::to_string(unit.id) + ", creepGroup=" +
                   std::to_string(unit.creepGroup) + ", spawnerIndex=" + std::to_string(spawnerId) +
                   ", spawnersCount=" + std::to_string(count) +
                   " or can't find unit data=" + std::to_string(unit.dataId));
        return nullptr;
    }
    Bind(*view, unit);
    return view;
}

// The rules unit is set first because UnitCreated reads it back from the view. _boundViews serves
// teardown and lists a view once however often it is bound; _units is the list the lookups walk.
void GameLogic::Bind(IUnit& view, ServerUnit& unit) {
    view.SetUnit(&unit);
    // Handles of destroyed views are dropped here, so the list does not grow with every spawn and
    // death.
    std::erase_if(_boundViews, [](const UnitRef& ref) { return !ref; });
    if (std::find(_boundViews.begin(), _boundViews.end(), &view) == _boundViews.end()) {
        _boundViews.emplace_back(&view);
    }
    UnitCreated(&view);
}

// Enters a view into the battle and applies what depends on its team. A null unit is ignored, and
// a view without a rules unit is still listed.
void GameLogic::UnitCreated(IUnit* unit) {
    if (unit == nullptr) {
        return;
    }
    _units.emplace_back(unit);
    ServerUnit* rules = unit->GetServerUnit();
    // A unit for which IsMine holds is hidden from the player when it belongs to another team.
    if (rules != nullptr && rules->IsMine() && rules->team != _userTeam) {
        ViewObject(unit)->SetActive(false);
    }
    // Only the other side's main hero in PvP gets this marker, and only if the scene has an
    // effects manager.
    if (unit->IsMainHero() && ServerRequest::isPvp && unit->GetTeam() != _userTeam) {
        if (IEffectsManager* effects = _effectsManager.Get()) {
            unit->SetMainTargetEffect(effects->CreateAndParentMainTargetEffect(*ViewObject(unit)));
        }
    }
    AIHasteManager* haste = _hasteManager.Get();
    // Outside PvP, units that are not on the player's team are reported to the haste manager, if
    // there is one.
    if (!ServerRequest::isPvp && unit->GetTeam() != _userTeam && haste != nullptr) {
        haste->OnUnitSpawn(*ViewObject(unit));
    }
}

// ---- Queries

IUnit* GameLogic::FindUnit(std::int32_t id) const {
    // A plain walk over _units that passes over destroyed views and views without a rules unit, so
    // an id the level knows can still give null here.
    for (const UnitRef& ref : _units) {
        IUnit* unit = ref.Get();
        if (unit != nullptr && unit->GetServerUnit() != nullptr && unit->GetServerUnit()->id == id) {
            return unit;
        }
    }
    return nullptr;
}

IUnit* GameLogic::FindUnit(const Cell* cell) const {
    if (cell == nullptr || cell->data() == nullptr) {
        return nullptr;
    }
    // The rules cell knows who stands on it; the id then leads from that rules unit back to its
    // view. An unlinked or unoccupied cell gives null.
    const ServerUnit* occupant = cell->data()->GetOccupant();
    return occupant != nullptr ? FindUnit(occupant->id) : nullptr;
}

// If several units share a dataId, the first in _units is returned.
IUnit* GameLogic::FindUnitByDataId(std::int32_t id) const {
    for (const UnitRef& ref : _units) {
        IUnit* unit = ref.Get();
        if (unit != nullptr && unit->GetServerUnit() != nullptr && unit->GetServerUnit()->dataId == id) {
            return unit;
        }
    }
    return nullptr;
}

ISpawner* GameLogic::FindSpawner(std::int32_t questObjectId) const {
    for (const ViewRef<ISpawner>& ref : _spawners) {
        if (ISpawner* spawner = ref.Get();
            spawner != nullptr && spawner->GetQuestObjectId() == questObjectId) {
            return spawner;
        }
    }
    return nullptr;
}

// Returns a copy of the live pointers, so a loop may call code that adds to _units without
// upsetting its own iteration. The pointers are for use at once, not for keeping.
std::vector<IUnit*> GameLogic::GetUnitViews() const {
    std::vector<IUnit*> views;
    for (const UnitRef& ref : _units) {
        if (IUnit* unit = ref.Get()) {
            views.push_back(unit);
        }
    }
    return views;
}

AbstractLogic* GameLogic::GetLogic() const {
    return _logicProcessor != nullptr ? _logicProcessor->GetLogic() : nullptr;
}

bool GameLogic::LogicProcessorIsWorking() const {
    return _logicProcessor != nullptr && _logicProcessor->HasLogic();
}

// False between turns too, when there is no current unit.
bool GameLogic::NeedShowControls() const {
    const IUnit* current = _currentUnit.Get();
    return current != nullptr && current->GetTeam() == _userTeam;
}

Platform::GameObject* GameLogic::PickUnderCursor(Platform::Vector2 offset, const char* layer) const {
    Platform::Camera* camera = _mainCamera.Get();
    if (camera == nullptr || !InputManager::IsExists()) {
        return nullptr;
    }
    const Platform::Vector2 point = InputManager::Instance()->GetPosition() + offset;
    // The ray tests a single layer: the mask has one bit set, so layer 8 gives 256. Objects on
    // other layers neither count nor block the pick.
    const std::optional<Platform::RaycastHit> hit =
        Platform::Physics::Raycast(engine(), camera->ScreenPointToRay({point.x, point.y, 0.0f}),
                                   Platform::Physics::INFINITE, 1 << engine().layers().NameToLayer(layer));
    return hit && hit->collider != nullptr ? &hit->gameObject() : nullptr;
}

Cell* GameLogic::GetCellUnderCursor(Platform::Vector2 offset) const {
    CellMap* map = _map.Get();
    // The map is checked before the ray is cast, so a hit also proves that map is not null below.
    // The tile is found by the hit object's position, so one outside the grid gives null.
    const Platform::GameObject* hit = map != nullptr ? PickUnderCursor(offset, "Cell") : nullptr;
    return hit != nullptr ? map->FindCell(hit->transform().position()) : nullptr;
}

IUnit* GameLogic::GetUnitUnderCursor(Platform::Vector2 offset) const {
    const Platform::GameObject* hit = PickUnderCursor(offset, "Units");
    return hit != nullptr ? hit->GetComponent<IUnit>() : nullptr;
}

// ---- Visibility relays

void GameLogic::SetUnitControlsVisible(bool /*visible*/) {
    // The unit controls are the HUD's, which this client does not have.
}

void GameLogic::SetUnitsStatsVisible(bool visible) {
    for (IUnit* unit : GetUnitViews()) {
        unit->ShowHUD(visible);
    }
}

void GameLogic::SetUnitsHighlightVisible(bool visible) {
    if (!visible) {
        // A list that is not empty means the highlights are already hidden. Going on would find
        // none visible and remember nothing new, so a second hide leaves the first record alone.
        if (!_unitsHighlightVisibility.empty()) {
            return;
        }
        for (IUnit* unit : GetUnitViews()) {
            if (unit->IsHighlightVisible()) {
                _unitsHighlightVisibility.emplace_back(unit);
            }
            unit->SetHighlightVisible(false);
        }
        return;
    }
    // Only the units that were lit before the hide are lit again: with A lit and B dark, showing
    // brings back A alone. Units destroyed meanwhile are skipped.
    for (const UnitRef& ref : _unitsHighlightVisibility) {
        if (IUnit* unit = ref.Get()) {
            unit->SetHighlightVisible(true);
        }
    }
    _unitsHighlightVisibility.clear();
}

// ---- Relays

void GameLogic::SendEvent(Events eventId, EventArg args) {
    // An event that comes before Create has made the processor is dropped.
    if (_logicProcessor != nullptr) {
        _logicProcessor->OnEvent(eventId, args);
    }
}

// Goes straight to the level, so the level must already be built; the same holds for VisitCell.
void GameLogic::VisitTriggers(ServerUnit* unit, CellData* cell, bool isLastStep) {
    _level->VisitTriggers(unit, cell, isLastStep);
}

bool GameLogic::VisitCell(ServerUnit* unit, CellData* cell, bool isLastStep) {
    return _level->VisitCell(unit, cell, isLastStep, false);
}

void GameLogic::OnMainCameraChanged(Platform::GameObject& cameraObject) {
    // Both values were cached by Create and are fetched again here. If the new camera object has
    // no movement component, the handle is null and SetCameraLockInput does nothing.
    _cameraMovement = cameraObject.GetComponentInChildren<ICameraMovement>();
    _mainCamera = Platform::Camera::main(engine());
}

bool GameLogic::SpawnerSpawnsOnStart(std::int32_t questObjectId) {
    const ISpawner* spawner = FindSpawner(questObjectId);
    return spawner != nullptr && spawner->SpawnOnStart();
}

float GameLogic::DeltaTime() const {
    return engine().time().deltaTime();
}

void GameLogic::RestartLevel() {
    // The name is empty when the driver's object had no scene, and then there is nothing to load
    // again.
    if (!sceneName_.empty()) {
        engine().scenes().LoadScene(sceneName_);
    }
}

void GameLogic::OnCriticalError() {
    ServerRequest::OnCriticalError();
}

void GameLogic::ChangeAccountRating(std::int32_t ratingId, std::int32_t value) {
    // The authority credits the rating by its own rules; the client's copy of the event changes
    // nothing, so a rating is never credited twice, nor by what a client claims.
    Log::Debug("Rating " + std::to_string(ratingId) + " change " + std::to_string(value) +
               " is the server's to credit");
}

void GameLogic::SetCameraLockInput(bool lockInput) {
    if (ICameraMovement* camera = _cameraMovement.Get()) {
        camera->SetLockInput(lockInput);
    }
}

void GameLogic::PlayFxSoundAtPosition(const std::string& name, Platform::Vector3 position) {
    if (ISoundManager* sound = _soundManager.Get()) {
        sound->PlayFxSoundAtPosition(name, position, 1.0f, 1.0f);
    }
}

IWeapon* GameLogic::GetWeapon(const GameData::CardData* card) {
    // A scene without a weapon manager yields null, as in GetWeaponById.
    IWeaponManager* weapons = _weaponManager.Get();
    return weapons != nullptr ? weapons->GetWeapon(card) : nullptr;
}

IWeapon* GameLogic::GetWeaponById(std::int32_t id) {
    IWeaponManager* weapons = _weaponManager.Get();
    return weapons != nullptr ? weapons->GetWeaponById(id) : nullptr;
}

// ---- Teardown

void GameLogic::OnDestroy() {
    // The link is cut first so no further server events arrive, and the quest and level listeners
    // come off while _level still exists. The base class is called last.
    StopListeningToTheLink();
    if (relayQuests_ != nullptr) {
        relayQuests_->Unsubscribe(relayQuestListener_);
        relayQuests_ = nullptr;
    }
    if (listening_ && _level != nullptr) {
        _level->RemoveGameEventsListener(this);
        // Tells the destructor that the level listener is already gone.
        listening_ = false;
    }
    UnbindViews();
    SingletonOneScene<GameLogic>::OnDestroy();
}

void GameLogic::UnbindViews() {
    // The views and cells go with the scene, the client level with this driver: unbinding them now
    // leaves no rules unit or cell pointing at a view, nor a view at a rules unit, once either
    // is gone. Every view ever bound, also a kept model the battle has let go.
    for (const UnitRef& ref : _boundViews) {
        if (IUnit* unit = ref.Get()) {
            unit->SetUnit(nullptr);
        }
    }
    _boundViews.clear();
    if (CellMap* map = _map.Get()) {
        // Walks every cell found when the map was built, not just the grid slots, so tiles left
        // out of the grid are cleared as well.
        for (const auto& ref : map->cells()) {
            if (Cell* cell = ref.Get()) {
                cell->SetData(nullptr);
            }
        }
    }
}

}  // namespace BrasskeepClient
