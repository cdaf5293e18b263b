/*
 * Describes the answers to account and lobby requests to the serializer, and turns their error
 * enums into text. A StaticClassInfo method pairs members with numeric codes in a constant table
 * and binds that table to a class name and, for the responses, to AbstractResponse. Three nested
 * data types have tables of their own without a base, because they travel inside a response and
 * not alone. Codes count from 0 separately in each table. The one method that changes data is
 * GetCoolDownResponse::Add, which fills the map that is later serialized.
 */
#include "protocol/responses/account_responses.h"

#include "foundation/serializer/field_table.h"
#include "protocol/core/enum_names.h"

namespace BrasskeepServer {

// NameOf receives just the table and the value, so the position in the list is what ties a name to
// an enumerator. The order must follow the enum, and a new enumerator needs its name at the
// matching place.
std::string_view EnumName(AuthorizationResponse::AuthorizationError value) {
    static constexpr std::string_view names[] = {"None", "ClientOutdated"};
    return ProtocolNames::NameOf(names, value);
}

// Has one name more than the authorization errors, Maintenance. The two enums share their first
// names but are separate types, so each needs its own table and overload.
std::string_view EnumName(Operations::LoginResponse::LoginError value) {
    static constexpr std::string_view names[] = {"None", "ClientOutdated", "Maintenance"};
    return ProtocolNames::NameOf(names, value);
}

std::string_view EnumName(RedeemPromoCodeResponse::RedeemError value) {
    static constexpr std::string_view names[] = {"None", "CodeIsInvalid", "CodeAlreadyUsed"};
    return ProtocolNames::NameOf(names, value);
}

// Fills one entry of the answer; call it once for each cooldown to report. The two numbers have
// the same type, so swapping them still compiles: seconds come first, then the price. For example,
// 30 and 5 give a state with seconds 30 and currentPrice 5.
void GetCoolDownResponse::Add(const std::string& strId, std::int32_t secondsElapsed,
                              std::int32_t currentPrice) {
    CoolDownState state;
    state.seconds = secondsElapsed;
    state.currentPrice = currentPrice;
    // The state is a local that is not used afterwards, so it can be moved into the map.
    items.Add(strId, std::move(state));
}

const ClassInfo& AbortMatchMakingResponse::StaticClassInfo() {
    // The codes are the identity of the fields in the message, and the members are named only to
    // locate them. Give a new field an unused code instead of renumbering the existing ones.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbortMatchMakingResponse, isAborted, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbortMatchMakingResponse, AbstractResponse>(
        "AbortMatchMakingResponse", "BrasskeepServer.Responses.AbortMatchMakingResponse", fields);
    return info;
}

