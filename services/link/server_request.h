#pragma once
// ServerRequest: the client's single entry to the authoritative rules, and the holder of the
// session. Design note.
//
// - State. Everything is static and process-wide: the session (account, mission, team, PvP flag,
//   the battle's random number and precalculated rewards, the unit-turn index) and the link (the
//   listener, the pending online requests, the offline queue, the local battle, the server clock).
//   The singleton instance only hears the application's pause and quit.
// - Offline (isOfflinePlay, the start state) a request waits in the local queue, goes through its
//   wire form and runs in process (local_server.cpp): an in-battle request against the local
//   battle, any other through its local execution (local_executions.h). Its response takes the
//   same path as one from the network, HandleServerResponse, and reaches only the listener.
// - Online a request is registered as pending (its callback and resend countdown) and handed to
//   the networking client, a seam the real-time client fills (INetworkClient). Its response runs
//   the callback first, then the listener.
// - The offline account is the one file the local server changes: after a request whose execution
//   changed the account it is written once, atomically; a request that fails leaves the account
//   as it was before the request, in memory and on disk, and before its builder changed it (see
//   the request builders below).
// - Time. The server clock moves only when a response carries the server's time (key 249, or
//   the local server's offline), to that time, earlier or later; between responses it runs on by
//   the facade's monotonic clock. Resend countdowns are
//   milliseconds of the same monotonic clock. The offline queue's delays are frame seconds of
//   unscaled time, at most 1 s a frame.
// - Ownership. The facade owns the session account, the local battle, the queued and pending
//   requests and the networking client; the listener and every hook target only look.
// - Main thread, except the pending map, which has its own lock for the network thread's sake.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "foundation/client/singleton.h"
#include "foundation/core/constants.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/campaign/upgrade_data.h"
#include "foundation/serializer/ordered_map.h"
#include "protocol/core/abstract_operation.h"
#include "protocol/core/abstract_response.h"
#include "protocol/events/lobby_events.h"
#include "protocol/responses/battle_responses.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_direction.h"
#include "server/server_game_logic.h"
#include "services/link/photon_listener.h"

namespace BrasskeepServer {

// The offline mission and test account of a level scene (its MissionParams component).
struct LocalMissionParams {
    std::int32_t sceneIdReadOnly = 0;
    std::int32_t forcedMateId = 0;
    std::int32_t minCreepsLevel = 0;
    std::int32_t maxCreepsLevel = 0;
    AccountData::ArmorType testHeroArmor = AccountData::ArmorType::PowerArmor;
    std::int32_t testMate1 = 0;
    std::int32_t testMate2 = 0;
};

// What the facade needs of the scenes and the device above it; each is installed by the app.
struct SceneHooks {
    // The loaded level scene's name; empty when none.
    std::function<std::string()> loadedLevelName;
    // The battle driver's MissionParams; none when the scene has no such component.
    std::function<std::optional<LocalMissionParams>()> missionParams;
    // Loads a scene through the loading screen.
    std::function<void(const std::string& sceneName)> loadScene;
    // Leaves for the connection scene.
    std::function<void()> loadConnectionScene;
    // The device's flag that the game is waking up from sleep (true while paused and for 5 s of
    // real time after the last resume).
    std::function<void(bool)> setDeviceWakeupFromSleep;
};

class ServerRequest final : public SingletonCrossScene<ServerRequest>, public IPhotonListener {
  public:
    using ResponseCallback = std::function<void(const AbstractResponse&)>;
    using MonotonicClock = std::function<std::int64_t()>;  // milliseconds, never decreasing
    using FrameTimeSource = std::function<float()>;        // the frame's unscaled seconds

    static constexpr float LOCAL_REQUEST_DELAY = 0.05f;
    static constexpr float MAX_LOCAL_FRAME_TIME = 1.0f;

    // One pending online request.
    class RequestResponse {
      public:
        RequestResponse(std::unique_ptr<AbstractOperation> request, ResponseCallback callback);
        void ResetTimer();
        bool IsPeriodical() const;
        // Lowers the countdown by elapsed milliseconds; true when it has run out.
        bool Update(std::int64_t elapsedMs);

