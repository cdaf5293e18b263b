#pragma once
// The operation codes of the protocol (the code byte of an operation request and of its response)
// and the server event ids (the value of key 254 of an event).

#include <cstdint>
#include <string_view>

namespace BrasskeepServer {

enum class OperationCodes : std::int32_t {
    AbortGame = 0,
    ChangeUnitDirection = 1,
    ClientReady = 2,
    PlayerReadyForTurn = 3,
    DropCards = 4,
    EndTurn = 5,
    ReconnectGame = 6,
    ReserveQteTime = 7,
    RestartGame = 8,
    ReviveMainHero = 9,
    UseCard = 10,
    GAME_OPERATIONS_COUNT = 11,  // no request: the codes below are the in-battle operations
    AbortMatchMaking = 12,
    Authorize = 13,
    ConvertCash = 14,
    CraftCards = 15,
    DisassembleCard = 16,
    FinishMateRest = 17,
    GetDailyReward = 18,
    Login = 19,
    ModifyDeck = 20,
    OpenBooster = 21,
    RedeemPromoCode = 23,
    SelectUpgrades = 24,
    StartGame = 25,
    UnlockAddon = 26,
    UnlockArmor = 27,
    UnlockUpgradeSlot = 28,
    UpdateLegendaryPlace = 29,
    UpgradeCards = 30,
    UpgradeMate = 31,
    UpdateDiscounts = 32,
    ReceiveAchievement = 33,
    ReceiveSuggestion = 34,
    ShowSuggestion = 35,
    LogEvent = 36,
    InfoEvents = 37,
    SyncGame = 38,
    ReceiveADV = 39,
    FinishCoolDown = 40,
    StartCoolDown = 41,
    GetCoolDown = 42,
    RewardedVideo = 43,
    IncrementRatingCounter = 44,
    GetRatingByCounter = 45,
    ClientIsAFK = 46,
    MarkSuggestionAsCompleted = 47,
    SaveCard = 48,
    UpdateSkullsModeState = 49,
    GetRewardById = 50,
    GetPendingRewards = 51,
    PurchaseRatingCounter = 52,
};

// No rule of the client sets it.
enum class OperationError : std::int32_t { None = 0, Failed = 1, AnotherResponsePending = 2 };

enum class EventId : std::int32_t {
    Deauthorized = 0,
    GameReady = 1,
    GameInterrupted = 2,
    MessageFromServer = 3,
    UserLoggedIn = 4,
    SpawnedUnit = 5,
    Spawn = 6,
    UnitTurn = 7,
    UnitChangedDirection = 8,
    CardUsed = 9,
    CardsDropped = 10,
    UnitPassedTurn = 11,
    MissionCompleted = 12,
    UnitDied = 13,
    RemoveStatus = 14,
    OverwatchUsed = 15,
    GameEnded = 16,
    HeroRevived = 17,
    KillUnits = 18,
    TurnTimeEnded = 19,
    TurnTimerStarted = 20,
    PlayerReservedQteTime = 21,
    AchievementEvent = 22,
};

// Member names; empty for a number without one.
std::string_view EnumName(OperationCodes value);
std::string_view EnumName(OperationError value);
std::string_view EnumName(EventId value);

}  // namespace BrasskeepServer