const ClassInfo& AuthorizationResponse::StaticClassInfo() {
    // All six fields are optional, so a refusal can carry the error without an account, and a
    // success can leave the error out. Readers have to allow for any of them being absent.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AuthorizationResponse, account, {.code = 0, .isOptional = true}),
        BK_FIELD(AuthorizationResponse, error, {.code = 1, .isOptional = true}),
        BK_FIELD(AuthorizationResponse, dataBytes, {.code = 2, .isOptional = true}),
        BK_FIELD(AuthorizationResponse, isDailyRewardAvailable, {.code = 3, .isOptional = true}),
        BK_FIELD(AuthorizationResponse, gameReadyEvent, {.code = 4, .isOptional = true}),
        BK_FIELD(AuthorizationResponse, enableAnalytics, {.code = 5, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AuthorizationResponse, AbstractResponse>(
        "AuthorizationResponse", "BrasskeepServer.Responses.AuthorizationResponse", fields);
    return info;
}

const ClassInfo& CraftCardResponse::StaticClassInfo() {
    // Neither field is optional, so cardId is part of the answer even when success is false; test
    // success before using the card.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CraftCardResponse, cardId, {.code = 0}),
        BK_FIELD(CraftCardResponse, success, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CraftCardResponse, AbstractResponse>(
        "CraftCardResponse", "BrasskeepServer.Responses.CraftCardResponse", fields);
    return info;
}

const ClassInfo& GetDailyRewardResponse::StaticClassInfo() {
    // Only nextRewardDay is required. An answer can therefore announce the next day while giving
    // no reward, which a reader sees from the missing reward.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetDailyRewardResponse, nextRewardDay, {.code = 0}),
        BK_FIELD(GetDailyRewardResponse, reward, {.code = 1, .isOptional = true}),
        BK_FIELD(GetDailyRewardResponse, lastRewardDay, {.code = 2, .isOptional = true}),
        BK_FIELD(GetDailyRewardResponse, nextRewardSeason, {.code = 3, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetDailyRewardResponse, AbstractResponse>(
        "GetDailyRewardResponse", "BrasskeepServer.Responses.GetDailyRewardResponse", fields);
    return info;
}

const ClassInfo& Operations::LoginResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Operations::LoginResponse, error, {.code = 0}),
        BK_FIELD(Operations::LoginResponse, gameServerAdress, {.code = 1, .isOptional = true}),
    };
    // The full name places this class under Operations and not Responses, in line with the C++
    // scope it is declared in. It differs from the other names here on purpose of that scope, so
    // it must not be made uniform without moving the class.
    static constexpr ClassInfo info = MakeClassInfo<Operations::LoginResponse, AbstractResponse>(
        "LoginResponse", "BrasskeepServer.Operations.LoginResponse", fields);
    return info;
}

const ClassInfo& OpenBoosterResponse::StaticClassInfo() {
    // A single required list, so a booster with several cards is answered in one message.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(OpenBoosterResponse, cardIds, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<OpenBoosterResponse, AbstractResponse>(
        "OpenBoosterResponse", "BrasskeepServer.Responses.OpenBoosterResponse", fields);
    return info;
}

const ClassInfo& RedeemPromoCodeResponse::StaticClassInfo() {
    // isValid is required while the reward and the error are optional: an accepted code can come
    // with a reward and no error, a refused one with an error and no reward.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RedeemPromoCodeResponse, isValid, {.code = 0}),
        BK_FIELD(RedeemPromoCodeResponse, reward, {.code = 1, .isOptional = true}),
        BK_FIELD(RedeemPromoCodeResponse, redeemError, {.code = 2, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RedeemPromoCodeResponse, AbstractResponse>(
        "RedeemPromoCodeResponse", "BrasskeepServer.Responses.RedeemPromoCodeResponse", fields);
    return info;
}

const ClassInfo& UnlockAddonResponse::StaticClassInfo() {
    // The only field is optional, so the answer can be valid with nothing of its own in it.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UnlockAddonResponse, reward, {.code = 0, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UnlockAddonResponse, AbstractResponse>(
        "UnlockAddonResponse", "BrasskeepServer.Responses.UnlockAddonResponse", fields);
    return info;
}

const ClassInfo& UpdateLegendaryPlaceResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpdateLegendaryPlaceResponse, legendaryPlace, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpdateLegendaryPlaceResponse, AbstractResponse>(
        "UpdateLegendaryPlaceResponse", "BrasskeepServer.Responses.UpdateLegendaryPlaceResponse", fields);
    return info;
}

const ClassInfo& UpdateDiscountsResponse::StaticClassInfo() {
    // Optional at two levels: the whole data block can be missing, and when it is present its own
    // fields can be missing too. A reader has to test both.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpdateDiscountsResponse, discountsData, {.code = 0, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpdateDiscountsResponse, AbstractResponse>(
        "UpdateDiscountsResponse", "BrasskeepServer.Responses.UpdateDiscountsResponse", fields);
    return info;
}

const ClassInfo& ReceiveSuggestionResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ReceiveSuggestionResponse, suggestions, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ReceiveSuggestionResponse, AbstractResponse>(
        "ReceiveSuggestionResponse", "BrasskeepServer.Responses.ReceiveSuggestionResponse", fields);
    return info;
}

const ClassInfo& InfoEventsResponse::StaticClassInfo() {
    // The elements are objects with a table of their own, InfoEvent, so changing what an event
    // contains is done there and leaves this table as it is.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(InfoEventsResponse, infoEvents, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<InfoEventsResponse, AbstractResponse>(
        "InfoEventsResponse", "BrasskeepServer.Responses.InfoEventsResponse", fields);
    return info;
}

