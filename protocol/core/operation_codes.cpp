/*
 * Turns operation codes, errors and event ids into names by using the enum value as an index into
 * a constant table. Each table therefore lists its names in numeric order and holds a place for a
 * skipped number, while NameOf answers an empty view outside the table. The views point at string
 * literals, so callers may keep them.
 */
#include "protocol/core/operation_codes.h"

#include "protocol/core/enum_names.h"

namespace BrasskeepServer {

std::string_view EnumName(OperationCodes value) {
    // The position is the number, so a new code needs its name at the matching index. The empty
    // entry at index 22 stands for a number the enum skips; without it RedeemPromoCode, 23, would
    // read the name after its own, and so would the codes that follow, with the last one getting
    // an empty view.
    static constexpr std::string_view names[] = {
        "AbortGame",
        "ChangeUnitDirection",
        "ClientReady",
        "PlayerReadyForTurn",
        "DropCards",
        "EndTurn",
        "ReconnectGame",
        "ReserveQteTime",
        "RestartGame",
        "ReviveMainHero",
        "UseCard",
        "GAME_OPERATIONS_COUNT",
        "AbortMatchMaking",
        "Authorize",
        "ConvertCash",
        "CraftCards",
        "DisassembleCard",
        "FinishMateRest",
        "GetDailyReward",
        "Login",
        "ModifyDeck",
        "OpenBooster",
        "",
        "RedeemPromoCode",
        "SelectUpgrades",
        "StartGame",
        "UnlockAddon",
        "UnlockArmor",
        "UnlockUpgradeSlot",
        "UpdateLegendaryPlace",
        "UpgradeCards",
        "UpgradeMate",
        "UpdateDiscounts",
        "ReceiveAchievement",
        "ReceiveSuggestion",
        "ShowSuggestion",
        "LogEvent",
        "InfoEvents",
        "SyncGame",
        "ReceiveADV",
        "FinishCoolDown",
        "StartCoolDown",
        "GetCoolDown",
        "RewardedVideo",
        "IncrementRatingCounter",
        "GetRatingByCounter",
        "ClientIsAFK",
        "MarkSuggestionAsCompleted",
        "SaveCard",
        "UpdateSkullsModeState",
        "GetRewardById",
        "GetPendingRewards",
        "PurchaseRatingCounter",
    };
    return ProtocolNames::NameOf(names, value);
}

std::string_view EnumName(OperationError value) {
    static constexpr std::string_view names[] = {"None", "Failed", "AnotherResponsePending"};
    return ProtocolNames::NameOf(names, value);
}

std::string_view EnumName(EventId value) {
    // The numbering has no gap here: 23 names cover 0 to 22, so 23 or a negative value gives an
    // empty view.
    static constexpr std::string_view names[] = {
        "Deauthorized",
        "GameReady",
        "GameInterrupted",
        "MessageFromServer",
        "UserLoggedIn",
        "SpawnedUnit",
        "Spawn",
        "UnitTurn",
        "UnitChangedDirection",
        "CardUsed",
        "CardsDropped",
        "UnitPassedTurn",
        "MissionCompleted",
        "UnitDied",
        "RemoveStatus",
        "OverwatchUsed",
        "GameEnded",
        "HeroRevived",
        "KillUnits",
        "TurnTimeEnded",
        "TurnTimerStarted",
        "PlayerReservedQteTime",
        "AchievementEvent",
    };
    return ProtocolNames::NameOf(names, value);
}

}  // namespace BrasskeepServer