        std::unique_ptr<AbstractOperation> request;
        ResponseCallback callback;

      private:
        std::int64_t _time = 0;
    };

    // One queued offline request.
    struct DelayedRequest {
        DelayedRequest(std::unique_ptr<AbstractOperation> r, float t) : time(t), request(std::move(r)) {}
        float time;
        std::unique_ptr<AbstractOperation> request;
    };

    // Session state.
    static inline bool isPlayingFromLobby = false;
    static inline bool isTutorial = false;
    static inline bool isOfflinePlay = true;
    static inline bool isAnalyticsEnabled = true;
    static inline std::int32_t receivedTeam = 0;
    static inline bool isPvp = false;
    static inline std::int32_t randomNumber = 0;
    static inline std::shared_ptr<const TeamsHumanity> recievedTeamsHumanity;
    static inline std::unique_ptr<AccountData> account;
    static inline std::optional<GameReadyEvent::OpponentData> opponentData;
    static inline std::shared_ptr<const GameData::MissionData> missionData;
    static inline std::int32_t unitTurnIndex = 0;
    static inline std::optional<OrderedMap<std::int32_t, std::int32_t>> currentDiscounts;
    static inline std::int32_t currentDiscountsEndDay = 0;
    static inline std::optional<RewardsByKey> precalculatedChallengeRewards;
    static inline std::optional<RewardsByKey> calculatedCardActionRewards;
    // Whether this build keeps the offline account in the "account" file (the account file's rule).
    static inline bool offlineBuild = Constants::IS_OFFLINE_BUILD;

    // Sending.
    static void Execute(std::unique_ptr<AbstractOperation> operation, ResponseCallback listener = {});
    static void ExecuteGameOperation(std::unique_ptr<AbstractGameOperation> request);
    // Queues an offline request with a delay of its own (Execute always waits LOCAL_REQUEST_DELAY).
    static void QueueLocal(std::unique_ptr<AbstractOperation> request, float delay);
    // Takes the request only when it registers it.
    static void LocalSetOneTimeResponseListener(ResponseCallback callback, std::int64_t requestUID,
                                                std::unique_ptr<AbstractOperation>& request);
    // Drops every pending entry; a refusal names its request, whose held account change alone is
    // undone (the others' requests may have been carried out).
    static void ClearOneTimeResponseListener(std::optional<std::int64_t> refusedRequestUID = std::nullopt);
    // carriesServerTime: the response held the server's time (key 249); only then does the
    // server clock move, to that time whether earlier or later.
    static void HandleServerResponse(const AbstractResponse& response, bool carriesServerTime);

    // The per-frame step of the link: the networking client, then the resend countdowns. (Not
    // named Update: the instance is a component, whose Update is the engine's.)
    static void UpdateLink();
    // Creates the networking client on first use (through the installed factory) and connects.
    static void ConnectToServer(const std::string& connectionString, IPhotonListener* listener, bool isTcp);
    static void SetPhotonListener(IPhotonListener* listener) { _photonListener = listener; }
    static IPhotonListener* GetPhotonListener() { return _photonListener; }
    static void Disconnect();
    // Disconnects and leaves for the connection scene: the battle's state cannot be restored.
    static void OnCriticalError();
    // Through the installed scene hook; fails without one.
    static void LoadConnectionScene();
    // The loaded scene's name through the installed hook; empty without one.
    static std::string LoadedLevelName();
    // Arms the watchdog: unless a response with that code arrives within the game parameter
    // applicationBlockTime (ms of scaled time) from this call, the link is dropped and the game
    // returns to the connection scene. Each wait has its own watchdog.
    static void WaitForResponse(OperationCodes operationCode, const std::string& logString);
    static bool IsWaitingForResponse() { return _isWaitingForResponse; }
    static bool IsConnected();
    static bool IsAuthorized();
    static PhotonClientState GetConnectionState();
    static int GetPing();
    static bool CanSendRequest();
    static bool IsPaused() { return _isPaused; }
    static void DebugSetPause(bool pause) { HandlePause(pause); }
    static std::int64_t GetCurrentServerTimeInMillisUTC();

    // Session queries.
    static int GetDiscount(int id);
    static std::int32_t GetLevelSpecialParameter(LevelData::SpecialParameters parameter);

