/*
 * Describes the account requests to the serializer and checks the input of a game start. Each
 * StaticClassInfo() pairs a constant field table with a constant ClassInfo, which holds the
 * class's short and full name and has AbstractOperation as its base, and returns a reference to
 * it. A field table ties members to numeric codes and may mark them optional; the codes count up
 * from 0 within a class and are unrelated between classes. Beside these tables stand a card
 * helper, two enumeration name lists and StartGameRequest::CheckInput, which throws
 * std::invalid_argument at the first rule the input breaks.
 */
#include "protocol/requests/account_requests.h"

#include <stdexcept>
#include <string>

#include "foundation/core/game_utils.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/serializer/field_table.h"
#include "protocol/core/enum_names.h"

namespace BrasskeepServer {

// Forwards to AccountUtils::CreateCard with the first two arguments swapped: the level goes first
// there, the account second. The last argument is fixed to false for every caller of this helper.
std::int32_t CraftCardRequest::GetCard(const AccountData& account, AccountUtils::CraftLevel craftLevel) {
    return AccountUtils::CreateCard(craftLevel, account, false);
}

// Runs its checks from the armor to the mates and stops at the first failure, so the exception
// text names one problem even when the input has several. The account is only read. An empty
// selection passes the mate checks, since neither the limit nor the loop finds anything to refuse.
void StartGameRequest::CheckInput(const AccountData& account, std::int32_t missionId,
                                  std::span<const AccountData::PlayerUnits> selectedMates,
                                  AccountData::ArmorType selectedArmor, bool isPvp) {
    using AccountTypes::EnumName;
    if (!account.IsArmorUnlocked(selectedArmor)) {
        throw std::invalid_argument("Selected armor is not unlocked: " + EnumText(selectedArmor));
    }
    // The mate limit belongs to the mission, so it applies outside PvP only. In PvP the mission is
    // not looked up and missionId has no effect on the result.
    if (!isPvp) {
        const int limit = GameUtils::GetMissionMatesCount(GameData::MissionsDB::Get(missionId));
        // Exactly the limit is allowed: with a limit of 3, three mates pass and four are refused
        // with "4 > 3" in the text. The cast keeps the comparison between two unsigned values.
        if (selectedMates.size() > static_cast<std::size_t>(limit)) {
            throw std::invalid_argument("To many mates selected: " + std::to_string(selectedMates.size()) +
                                        " > " + std::to_string(limit));
        }
    }
    for (const AccountData::PlayerUnits mate : selectedMates) {
        // Zero and negative numbers are refused before the account is asked about the mate, so
        // they are reported as invalid and not as locked.
        if (static_cast<std::int32_t>(mate) <= 0) {
            throw std::invalid_argument("Invalid selected mate: " + EnumText(mate));
        }
        if (!account.IsMateUnlocked(mate)) {
            throw std::invalid_argument("Mate is not unlocked: " + EnumText(mate));
        }
        // Rest matters outside PvP only; a tired mate may still be taken into a PvP game. The
        // mate's data is fetched after the unlock check, so it is not requested for a locked mate.
        if (!isPvp && !account.GetMateData(mate).IsRested()) {
            throw std::invalid_argument("Mate is not rested: " + EnumText(mate));
        }
    }
}

// The list holds names without their values, so position alone ties a name to its enumerator. A
// change in the order of PromoType needs the same change here.
std::string_view EnumName(RedeemPromoCodeRequest::PromoType value) {
    static constexpr std::string_view names[] = {"PromoCode", "Facebook", "Twitter"};
    return ProtocolNames::NameOf(names, value);
}

// Bound by position like the PromoType names: inserting an Action in the middle shifts the names
// after it unless the list follows.
std::string_view EnumName(RewardedVideoRequest::Action value) {
    static constexpr std::string_view names[] = {"GetState", "NotifyOneVideoWatched"};
    return ProtocolNames::NameOf(names, value);
}

// The pattern shared by the other request classes below. Both objects are static constexpr, so
// they are built at compile time, need no initialization order, and the returned reference stays
// valid for the whole run.
const ClassInfo& AbortMatchMakingRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbortMatchMakingRequest, playWithBot, {.code = 0}),
    };
    // The full name is a literal with an "Operations" part that the C++ namespace does not have.
    // Renaming or moving the C++ class therefore does not change it, and it has to be edited by
    // hand.
    static constexpr ClassInfo info = MakeClassInfo<AbortMatchMakingRequest, AbstractOperation>(
        "AbortMatchMakingRequest", "BrasskeepServer.Operations.AbortMatchMakingRequest", fields);
    return info;
}

