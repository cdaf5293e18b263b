/*
 * Turns operation codes and event parameters into typed message objects, and events back into
 * parameters. A response is built in two steps: a constant table picks its class by operation
 * code, then the serializer fills it from the parameters if there are any. An event's class comes
 * from its own parameters, so only the event id is checked here before the whole dictionary goes
 * to the serializer.
 */
#include "protocol/message_catalogue.h"

#include <string>
#include <utility>

#include "foundation/serializer/serializer.h"
#include "protocol/core/protocol_keys.h"
#include "protocol/responses/account_responses.h"
#include "protocol/responses/battle_responses.h"

namespace BrasskeepServer {

namespace {

// Each instantiation gives the table a plain function pointer of one common type, since the
// address of a constructor cannot be taken.
template <typename R>
std::unique_ptr<AbstractResponse> Make() {
    return std::make_unique<R>();
}

// Binds a code to its factory. A response class without a row here is not built by CreateResponse,
// which falls back to AbstractResponse.
struct ResponseClass {
    OperationCodes code;
    std::unique_ptr<AbstractResponse> (*create)();
};

// Codes 45 (GetRatingByCounter) and 46 (ClientIsAFK) have response classes, but the client reads
// them as plain responses.
constexpr ResponseClass kResponseClasses[] = {
    {OperationCodes::PlayerReadyForTurn, &Make<PlayerReadyForTurnResponse>},
    {OperationCodes::DropCards, &Make<DropCardsResponse>},
    {OperationCodes::ReconnectGame, &Make<ReconnectGameResponse>},
    {OperationCodes::UseCard, &Make<UseCardResponse>},
    {OperationCodes::AbortMatchMaking, &Make<AbortMatchMakingResponse>},
    {OperationCodes::Authorize, &Make<AuthorizationResponse>},
    {OperationCodes::CraftCards, &Make<CraftCardResponse>},
    {OperationCodes::GetDailyReward, &Make<GetDailyRewardResponse>},
    {OperationCodes::Login, &Make<Operations::LoginResponse>},
    {OperationCodes::OpenBooster, &Make<OpenBoosterResponse>},
    {OperationCodes::RedeemPromoCode, &Make<RedeemPromoCodeResponse>},
    {OperationCodes::UnlockAddon, &Make<UnlockAddonResponse>},
    {OperationCodes::UpdateLegendaryPlace, &Make<UpdateLegendaryPlaceResponse>},
    {OperationCodes::UpdateDiscounts, &Make<UpdateDiscountsResponse>},
    {OperationCodes::ReceiveSuggestion, &Make<ReceiveSuggestionResponse>},
    {OperationCodes::InfoEvents, &Make<InfoEventsResponse>},
    {OperationCodes::SyncGame, &Make<SyncGameResponse>},
    {OperationCodes::ReceiveADV, &Make<ReceiveADVResponse>},
    {OperationCodes::GetCoolDown, &Make<GetCoolDownResponse>},
    {OperationCodes::RewardedVideo, &Make<RewardedVideoResponse>},
    {OperationCodes::SaveCard, &Make<SaveCardResponse>},
    {OperationCodes::UpdateSkullsModeState, &Make<UpdateSkullsModeStateResponse>},
    {OperationCodes::GetRewardById, &Make<GetRewardByIdResponse>},
    {OperationCodes::GetPendingRewards, &Make<GetPendingRewardsResponse>},
    {OperationCodes::PurchaseRatingCounter, &Make<PurchaseRatingCounterResponse>},
};

// A bare AbstractEvent would otherwise keep its constructor's id and be dispatched as id 0.
void RequireEventId(const DataDictionary& parameters) {
    const DataValue* id = parameters.Find(ProtocolKeys::KEY_EVENT_ID);
    // A missing or absent id passes on to the serializer; only a present value of another kind,
    // such as a text, is refused here.
    if (id != nullptr && !id->IsAbsent() && std::get_if<std::int32_t>(id) == nullptr) {
        throw SerializationException("Event id (key 254) is not an Int32: " +
                                     std::string(KindName(id->Kind())));
    }
}

std::shared_ptr<AbstractEvent> ReadEventValue(DataValue&& value) {
    return Serializer::DeserializeValue<std::shared_ptr<AbstractEvent>>(std::move(value));
}

}  // namespace

// The first matching row wins. Code 45, for example, has no row, so the loop runs out and a plain
// response is made with that code.
std::unique_ptr<AbstractResponse> MessageCatalogue::CreateResponse(OperationCodes code) {
    for (const ResponseClass& c : kResponseClasses) {
        if (c.code == code) {
            return c.create();
        }
    }
    return std::make_unique<AbstractResponse>(code);
}

std::unique_ptr<AbstractResponse> MessageCatalogue::ReadResponse(std::uint8_t code,
                                                                 const DataDictionary* parameters) {
    std::unique_ptr<AbstractResponse> response = CreateResponse(static_cast<OperationCodes>(code));
    // With null or empty parameters the response keeps its constructor's values, and the
    // serializer does not run at all.
    if (parameters != nullptr && !parameters->Empty()) {
        Serializer::FromData(*parameters, *response);
    }
    return response;
}

std::shared_ptr<AbstractEvent> MessageCatalogue::ReadEvent(const DataDictionary& parameters) {
    RequireEventId(parameters);
    return ReadEventValue(DataValue(parameters));
}

std::shared_ptr<AbstractEvent> MessageCatalogue::ReadEvent(DataDictionary&& parameters) {
    // The id has to be checked before the move, while the dictionary still holds its entries.
    RequireEventId(parameters);
    return ReadEventValue(DataValue(std::move(parameters)));
}

DataDictionary MessageCatalogue::WriteEvent(const AbstractEvent& e) {
    DataValue value = Serializer::SerializeValue(e);
    // Any kind but a dictionary would make std::get throw std::bad_variant_access here, not a
    // SerializationException.
    return std::get<DataDictionary>(std::move(value));
}

}  // namespace BrasskeepServer