    // The offline local server (local_server.cpp).
    static void LocalUpdate();
    static void CheckLocalGameCreated();
    static void OnGameReady();
    static void OnGameAborted();
    static void OnGameRestarted();
    static void OnMainHeroRevived();
    static void SaveGame();
    static void DeleteSavedGame();
    // Through the installed scene loader; fails without one.
    static void LoadScene(const std::string& sceneName);
    static ServerGameLogic* GetLocalGame() { return _serverGameLogic.get(); }
    static std::size_t LocalQueueSize() { return _delayedRequests.size(); }
    // Online requests still waiting for their answer.
    static std::size_t PendingRequests();

    // ---- Request builders (request_builders.cpp)
    //
    // Callers never build protocol requests themselves: each builder makes its request (which
    // draws the request id), fills it from its arguments and sends it, in-battle requests through
    // ExecuteGameOperation. A listener is kept online only.
    //
    // A builder that changes the local account before sending (StartGame's selection, the charges
    // of FinishMateRest, FinishCooldown and PurchaseRatingCounter) changes it at once, so the
    // player sees the price paid, and the refusal puts it back: the change is held under the
    // request id until the answer. An answer with that id keeps it; a refusal undoes exactly that
    // change (the price added back, the previous selection or rest time restored) and writes the
    // account file again when it has been written since the change. Offline the refusal is the local
    // execution failing; online it is the networking client dropping the pending requests on a non-zero
    // return code (ClearOneTimeResponseListener), and the undo runs on the main thread in the next
    // link step. A change made to an account that has since been replaced is not undone.
    static void SendGameReady();
    static void UseCard(int cardIndex, int cardId, int i, int j, bool asMove, int unitId, int actionPoints);
    // cardsInHand is accepted and never sent.
    static void EquipCard(int cardIndex, int cardId, int equipSlot, bool reload, int unitId,
                          std::span<const std::int32_t> cardsInHand);
    // The unit is named: the server finds the unit to turn by its id, so a request without it is
    // always refused.
    static void SetUnitDirection(UnitDirection direction, int unitId);
    static void EndTurn(int unitId, bool changeTeam);
    // Both empty the offline queue before they send.
    static void AbortGame();
    static void RestartGame();
    static void ReviveMainHero();

    static void SendSyncGameRequest(std::vector<SyncGameResponse::UnitInfo> unitInfoList);
    // Outside PvP nothing is sent.
    static void PlayerReadyForTurn();
    // Only when a request can be sent and an account exists; otherwise back to the connection
    // scene, nothing sent.
    static void StartGame(int missionId, std::vector<AccountData::PlayerUnits> selectedMates,
                          AccountData::ArmorType selectedArmor, bool isPvp, ResponseCallback listener);
    // Needs an account: the mission becomes the one it saved.
    static void ReconnectGame();
    static void Login(const std::string& login, const std::string& deviceId, bool tutorialStarting);
    static void Authorize(const std::string& login, const std::string& deviceId, const std::string& userName,
                          bool isReconnecting);
    static void LogEvent(const std::string& eventName, OrderedMap<std::string, std::string> parameters);