// The largest table here. Only login, isRecconecting and continueMatchMaking are not marked
// optional; the other seven fields are, so a sender may lack details such as the device or the
// build type.
const ClassInfo& AuthorizationRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AuthorizationRequest, login, {.code = 0}),
        BK_FIELD(AuthorizationRequest, userName, {.code = 1, .isOptional = true}),
        BK_FIELD(AuthorizationRequest, dataHashes, {.code = 2, .isOptional = true}),
        BK_FIELD(AuthorizationRequest, isRecconecting, {.code = 3}),
        BK_FIELD(AuthorizationRequest, continueMatchMaking, {.code = 4}),
        BK_FIELD(AuthorizationRequest, lastAuthorizationTime, {.code = 5, .isOptional = true}),
        BK_FIELD(AuthorizationRequest, deviceId, {.code = 6, .isOptional = true}),
        BK_FIELD(AuthorizationRequest, deviceModel, {.code = 7, .isOptional = true}),
        BK_FIELD(AuthorizationRequest, provider, {.code = 8, .isOptional = true}),
        BK_FIELD(AuthorizationRequest, buildType, {.code = 9, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AuthorizationRequest, AbstractOperation>(
        "AuthorizationRequest", "BrasskeepServer.Operations.AuthorizationRequest", fields);
    return info;
}

// The pack is the only value sent; the request carries no price or amount of its own.
const ClassInfo& ConvertCashRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ConvertCashRequest, conversionPack, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ConvertCashRequest, AbstractOperation>(
        "ConvertCashRequest", "BrasskeepServer.Operations.ConvertCashRequest", fields);
    return info;
}

// Neither field is optional, so useCraftEnhancer is given even when it is false.
const ClassInfo& CraftCardRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CraftCardRequest, craftLevel, {.code = 0}),
        BK_FIELD(CraftCardRequest, useCraftEnhancer, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CraftCardRequest, AbstractOperation>(
        "CraftCardRequest", "BrasskeepServer.Operations.CraftCardRequest", fields);
    return info;
}

// Uses the same codes as UpgradeCardsRequest, cardId 0 and count 1, so only the class tells the
// two requests apart.
const ClassInfo& DisassembleCardRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(DisassembleCardRequest, cardId, {.code = 0}),
        BK_FIELD(DisassembleCardRequest, count, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<DisassembleCardRequest, AbstractOperation>(
        "DisassembleCardRequest", "BrasskeepServer.Operations.DisassembleCardRequest", fields);
    return info;
}

// Carries a price beside the mate, as FinishCoolDownRequest does beside its key; in both the price
// has code 1.
const ClassInfo& FinishMateRestRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(FinishMateRestRequest, mate, {.code = 0}),
        BK_FIELD(FinishMateRestRequest, userPrice, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<FinishMateRestRequest, AbstractOperation>(
        "FinishMateRestRequest", "BrasskeepServer.Operations.FinishMateRestRequest", fields);
    return info;
}

const ClassInfo& GetDailyRewardRequest::StaticClassInfo() {
    // C++ has no arrays of length zero, so a request without fields of its own uses an empty span
    // in place of the FieldInfo array.
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<GetDailyRewardRequest, AbstractOperation>(
        "GetDailyRewardRequest", "BrasskeepServer.Operations.GetDailyRewardRequest", fields);
    return info;
}

// Shares login, deviceId and provider with AuthorizationRequest, but only login has the same code.
// deviceId is 3 here and 6 there, provider 4 here and 8 there, so rows must not be copied between
// the two tables.
const ClassInfo& LoginRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(LoginRequest, login, {.code = 0}),
        BK_FIELD(LoginRequest, isTutorialStarting, {.code = 1}),
        BK_FIELD(LoginRequest, clientVersion, {.code = 2, .isOptional = true}),
        BK_FIELD(LoginRequest, deviceId, {.code = 3, .isOptional = true}),
        BK_FIELD(LoginRequest, provider, {.code = 4, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<LoginRequest, AbstractOperation>(
        "LoginRequest", "BrasskeepServer.Operations.LoginRequest", fields);
    return info;
}

// A deck change names the armor it belongs to as well as the cards; neither field is optional.
const ClassInfo& ModifyDeckRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ModifyDeckRequest, armorType, {.code = 0}),
        BK_FIELD(ModifyDeckRequest, deckCards, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ModifyDeckRequest, AbstractOperation>(
        "ModifyDeckRequest", "BrasskeepServer.Operations.ModifyDeckRequest", fields);
    return info;
}

