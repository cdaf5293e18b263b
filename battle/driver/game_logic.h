#pragma once
// GameLogic: the battle driver of a level scene. Design note.
//
// - One per level scene, on the scene's "GameLogic" object (a per-scene singleton). When it is
//   created it builds the client's own copy of the battle (a LevelData read from the same level
//   file, quest file or saved game as the server side), and its start routine binds the scene's
//   cells, spawners and unit views to that copy and tells the server side the client is ready.
// - Online a resumed battle (the connection flow's reconnect answer) is the flow's saved game,
//   taken at creation as the offline one is read from its file. The driver is the listener of
//   the offline facade and of the connection flow only while it lives: its teardown, or its
//   destructor when the engine goes first, unregisters it.
// - Ownership: the driver owns the client level, the range models, the brain and the logic
//   processor; all die with the scene. Views, spawners, cells and the camera rig belong to the
//   scene: the driver keeps them as ViewRefs (read null once their object is gone) and reaches
//   them only through the interfaces of battle/views.
// - The server side decides. Server events arrive on OnServerEvent (offline inside the request
//   facade's LocalUpdate, at the start of the driver's frame; online from the connection flow,
//   which holds them until the start routine has linked the scene and registered the driver, then
//   hands them over in arrival order) and are handled at once or held:
//   while an end-turn answer is awaited, after a lock event, behind an event already held, and,
//   for the delayable ids, while the logic processor works. Held events are released in arrival
//   order once the processor has been idle for more than DELAY_TIME.
// - Frame order (Update): the offline queue; stop when finished, awaiting an end-turn answer,
//   releasing held events or waiting out the mission start; with an idle processor, the mission
//   end (offline as online); the turn wait (the brain plays one
//   operation at a time, each after the previous answer and an idle processor); the processor;
//   on the frame its queue empties during an own unit's turn, the automatic pass or the sync.
// - After every sync answer the server's unit records win, on the views and on the copy's rules
//   units alike, so the two copies agree again.
// - Every event of the level copy goes first to the level event relay (the app's analytics), when
//   one is set (level_event_relay.h). The HUD and the tutorial are not part of this client yet:
//   every call to them is skipped, as for a scene that has none.
// - Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/logic/logic_host.h"
#include "battle/ranges/range_models.h"
#include "battle/views/view_ref.h"
#include "foundation/client/singleton.h"
#include "platform/math/vector.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/responses/battle_responses.h"
#include "quests/quest_event_manager.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/level/level_data.h"
#include "server/saved_game.h"
#include "services/link/photon_listener.h"

namespace Platform {
class Camera;
class LoadOperation;
}  // namespace Platform

namespace BrasskeepClient {

class AbstractLogic;
class AIHasteManager;
class Brain;
class Cell;
class CellMap;
class ICameraMovement;
class IEffectsManager;
class IGameEventsHandler;
class ISoundManager;
class ISpawner;
class IUnit;
class IUnitsBloodManager;
class IUnitsManager;
class IWeaponManager;
class LogicProcessor;
class UnitTurnController;

class GameLogic final : public SingletonOneScene<GameLogic>,
                        public BrasskeepServer::IPhotonListener,
                        public BrasskeepServer::GameEvents::IGameEventsListener,
                        public ILogicHost {
  public:
    // The notifications animations and physics send to the running logics, and their argument: a
    // unit view (the attacker, the damaged or the touched unit), a unit id (Death), or nothing.
    using Events = GameLogicEvents;
    using EventArg = GameLogicEventArgs;
    using Event = std::shared_ptr<BrasskeepServer::AbstractEvent>;

    // Idle time before held events are released.
    static constexpr float DELAY_TIME = 0.01f;
    // The shortest mission-start wait, and the one of a rated match.
    static constexpr float MISSION_START_TIME = 1.0f;
    static constexpr float PVP_MISSION_START_TIME = 6.0f;

    // Set by the scene: the level's ground scene, loaded additively at creation; empty for none.
    std::string _groundSceneName;
    // Pass the turn when the player's unit can no longer act.
    bool autoPassTurn = true;
    // The saved game the next driver resumes: stored by the connection flow, or read from the
    // offline saved-game file at creation; consumed at creation.
    static inline std::optional<std::vector<std::uint8_t>> savedGame;

    GameLogic();
    ~GameLogic() override;
    GameLogic(const GameLogic&) = delete;
    GameLogic& operator=(const GameLogic&) = delete;

    // Engine: creation, the start routine, the frame step, teardown.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- Server link (IPhotonListener)
    void OnServerEvent(const Event& e) override;
    // With force the event is handled at once, bypassing holding.
    void OnServerEvent(const Event& e, bool force) override;
    void OnServerResponse(const BrasskeepServer::AbstractResponse& response) override;
    void OnPhotonStateChanged(BrasskeepServer::PhotonClientState /*state*/) override {}
    // ---- The client level's bus
    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e) override;
    // The player switched camera rigs.
    void OnMainCameraChanged(Platform::GameObject& cameraObject);