    static void ModifyDeck(AccountData::ArmorType armorType,
                           OrderedMap<std::int32_t, std::int32_t> deckCards);
    static void UnlockUpgradeSlot(int slotIndex, GameData::UpgradeData::TargetType targetType, int upgradeId);
    static void ApplyUpgrades(std::vector<std::int32_t> upgradesIds);
    static void DisassembleCard(int cardId, int cardsCount);
    static void UpgradeCard(int cardId, int upgradesCount);
    static void CraftCard(AccountUtils::CraftLevel craftLevel, bool useCraftEnhancer,
                          ResponseCallback listener);
    static void SaveBrokenCard(int cardId, ResponseCallback listener);
    static void OpenBooster(ResponseCallback listener);
    static void UnlockArmor(AccountData::ArmorType armorType);
    static void UnlockAddon(ResponseCallback listener);
    // Charges the price, ends the mate's rest and writes the account file, then sends. A price
    // the account cannot afford throws; nothing is then sent, written or changed.
    static void FinishMateRest(AccountData::PlayerUnits mate, std::vector<std::int32_t> price);
    static void ConvertCash(OperationsCalculator::CashConversionPack pack);
    static void UpgradeMate(AccountData::Mate mate, int upgradeId);
    static void RedeemPromoCode(const std::string& promoCode, ResponseCallback listener);
    // Facebook wins when both are set; nothing is sent when neither is.
    static void RedeemPromoSite(bool facebook, bool twitter, ResponseCallback listener);
    static void GetDailyReward(ResponseCallback listener);
    static void AbortMatchMaking(bool playWithBot, ResponseCallback listener);
    // Only with an account rated at least PvP group 0's required rating; the answer's place is
    // stored in the account.
    static void UpdateLegendaryPlace();
    static void UpdateDiscounts(ResponseCallback listener);
    static void RequestSuggestions(ResponseCallback listener);
    static void ReportShowedSuggestion(const std::string& strId, ResponseCallback listener);
    static void MarkSuggestionAsCompleted(const std::string& strId, ResponseCallback listener);
    static void RequestInfoEvents(ResponseCallback listener);
    static void RequestADV(bool isPvp, bool isUserWin, ResponseCallback listener);
    static void RequestUserCooldowns(ResponseCallback listener);
    static void StartCooldown(const std::string& key, ResponseCallback listener);
    // Sends the first element, charges the whole price first (the file is not written). An empty
    // price throws std::invalid_argument; nothing is sent or charged.
    static void FinishCooldown(const std::string& key, std::span<const std::int32_t> price,
                               ResponseCallback listener);
    static void RequestRewardedVideo(ResponseCallback listener);
    static void RequestRewardedVideoWatched(ResponseCallback listener);
    static void RequestPlayerRatingByRatingId(int ratingId, ResponseCallback listener);
    static void IncrementPlayerRating(int ratingId, int delta, ResponseCallback listener);
    // Pairs the two lists up to the shorter; sent also with none. Nothing without both lists.
    static void IncrementPlayerRatings(const std::optional<std::vector<int>>& ratingIds,
                                       const std::optional<std::vector<int>>& deltas,
                                       ResponseCallback listener);
    static void UpdateSkullsModeState(ResponseCallback listener);
    static void OpenSkullsBox(int boxIndex, ResponseCallback listener);
    static void StartSkullsMission(ResponseCallback listener);
    static void GetRewardById(int rewardId, ResponseCallback listener);
    static void CheckPendingRewards(ResponseCallback listener);
    static void ClaimPendingRewards(ResponseCallback listener);
    // Charges the rating's price and writes the account file, then sends.
    static void PurchaseRatingCounter(AccountData::PlayerRating rating, ResponseCallback listener);

    // What Authorize tells the server of the device; the app installs the source. Without one
    // every text is empty and every number 0.
    struct DeviceDescription {
        std::string deviceModel;
        std::string graphicsDeviceName;
        std::string graphicsDeviceVendor;
        std::string graphicsDeviceVersion;
        std::int32_t graphicsMemorySize = 0;  // megabytes
        std::string operatingSystem;
        std::int32_t processorCount = 0;
        std::string processorType;
        std::int32_t systemMemorySize = 0;  // megabytes
        std::int32_t maxTextureSize = 0;
        std::string buildType;
    };
    using DeviceDescriptionSource = std::function<DeviceDescription()>;
    static DeviceDescriptionSource SetDeviceDescriptionSource(DeviceDescriptionSource source);
    // The device text Authorize sends.
    static std::string DeviceModelText(const DeviceDescription& device);
    // Account changes still waiting for their request's answer.
    static std::size_t PendingAccountChanges();

    // The seams the layers above fill. Each returns what it replaces.
    using NetworkClientFactory = std::function<std::unique_ptr<INetworkClient>(IPhotonListener& facade)>;
    static NetworkClientFactory SetNetworkClientFactory(NetworkClientFactory factory);
    static SceneHooks SetSceneHooks(SceneHooks hooks);
    static MonotonicClock SetMonotonicClock(MonotonicClock clock);
    static FrameTimeSource SetFrameTimeSource(FrameTimeSource source);