// No fields of its own: the request class itself is the whole message beyond what
// AbstractOperation adds.
const ClassInfo& OpenBoosterRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<OpenBoosterRequest, AbstractOperation>(
        "OpenBoosterRequest", "BrasskeepServer.Operations.OpenBoosterRequest", fields);
    return info;
}

// Both fields are optional, so a request with neither of them fits this table. Code that handles
// it has to expect a missing type or a missing code.
const ClassInfo& RedeemPromoCodeRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RedeemPromoCodeRequest, promoType, {.code = 0, .isOptional = true}),
        BK_FIELD(RedeemPromoCodeRequest, promoCode, {.code = 1, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RedeemPromoCodeRequest, AbstractOperation>(
        "RedeemPromoCodeRequest", "BrasskeepServer.Operations.RedeemPromoCodeRequest", fields);
    return info;
}

// Sends the upgrade ids as one field under one code, not as a field for each upgrade.
const ClassInfo& SelectUpgradesRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SelectUpgradesRequest, upgradesIds, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SelectUpgradesRequest, AbstractOperation>(
        "SelectUpgradesRequest", "BrasskeepServer.Operations.SelectUpgradesRequest", fields);
    return info;
}

// These four fields correspond to the arguments of CheckInput that come after the account. The
// order differs, though: isPvp has code 1 here but is the last argument there.
const ClassInfo& StartGameRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(StartGameRequest, missionId, {.code = 0}),
        BK_FIELD(StartGameRequest, isPvp, {.code = 1}),
        BK_FIELD(StartGameRequest, selectedMates, {.code = 2}),
        BK_FIELD(StartGameRequest, selectedArmor, {.code = 3}),
    };
    static constexpr ClassInfo info = MakeClassInfo<StartGameRequest, AbstractOperation>(
        "StartGameRequest", "BrasskeepServer.Operations.StartGameRequest", fields);
    return info;
}

// Has no fields, so the request cannot say which addon is meant.
const ClassInfo& UnlockAddonRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<UnlockAddonRequest, AbstractOperation>(
        "UnlockAddonRequest", "BrasskeepServer.Operations.UnlockAddonRequest", fields);
    return info;
}

// armorType has code 0 here as in ModifyDeckRequest, but the tables are independent and either may
// change without the other.
const ClassInfo& UnlockArmorRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnlockArmorRequest, armorType, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnlockArmorRequest, AbstractOperation>(
        "UnlockArmorRequest", "BrasskeepServer.Operations.UnlockArmorRequest", fields);
    return info;
}

// All three fields are needed to place an upgrade: what it is for, which slot and which upgrade.
// upgradeId has code 2 here but code 1 in UpgradeMateRequest.
const ClassInfo& UnlockUpgradeSlotRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnlockUpgradeSlotRequest, targetType, {.code = 0}),
        BK_FIELD(UnlockUpgradeSlotRequest, slotIndex, {.code = 1}),
        BK_FIELD(UnlockUpgradeSlotRequest, upgradeId, {.code = 2}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnlockUpgradeSlotRequest, AbstractOperation>(
        "UnlockUpgradeSlotRequest", "BrasskeepServer.Operations.UnlockUpgradeSlotRequest", fields);
    return info;
}

// Field-free on the request side, while the answer has a class of its own in the table of
// MessageCatalogue.
const ClassInfo& UpdateLegendaryPlaceRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<UpdateLegendaryPlaceRequest, AbstractOperation>(
        "UpdateLegendaryPlaceRequest", "BrasskeepServer.Operations.UpdateLegendaryPlaceRequest", fields);
    return info;
}

// Identical in layout to DisassembleCardRequest; a field added to one is not added to the other.
const ClassInfo& UpgradeCardsRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpgradeCardsRequest, cardId, {.code = 0}),
        BK_FIELD(UpgradeCardsRequest, count, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpgradeCardsRequest, AbstractOperation>(
        "UpgradeCardsRequest", "BrasskeepServer.Operations.UpgradeCardsRequest", fields);
    return info;
}