    // ---- Start-up and linking
    // Binds scene cells, spawners and unit views to the client level.
    void LinkGameObjects();
    // Registers a freshly bound view.
    void UnitCreated(IUnit* unit);
    void SendGameReadyEvent();
    void SetMainHeroCanRevive(bool canRevive) override;
    bool MainHeroCanRevive() const override { return mainHeroCanRevive_; }

    // ---- Turns
    void SetCurrentUnit(std::int32_t unitId, bool onNewTurn);
    void PassTurn(bool changeTeam);
    bool CancelCurrentLogic();
    // The card-use entry points: nothing without a current unit. Actions as the card-use request
    // has them: move 2, use 4, equip 8, reload 16.
    void UseCard(int cardIndex, bool move);
    void UseEquip(int equipSlot, std::uint8_t action);
    void EquipCard(int cardIndex, int slotIndex, bool reload);
    void InsertLogicForEquipCard(std::unique_ptr<AbstractLogic> logic);

    // ---- Sync
    static std::vector<BrasskeepServer::SyncGameResponse::UnitInfo> Convert(const std::vector<IUnit*>& units);
    static BrasskeepServer::SyncGameResponse::UnitInfo Convert(const IUnit& unit);
    // Sync answers handled so far.
    int SyncResponsesHandled() const { return syncResponses_; }
    // The server refused a card use: offline its plain response; online the same answer read off
    // the wire, which the catalogue makes a card-use response by its code, with no action in it.
    static bool IsRefusedCardUse(const BrasskeepServer::AbstractResponse& response);

    // ---- Mission end
    // Called for a dead unit once its logics have ended, and by the sync.
    void RemoveUnit(IUnit* unit);
    void RemoveUnit(IUnit& unit) override { RemoveUnit(&unit); }
    void CheckBattleTheme();
    void AbortGame() { _gameFinished = true; }
    // Mission rewards applied to the local account so far.
    int RewardsGranted() const { return rewardsGranted_; }

    // ---- Queries
    IUnit* FindUnit(std::int32_t id) const;
    IUnit* FindUnit(const Cell* cell) const;
    IUnit* FindUnit(std::int32_t id) override { return std::as_const(*this).FindUnit(id); }
    IUnit* FindUnit(const Cell* cell) override { return std::as_const(*this).FindUnit(cell); }
    IUnit* FindUnitByDataId(std::int32_t id) const;
    ISpawner* FindSpawner(std::int32_t questObjectId) const;
    // The live list, in the order linked or spawned.
    const std::vector<ViewRef<IUnit>>& GetUnits() const { return _units; }
    // The live views, as plain pointers valid until the list changes.
    std::vector<IUnit*> GetUnitViews() const;
    const std::vector<ViewRef<ISpawner>>& GetSpawners() const { return _spawners; }
    IUnit* GetCurrentUnit() const { return _currentUnit.Get(); }
    // Told as soon as a unit's turn is handed out, before anything of it plays. Empty: none.
    void SetTurnListener(std::function<void()> listener) { _turnListener = std::move(listener); }
    bool IsOurTeam(std::int32_t team) const { return team == _userTeam; }
    std::int32_t GetUserTeam() const { return _userTeam; }
    CellMap* Map() const { return _map.Get(); }
    CellMap* Map() override { return _map.Get(); }
    // The client copy; throws std::logic_error before creation has built it.
    BrasskeepServer::LevelData& GetLevel() override;
    const BrasskeepServer::LevelData* FindLevel() const { return _level.get(); }
    RangeModels* GetRangeModels() const { return models_.get(); }
    Brain* GetBrain() const { return _brain.get(); }
    LogicProcessor* GetLogicProcessor() const { return _logicProcessor.get(); }
    AbstractLogic* GetLogic() const;
    bool LogicProcessorIsWorking() const;
    UnitTurnController* GetUnitTurnController() const { return _unitTurnController; }
    ICameraMovement* GetGameCameraController() const { return _cameraMovement.Get(); }
    Platform::Camera* GetMainCamera() const { return _mainCamera.Get(); }
    IGameEventsHandler* GetGameEventsHandler() const { return _gameEventsHandler.Get(); }
    IEffectsManager* GetEffectsManager() const { return _effectsManager.Get(); }
    ISoundManager* GetSoundManager() const { return _soundManager.Get(); }
    bool IsWaitingForTurn() const { return _waitingForTurn; }
    bool IsMissionStarting() const override { return _isMissionStarting; }
    bool IsMissionStarted() const { return _isMissionStarted; }
    bool IsMissionEnded() const { return _missionEnded; }
    bool IsGameFinished() const { return _gameFinished; }
    bool IsInErrorState() const { return _errorState; }
    std::int32_t GetWinnerTeam() const { return _winnerTeam; }
    bool IsAiTurn() const { return _isAiTurn; }
    bool IsWaitingEndTurnResponse() const { return _isWaitingEndTurnResponse; }
    std::size_t HeldEventsCount() const { return _delayedEvents.size(); }
    IUnit* GetDiedHero() const { return _diedHero.Get(); }
    bool IsGameFromSave() const { return _savedData.has_value(); }
    bool IsUnitAbleToMove() const { return true; }
    bool NeedShowControls() const;