    // Fills the hooks the protocol, the rules, the quests and the driver declared for the client
    // (account, battle driver lookup, level parameters, PvP flag, challenge rewards, server clock,
    // local executions, quest script) while it lives, and puts the previous ones back after.
    class Hooks {
      public:
        Hooks();
        ~Hooks();
        Hooks(const Hooks&) = delete;
        Hooks& operator=(const Hooks&) = delete;

      private:
        struct Previous;
        std::unique_ptr<Previous> previous_;
    };

    // Tests: the whole static state back to its start (the hooks and seams stay).
    static void ResetForTests();

    // IPhotonListener, as the networking client's own listener.
    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override;
    // Without word of key 249 the response is taken as carrying the server's time.
    void OnServerResponse(const AbstractResponse& response) override { HandleServerResponse(response, true); }
    void OnNetworkResponse(const AbstractResponse& response, bool carriesServerTime) override {
        HandleServerResponse(response, carriesServerTime);
    }
    void OnPhotonStateChanged(PhotonClientState state) override;

    // Engine notifications.
    void OnApplicationPause(bool paused) override { HandlePause(paused); }
    void OnApplicationQuit() override;

  private:
    static void HandlePause(bool paused);
    static Platform::Routine TryToReconnectGame(std::uint64_t waitNumber);
    static Platform::Routine DeviceWakeupFromSleepTimer();
    static void SetDeviceWakeupFromSleep(bool value);
    static std::int64_t MonotonicNow();
    static float InstalledFrameTime();
    static DeviceDescription InstalledDeviceDescription();
    static const SceneHooks& InstalledSceneHooks();
    // Runs one offline request whose delay has run out; false when it failed (logged).
    static bool ExecuteLocalRequest(std::unique_ptr<AbstractOperation> request);
    static void SaveChangedAccount(const std::string& what);
    static std::string SavedGameName();
    // A builder's account change, held under its request id until the answer.
    struct AccountChange {
        const AccountData* account = nullptr;  // only looks: the change belongs to this account
        std::function<void(AccountData&)> putBack;
        std::string what;
        // The account file's writes counted up to the change; one written since holds the change.
        std::uint64_t writesBefore = 0;
    };
    static void HoldAccountChange(std::int64_t requestUID, AccountChange change);
    // Refused: the change is undone (main thread).
    static void PutBackAccountChange(std::int64_t requestUID);
    static void PutBackRefusedAccountChanges();
    // True when the account file holds the change and must be written again.
    static bool PutBack(const AccountChange& change);
    // The session account; without one throws, naming the builder.
    static AccountData& RequireAccount(const char* builder);

    static inline std::unique_ptr<INetworkClient> _photonClient;
    static inline IPhotonListener* _photonListener = nullptr;
    static inline std::unique_ptr<ServerGameLogic> _serverGameLogic;
    // A battle dropped while one of its own requests runs lives until the request is done.
    static inline std::unique_ptr<ServerGameLogic> _retiredGameLogic;
    static inline std::vector<DelayedRequest> _delayedRequests;
    static inline std::mutex _requestsMapLock;
    static inline std::map<std::int64_t, RequestResponse> _requestsMap;
    // Under the pending map's lock: the networking client may drop them from its own thread.
    static inline std::map<std::int64_t, AccountChange> _accountChanges;
    static inline std::vector<AccountChange> _refusedAccountChanges;
    static inline std::uint64_t _accountFileWrites = 0;
    // The last server time received, and the monotonic moment it was taken.
    static inline std::int64_t _serverTimestampUTC = 0;
    static inline std::optional<std::int64_t> _serverTimeTakenAt;
    static inline std::optional<std::int64_t> _lastUpdateAt;
    static inline std::int64_t _lastAuthorizationTime = 0;
    static inline bool _isPaused = false;
    static inline bool _isWaitingForResponse = false;
    // Counts the waits, so that each watchdog knows whether its wait is still the current one.
    static inline std::uint64_t _waitNumber = 0;
    static inline Platform::RoutineHandle _wakeupTimer;
    static inline OperationCodes _operationCode = OperationCodes::AbortGame;
};

}  // namespace BrasskeepServer