// The mate comes first and the upgrade second; swapping the two codes would exchange their values
// for a peer that still uses the old table.
const ClassInfo& UpgradeMateRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpgradeMateRequest, mate, {.code = 0}),
        BK_FIELD(UpgradeMateRequest, upgradeId, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpgradeMateRequest, AbstractOperation>(
        "UpgradeMateRequest", "BrasskeepServer.Operations.UpgradeMateRequest", fields);
    return info;
}

// The only field is optional, so this request may arrive with no field set, much like the ones
// with an empty table.
const ClassInfo& UpdateDiscountsRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpdateDiscountsRequest, clientStore, {.code = 0, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpdateDiscountsRequest, AbstractOperation>(
        "UpdateDiscountsRequest", "BrasskeepServer.Operations.UpdateDiscountsRequest", fields);
    return info;
}

// strId names the achievement and newValue goes with it; neither is optional, so a report without
// a value does not fit the table.
const ClassInfo& ReceiveAchievementRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ReceiveAchievementRequest, strId, {.code = 0}),
        BK_FIELD(ReceiveAchievementRequest, newValue, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ReceiveAchievementRequest, AbstractOperation>(
        "ReceiveAchievementRequest", "BrasskeepServer.Operations.ReceiveAchievementRequest", fields);
    return info;
}

// Asks without naming a suggestion; ShowSuggestionRequest and MarkSuggestionAsCompletedRequest are
// the ones that carry a strId.
const ClassInfo& ReceiveSuggestionRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ReceiveSuggestionRequest, AbstractOperation>(
        "ReceiveSuggestionRequest", "BrasskeepServer.Operations.ReceiveSuggestionRequest", fields);
    return info;
}

// Has the same single field as MarkSuggestionAsCompletedRequest, so the class name is what
// separates showing from completing.
const ClassInfo& ShowSuggestionRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ShowSuggestionRequest, strId, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ShowSuggestionRequest, AbstractOperation>(
        "ShowSuggestionRequest", "BrasskeepServer.Operations.ShowSuggestionRequest", fields);
    return info;
}

// An event may be logged by name alone, since only the parameters are optional.
const ClassInfo& LogEventRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(LogEventRequest, eventName, {.code = 0}),
        BK_FIELD(LogEventRequest, parameters, {.code = 1, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<LogEventRequest, AbstractOperation>(
        "LogEventRequest", "BrasskeepServer.Operations.LogEventRequest", fields);
    return info;
}

// Nothing to send beyond the base class; MessageCatalogue builds an InfoEventsResponse for the
// answer.
const ClassInfo& InfoEventsRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<InfoEventsRequest, AbstractOperation>(
        "InfoEventsRequest", "BrasskeepServer.Operations.InfoEventsRequest", fields);
    return info;
}

// isPvp has code 0 here but code 1 in StartGameRequest, one more case where a shared member name
// does not mean a shared code.
const ClassInfo& ReceiveADVRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ReceiveADVRequest, isPvp, {.code = 0}),
        BK_FIELD(ReceiveADVRequest, isUserWin, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ReceiveADVRequest, AbstractOperation>(
        "ReceiveADVRequest", "BrasskeepServer.Operations.ReceiveADVRequest", fields);
    return info;
}

// Extends the layout of StartCoolDownRequest: key keeps code 0 in both, and the price is added as
// code 1.
const ClassInfo& FinishCoolDownRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(FinishCoolDownRequest, key, {.code = 0}),
        BK_FIELD(FinishCoolDownRequest, price, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<FinishCoolDownRequest, AbstractOperation>(
        "FinishCoolDownRequest", "BrasskeepServer.Operations.FinishCoolDownRequest", fields);
    return info;
}

// Only the key is sent; the request has no field for a duration or a start time.
const ClassInfo& StartCoolDownRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(StartCoolDownRequest, key, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<StartCoolDownRequest, AbstractOperation>(
        "StartCoolDownRequest", "BrasskeepServer.Operations.StartCoolDownRequest", fields);
    return info;
}

// Has no key field, unlike the start and finish requests, so it cannot ask for a single cooldown.
const ClassInfo& GetCoolDownRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<GetCoolDownRequest, AbstractOperation>(
        "GetCoolDownRequest", "BrasskeepServer.Operations.GetCoolDownRequest", fields);
    return info;
}