    // ---- Scene picking (layers "Cell" and "Units"), through the battle's pointer
    Cell* GetCellUnderCursor(Platform::Vector2 offset) const;
    IUnit* GetUnitUnderCursor(Platform::Vector2 offset) const;

    // ---- HUD relays: the HUD is not part of this client, so showing and hiding act on nothing
    void SetUnitControlsVisible(bool visible) override;
    void SetLockUIInput(bool /*lockInput*/) {}
    void SetUnitsStatsVisible(bool visible) override;
    void SetUnitsHighlightVisible(bool visible) override;
    void UpdateGameMessages() {}
    void UpdateRewardPopupMessage() {}
    void ResetGameSpeed(bool /*withEffect*/, bool /*toOne*/) {}

    // ---- Relays
    void SendEvent(Events eventId, EventArg args) override;
    void VisitTriggers(BrasskeepServer::ServerUnit* unit, BrasskeepServer::CellData* cell, bool isLastStep);
    bool VisitCell(BrasskeepServer::ServerUnit* unit, BrasskeepServer::CellData* cell, bool isLastStep);

    // ---- ILogicHost: the rest of what the playback needs
    bool SpawnerSpawnsOnStart(std::int32_t questObjectId) override;
    float DeltaTime() const override;
    void RestartLevel() override;
    void OnCriticalError() override;
    void ChangeAccountRating(std::int32_t ratingId, std::int32_t value) override;
    bool HasCameraController() const override { return static_cast<bool>(_cameraMovement); }
    void SetCameraLockInput(bool lockInput) override;
    IGameMessagesManager* GetMessagesManager() override { return nullptr; }
    void ShowPopupOverwatchFx() override {}
    void PlayFxSoundAtPosition(const std::string& name, Platform::Vector3 position) override;
    IWeapon* GetWeapon(const BrasskeepServer::GameData::CardData* card) override;
    IWeapon* GetWeaponById(std::int32_t id) override;
    AIHasteManager* GetAIHasteManager() override { return _hasteManager.Get(); }

  private:
    using UnitRef = ViewRef<IUnit>;

    // Creation and start-up.
    void Create();
    // Off the request facade and the connection flow, where this driver is their listener.
    void StopListeningToTheLink();
    Platform::Routine StartUp();
    void RestoreSavedGame();
    void LinkSavedUnits(const std::vector<IUnit*>& views);
    IUnit* SpawnSavedUnit(BrasskeepServer::ServerUnit& unit);
    void Bind(IUnit& view, BrasskeepServer::ServerUnit& unit);
    // Unbinds every view and cell from the client level, which goes with this driver.
    void UnbindViews();
    // The object hit through the pointer (moved by offset) on that layer; null without a hit.
    Platform::GameObject* PickUnderCursor(Platform::Vector2 offset, const char* layer) const;

