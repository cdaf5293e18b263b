// The protocol messages as they come from the wire: the first byte picks a response (the second
// its operation code), an event or a request (the second its class); the rest is decoded into a
// dictionary (wire_decoder.h). Responses and events are read as the client reads them
// (MessageCatalogue), requests as the local server reads its copy (a fresh object of the class,
// filled from the parameters). Whatever was read must write and read back the same.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/serializer/serializer.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/wire_decoder.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

namespace {

using ClassInfoOf = const ClassInfo& (*)();

// Entries are functions, so a class's info is fetched only when a request is picked. The index is
// the input's second byte modulo the table size, so inserting, removing or reordering entries
// changes which class an existing input reaches. Each class listed must derive from
// AbstractOperation, because ReadRequest casts the created object without a check.
constexpr ClassInfoOf kRequestClasses[] = {
    &AbortMatchMakingRequest::StaticClassInfo,
    &AuthorizationRequest::StaticClassInfo,
    &ConvertCashRequest::StaticClassInfo,
    &CraftCardRequest::StaticClassInfo,
    &DisassembleCardRequest::StaticClassInfo,
    &FinishMateRestRequest::StaticClassInfo,
    &GetDailyRewardRequest::StaticClassInfo,
    &LoginRequest::StaticClassInfo,
    &ModifyDeckRequest::StaticClassInfo,
    &OpenBoosterRequest::StaticClassInfo,
    &RedeemPromoCodeRequest::StaticClassInfo,
    &SelectUpgradesRequest::StaticClassInfo,
    &StartGameRequest::StaticClassInfo,
    &UnlockAddonRequest::StaticClassInfo,
    &UnlockArmorRequest::StaticClassInfo,
    &UnlockUpgradeSlotRequest::StaticClassInfo,
    &UpdateLegendaryPlaceRequest::StaticClassInfo,
    &UpgradeCardsRequest::StaticClassInfo,
    &UpgradeMateRequest::StaticClassInfo,
    &UpdateDiscountsRequest::StaticClassInfo,
    &ReceiveAchievementRequest::StaticClassInfo,
    &ReceiveSuggestionRequest::StaticClassInfo,
    &ShowSuggestionRequest::StaticClassInfo,
    &LogEventRequest::StaticClassInfo,
    &InfoEventsRequest::StaticClassInfo,
    &ReceiveADVRequest::StaticClassInfo,
    &FinishCoolDownRequest::StaticClassInfo,
    &StartCoolDownRequest::StaticClassInfo,
    &GetCoolDownRequest::StaticClassInfo,
    &RewardedVideoRequest::StaticClassInfo,
    &IncrementRatingCounterRequest::StaticClassInfo,
    &GetRatingByCounterRequest::StaticClassInfo,
    &ClientIsAFKRequest::StaticClassInfo,
    &MarkSuggestionAsCompletedRequest::StaticClassInfo,
    &SaveCardRequest::StaticClassInfo,
    &UpdateSkullsModeStateRequest::StaticClassInfo,
    &GetRewardByIdRequest::StaticClassInfo,
    &GetPendingRewardsRequest::StaticClassInfo,
    &PurchaseRatingCounterRequest::StaticClassInfo,
    &AbortGameRequest::StaticClassInfo,
    &ChangeUnitDirectionRequest::StaticClassInfo,
    &ClientReadyRequest::StaticClassInfo,
    &DropCardsRequest::StaticClassInfo,
    &EndTurnRequest::StaticClassInfo,
    &ReconnectGameRequest::StaticClassInfo,
    &ReserveQteTimeRequest::StaticClassInfo,
    &RestartGameRequest::StaticClassInfo,
    &ReviveMainHeroRequest::StaticClassInfo,
    &UseCardRequest::StaticClassInfo,
    &SyncGameRequest::StaticClassInfo,
};

// Dictionaries are compared as text, and the same text goes into the finding's message. Taking an
// optional lets absent data go through the same comparison as a present dictionary.
std::string Text(const std::optional<DataDictionary>& data) {
    return Serializer::DataToString(data);
}

// The comparison is between the first and the second writing, not with the decoded input. The
// first read may therefore normalise what came from the wire; only a change after that is a
// finding. ReadEvent and ReadRequest follow the same rule.
void ReadResponse(std::uint8_t code, const DataDictionary& data) {
    const std::unique_ptr<AbstractResponse> first = MessageCatalogue::ReadResponse(code, &data);
    const std::optional<DataDictionary> written = Serializer::ToData(*first);
    const std::unique_ptr<AbstractResponse> second = MessageCatalogue::ReadResponse(code, written);
    if (Text(Serializer::ToData(*second)) != Text(written)) {
        throw FuzzFinding("A response read back differs: " + Text(written));
    }
}

void ReadEvent(DataDictionary data) {
    const std::shared_ptr<AbstractEvent> first = MessageCatalogue::ReadEvent(std::move(data));
    const DataDictionary written = MessageCatalogue::WriteEvent(*first);
    // Passed without a move, since the comparison and the message below still need it.
    const std::shared_ptr<AbstractEvent> second = MessageCatalogue::ReadEvent(written);
    if (Text(MessageCatalogue::WriteEvent(*second)) != Text(written)) {
        throw FuzzFinding("An event read back differs: " + Text(written));
    }
}

void ReadRequest(const ClassInfo& info, DataDictionary data) {
    std::unique_ptr<Serializable> object = info.create();
    // create() hands back a Serializable, so ownership is released and taken up again under the
    // operation type. The cast is static and relies on the class table holding operations only.
    std::unique_ptr<AbstractOperation> request(static_cast<AbstractOperation*>(object.release()));
    Serializer::FromData(std::move(data), *request);
    // The parameters are taken before the copy is made, so they are the reference that the copy's
    // own parameters must match.
    const std::optional<DataDictionary> written = request->ToClientRequest().parameters;
    const std::unique_ptr<AbstractOperation> copy = request->CopyThroughWire();
    if (Text(copy->ToClientRequest().parameters) != Text(written)) {
        throw FuzzFinding("A request read back differs: " + Text(written));
    }
}

}  // namespace

void FuzzProtocolMessages(Input input) {
    // Both selector bytes must be present, even for an event, which ignores the second one. An
    // input of exactly two bytes goes on, with an empty span for the decoder.
    if (input.size() < 2) {
        return;
    }
    UsePackagedTables();
    // Decoding stands outside AcceptOnly, so an exception from the decoder is not taken as a
    // refused message: it has to make a dictionary of whatever bytes it gets.
    DataDictionary data = WireDecoder(input.subspan(2)).Dictionary();
    AcceptOnly<SerializationException>([&] {
        switch (input[0] % 3) {
            case 0:
                return ReadResponse(input[1], data);
            case 1:
                return ReadEvent(std::move(data));
            default:
                // For example, the bytes 5 and 52 select a request, as 5 % 3 is 2, and with 50
                // classes 52 % 50 gives index 2, ConvertCashRequest. The trailing call turns the
                // table entry into its ClassInfo.
                return ReadRequest(kRequestClasses[input[1] % std::size(kRequestClasses)](), std::move(data));
        }
    });
}

}  // namespace BrasskeepFuzz