const ClassInfo& ReceiveADVResponse::StaticClassInfo() {
    // Both values are required, so the period is part of the answer even when show is false.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ReceiveADVResponse, show, {.code = 0}),
        BK_FIELD(ReceiveADVResponse, minADVPeriodSeconds, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ReceiveADVResponse, AbstractResponse>(
        "ReceiveADVResponse", "BrasskeepServer.Responses.ReceiveADVResponse", fields);
    return info;
}

const ClassInfo& GetCoolDownResponse::StaticClassInfo() {
    // The map that Add fills. Its values are serialized through the table of CoolDownState, so
    // that type needs its own class info.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetCoolDownResponse, items, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetCoolDownResponse, AbstractResponse>(
        "GetCoolDownResponse", "BrasskeepServer.Responses.GetCoolDownResponse", fields);
    return info;
}

const ClassInfo& RewardedVideoResponse::StaticClassInfo() {
    // The two counters are required and cash is optional, which lets the same answer serve a plain
    // state query and a report of a watched video.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RewardedVideoResponse, videosAvailableToWatch, {.code = 0}),
        BK_FIELD(RewardedVideoResponse, coolDownSeconds, {.code = 1}),
        BK_FIELD(RewardedVideoResponse, cash, {.code = 2, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RewardedVideoResponse, AbstractResponse>(
        "RewardedVideoResponse", "BrasskeepServer.Responses.RewardedVideoResponse", fields);
    return info;
}

const ClassInfo& GetRatingByCounterResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetRatingByCounterResponse, rating, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetRatingByCounterResponse, AbstractResponse>(
        "GetRatingByCounterResponse", "BrasskeepServer.Responses.GetRatingByCounterResponse", fields);
    return info;
}

const ClassInfo& ClientIsAFKResponse::StaticClassInfo() {
    // An answer with no data of its own: its arrival is the message. It still needs class info so
    // that it can be named and recognised among the responses.
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ClientIsAFKResponse, AbstractResponse>(
        "ClientIsAFKResponse", "BrasskeepServer.Responses.ClientIsAFKResponse", fields);
    return info;
}

const ClassInfo& SaveCardResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SaveCardResponse, cardId, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SaveCardResponse, AbstractResponse>(
        "SaveCardResponse", "BrasskeepServer.Responses.SaveCardResponse", fields);
    return info;
}