// The action is one of the values named by EnumName above. A single request class thus serves both
// asking for the state and reporting a watched video.
const ClassInfo& RewardedVideoRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RewardedVideoRequest, action, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RewardedVideoRequest, AbstractOperation>(
        "RewardedVideoRequest", "BrasskeepServer.Operations.RewardedVideoRequest", fields);
    return info;
}

// The increments travel as one field, so several changes need no further codes.
const ClassInfo& IncrementRatingCounterRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(IncrementRatingCounterRequest, increments, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<IncrementRatingCounterRequest, AbstractOperation>(
        "IncrementRatingCounterRequest", "BrasskeepServer.Operations.IncrementRatingCounterRequest", fields);
    return info;
}

// columns is not optional, while topCount and neighbourRadius are and can be left out
// independently of each other. On the client the answer, code 45, is read as a plain
// AbstractResponse.
const ClassInfo& GetRatingByCounterRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetRatingByCounterRequest, columns, {.code = 0}),
        BK_FIELD(GetRatingByCounterRequest, topCount, {.code = 1, .isOptional = true}),
        BK_FIELD(GetRatingByCounterRequest, neighbourRadius, {.code = 2, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetRatingByCounterRequest, AbstractOperation>(
        "GetRatingByCounterRequest", "BrasskeepServer.Operations.GetRatingByCounterRequest", fields);
    return info;
}

// The request itself is the signal and has no fields. Like the rating request, its answer (code
// 46) gets no class of its own in MessageCatalogue.
const ClassInfo& ClientIsAFKRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ClientIsAFKRequest, AbstractOperation>(
        "ClientIsAFKRequest", "BrasskeepServer.Operations.ClientIsAFKRequest", fields);
    return info;
}

// The full name stands on the same line as the short one here, and both must change together on a
// rename.
const ClassInfo& MarkSuggestionAsCompletedRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MarkSuggestionAsCompletedRequest, strId, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MarkSuggestionAsCompletedRequest, AbstractOperation>(
        "MarkSuggestionAsCompletedRequest", "BrasskeepServer.Operations.MarkSuggestionAsCompletedRequest",
        fields);
    return info;
}

// Takes a cardId without a count, unlike the disassemble and upgrade requests, so it speaks of one
// card id at a time.
const ClassInfo& SaveCardRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SaveCardRequest, cardId, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SaveCardRequest, AbstractOperation>(
        "SaveCardRequest", "BrasskeepServer.Operations.SaveCardRequest", fields);
    return info;
}

// None of the three fields is optional, so a sender that wants to change one of them still has to
// fill in the other two.
const ClassInfo& UpdateSkullsModeStateRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpdateSkullsModeStateRequest, activateSkullsDouble, {.code = 0}),
        BK_FIELD(UpdateSkullsModeStateRequest, rewardBox, {.code = 1}),
        BK_FIELD(UpdateSkullsModeStateRequest, startMission, {.code = 2}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpdateSkullsModeStateRequest, AbstractOperation>(
        "UpdateSkullsModeStateRequest", "BrasskeepServer.Operations.UpdateSkullsModeStateRequest", fields);
    return info;
}

// Looks up one reward by its id; GetPendingRewardsRequest is the variant that names no particular
// reward.
const ClassInfo& GetRewardByIdRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetRewardByIdRequest, rewardId, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetRewardByIdRequest, AbstractOperation>(
        "GetRewardByIdRequest", "BrasskeepServer.Operations.GetRewardByIdRequest", fields);
    return info;
}

// claimRewards is not optional, so the sender states each time whether the rewards are to be
// claimed as well.
const ClassInfo& GetPendingRewardsRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetPendingRewardsRequest, claimRewards, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetPendingRewardsRequest, AbstractOperation>(
        "GetPendingRewardsRequest", "BrasskeepServer.Operations.GetPendingRewardsRequest", fields);
    return info;
}

// Sends only the rating, with no price field such as FinishMateRestRequest and
// FinishCoolDownRequest have.
const ClassInfo& PurchaseRatingCounterRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(PurchaseRatingCounterRequest, rating, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<PurchaseRatingCounterRequest, AbstractOperation>(
        "PurchaseRatingCounterRequest", "BrasskeepServer.Operations.PurchaseRatingCounterRequest", fields);
    return info;
}

}  // namespace BrasskeepServer