    // Frame loop and the event queue.
    void FrameStep();
    // Handles now the spawns the playback held back, in their order.
    void HandleHeldSpawns();
    bool UpdateDelayedEvents();
    bool UpdateMissionStarting();
    bool IsProcessorWorking() const;
    bool IsDelayable(BrasskeepServer::EventId id) const;
    bool IsLockEvent(BrasskeepServer::EventId id) const;
    void HandleServerEvent(const Event& e);
    void StartTurnTimer(const BrasskeepServer::AbstractResponse& response);

    // Turns.
    void OnUnitTurn(const std::shared_ptr<BrasskeepServer::UnitTurnEvent>& e);
    void SetupCurrentUnitUI(std::int32_t unitId);
    bool UpdateWaitingForTurn();
    void OnEndTurn();
    void OnTurnTimeEnded();
    void OnTurnTimerStarted() {}

    // Server events on units.
    void OnSpawn(const BrasskeepServer::SpawnEvent& e);
    void OnUnitSpawn(const BrasskeepServer::SpawnedUnitEvent& e);
    void OnCardUsed(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e);
    void OnRemoveStatus(const BrasskeepServer::RemoveStatusEvent& e);
    void OnUnitChangeDirection(const Event& e);
    void OnPlayerReservedQteTime();

    // Sync.
    void OnSyncGame(const BrasskeepServer::SyncGameResponse* response);
    void SyncUnit(IUnit& unit, const BrasskeepServer::SyncGameResponse::UnitInfo& info);
    void RemoveZombieUnit(IUnit* unit);

    // Mission end.
    void CheckGameEnded(bool isLoading);
    void OnMissionComplete(const BrasskeepServer::MissionCompletedEvent& e);
    void OnHeroRevived();

    std::unique_ptr<BrasskeepServer::LevelData> _level;
    std::unique_ptr<RangeModels> models_;
    std::unique_ptr<Brain> _brain;
    std::unique_ptr<LogicProcessor> _logicProcessor;

    Platform::ObjectRef<Platform::Camera> _mainCamera;
    Platform::ObjectRef<CellMap> _map;
    ViewRef<ICameraMovement> _cameraMovement;
    ViewRef<IGameEventsHandler> _gameEventsHandler;
    ViewRef<IEffectsManager> _effectsManager;
    ViewRef<ISoundManager> _soundManager;
    ViewRef<IUnitsManager> _unitsManager;
    ViewRef<IUnitsBloodManager> _bloodManager;
    ViewRef<IWeaponManager> _weaponManager;
    Platform::ObjectRef<AIHasteManager> _hasteManager;
    UnitTurnController* _unitTurnController = nullptr;  // on the driver's own object

    std::vector<UnitRef> _units;
    // Every view bound to the client level, also those the battle has let go (a kept model).
    std::vector<UnitRef> _boundViews;
    std::vector<UnitRef> _unitsHighlightVisibility;
    UnitRef _currentUnit;
    std::function<void()> _turnListener;
    UnitRef _diedHero;
    std::vector<ViewRef<ISpawner>> _spawners;

    bool _currentLogicCanceled = false;
    bool _waitingForTurn = true;
    bool _gameFinished = false;
    std::vector<Event> _delayedEvents;
    std::vector<BrasskeepServer::EventId> _delayableEvents;
    bool _eventsLock = false;
    std::vector<BrasskeepServer::EventId> _lockEvents;
    float _delayedTimer = 0.0f;
    std::int32_t _userTeam = -1;
    bool _isMissionStarting = false;
    bool _isMissionStarted = false;
    float _missionStartingTimer = 0.0f;
    bool _isAiTurn = false;
    bool _waitingAiTurnEnd = false;
    bool aiRefused_ = false;  // the server refused the brain's last operation
    std::int32_t _winnerTeam = 0;
    bool _missionEnded = false;
    std::optional<BrasskeepServer::SavedGame::SavedGameData> _savedData;
    bool _firstUnitTurnArrived = false;
    bool _isWaitingEndTurnResponse = false;
    std::shared_ptr<const Platform::LoadOperation> _groundSceneLoadingOperation;
    bool _errorState = false;
    bool listening_ = false;  // registered on the client level's bus
    // The relay's quest listener, subscribed to the level's quest manager for the battle's length.
    BrasskeepServer::QuestEvents::QuestEventManager* relayQuests_ = nullptr;
    BrasskeepServer::QuestEvents::QuestEventManager::IQuestListener* relayQuestListener_ = nullptr;
    bool mainHeroCanRevive_ = true;
    int syncResponses_ = 0;
    int rewardsGranted_ = 0;
    std::string sceneName_;
};

}  // namespace BrasskeepClient