const ClassInfo& UpdateSkullsModeStateResponse::StaticClassInfo() {
    // Codes 0 to 8 form a full snapshot of the mode and are all required, so a client can replace
    // its state as a whole instead of merging. Only the reward is optional, since an update need
    // not grant one.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpdateSkullsModeStateResponse, skullsCount, {.code = 0}),
        BK_FIELD(UpdateSkullsModeStateResponse, boxesState, {.code = 1}),
        BK_FIELD(UpdateSkullsModeStateResponse, currentDifficulty, {.code = 2}),
        BK_FIELD(UpdateSkullsModeStateResponse, currentLaunch, {.code = 3}),
        BK_FIELD(UpdateSkullsModeStateResponse, pvpWins, {.code = 4}),
        BK_FIELD(UpdateSkullsModeStateResponse, lastDayOfSeason, {.code = 5}),
        BK_FIELD(UpdateSkullsModeStateResponse, bonusX2Count, {.code = 6}),
        BK_FIELD(UpdateSkullsModeStateResponse, bonusMultiplier, {.code = 7}),
        BK_FIELD(UpdateSkullsModeStateResponse, startMission, {.code = 8}),
        BK_FIELD(UpdateSkullsModeStateResponse, reward, {.code = 9, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpdateSkullsModeStateResponse, AbstractResponse>(
        "UpdateSkullsModeStateResponse", "BrasskeepServer.Responses.UpdateSkullsModeStateResponse", fields);
    return info;
}

const ClassInfo& GetRewardByIdResponse::StaticClassInfo() {
    // The reward is required here, unlike in the daily reward, promo code, addon and skulls mode
    // answers, where it is optional.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetRewardByIdResponse, reward, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetRewardByIdResponse, AbstractResponse>(
        "GetRewardByIdResponse", "BrasskeepServer.Responses.GetRewardByIdResponse", fields);
    return info;
}

const ClassInfo& GetPendingRewardsResponse::StaticClassInfo() {
    // The flag is required and the list optional, so "nothing pending" can be sent without an
    // empty list, and a set flag does not by itself promise that the rewards are included.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetPendingRewardsResponse, hasPendingRewards, {.code = 0}),
        BK_FIELD(GetPendingRewardsResponse, rewards, {.code = 1, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetPendingRewardsResponse, AbstractResponse>(
        "GetPendingRewardsResponse", "BrasskeepServer.Responses.GetPendingRewardsResponse", fields);
    return info;
}

const ClassInfo& PurchaseRatingCounterResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(PurchaseRatingCounterResponse, ratingDelta, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<PurchaseRatingCounterResponse, AbstractResponse>(
        "PurchaseRatingCounterResponse", "BrasskeepServer.Responses.PurchaseRatingCounterResponse", fields);
    return info;
}

// Describes the value type of the items map. No base class is given to MakeClassInfo, because this
// is plain data and not a response; the SendableClassAttribute is passed instead.
const ClassInfo& GetCoolDownResponse::CoolDownState::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GetCoolDownResponse::CoolDownState, seconds, {.code = 0}),
        BK_FIELD(GetCoolDownResponse::CoolDownState, currentPrice, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GetCoolDownResponse::CoolDownState>(
        "CoolDownState", "BrasskeepServer.Responses.GetCoolDownResponse.CoolDownState", fields,
        SendableClassAttribute{});
    return info;
}

const ClassInfo& InfoEventsResponse::InfoEvent::StaticClassInfo() {
    // All six fields are required, so an event without a picture or a link still carries those
    // fields. The texts are given as ids, while the image and the link are given as addresses.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(InfoEventsResponse::InfoEvent, id, {.code = 0}),
        BK_FIELD(InfoEventsResponse::InfoEvent, titleTextId, {.code = 1}),
        BK_FIELD(InfoEventsResponse::InfoEvent, contentTextId, {.code = 2}),
        BK_FIELD(InfoEventsResponse::InfoEvent, imageUrl, {.code = 3}),
        BK_FIELD(InfoEventsResponse::InfoEvent, linkUrl, {.code = 4}),
        BK_FIELD(InfoEventsResponse::InfoEvent, linkTextId, {.code = 5}),
    };
    static constexpr ClassInfo info = MakeClassInfo<InfoEventsResponse::InfoEvent>(
        "InfoEvent", "BrasskeepServer.Responses.InfoEventsResponse.InfoEvent", fields,
        SendableClassAttribute{});
    return info;
}

const ClassInfo& UpdateDiscountsResponse::DiscountsData::StaticClassInfo() {
    // All five fields are optional, so discounts can be sent without a title, text or image. The
    // end day is optional separately from the discounts themselves, so their presence does not
    // guarantee an end day.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UpdateDiscountsResponse::DiscountsData, currentDiscounts, {.code = 0, .isOptional = true}),
        BK_FIELD(UpdateDiscountsResponse::DiscountsData, currentDiscountsEndDay,
                 {.code = 1, .isOptional = true}),
        BK_FIELD(UpdateDiscountsResponse::DiscountsData, titleTextId, {.code = 2, .isOptional = true}),
        BK_FIELD(UpdateDiscountsResponse::DiscountsData, contentTextId, {.code = 3, .isOptional = true}),
        BK_FIELD(UpdateDiscountsResponse::DiscountsData, imageUrl, {.code = 4, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UpdateDiscountsResponse::DiscountsData>(
        "DiscountsData", "BrasskeepServer.Responses.UpdateDiscountsResponse.DiscountsData", fields,
        SendableClassAttribute{});
    return info;
}

}  // namespace BrasskeepServer
