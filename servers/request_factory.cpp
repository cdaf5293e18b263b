/*
 * Maps an operation code to a newly built request object through one constant table, and fills
 * that object from the received parameters. ReadRequest asks CreateRequest for an empty object of
 * the right class and then lets the serializer read the dictionary into it. Nothing here changes
 * after start-up, and each call returns an object the caller owns.
 */
#include "servers/request_factory.h"

#include <stdexcept>
#include <string>

#include "foundation/serializer/serializer.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"

namespace BrasskeepServer::Servers {

namespace {

// Gives every request class a maker of the same signature, so that plain function pointers to them
// fit in one table.
template <class Request>
std::unique_ptr<AbstractOperation> Make() {
    return std::make_unique<Request>();
}

using Maker = std::unique_ptr<AbstractOperation> (*)();

struct Row {
    OperationCodes code;
    Maker make;
};

using C = OperationCodes;
// A new request class needs a row here before its code can be read. Codes should stay unique: the
// search stops at the first match, so a second row with the same code would not be reached.
constexpr Row kRows[] = {
    {C::AbortGame, &Make<AbortGameRequest>},
    {C::ChangeUnitDirection, &Make<ChangeUnitDirectionRequest>},
    {C::ClientReady, &Make<ClientReadyRequest>},
    {C::PlayerReadyForTurn, &Make<PlayerReadyForTurn>},
    {C::DropCards, &Make<DropCardsRequest>},
    {C::EndTurn, &Make<EndTurnRequest>},
    {C::ReconnectGame, &Make<ReconnectGameRequest>},
    {C::ReserveQteTime, &Make<ReserveQteTimeRequest>},
    {C::RestartGame, &Make<RestartGameRequest>},
    {C::ReviveMainHero, &Make<ReviveMainHeroRequest>},
    {C::UseCard, &Make<UseCardRequest>},
    {C::AbortMatchMaking, &Make<AbortMatchMakingRequest>},
    {C::Authorize, &Make<AuthorizationRequest>},
    {C::ConvertCash, &Make<ConvertCashRequest>},
    {C::CraftCards, &Make<CraftCardRequest>},
    {C::DisassembleCard, &Make<DisassembleCardRequest>},
    {C::FinishMateRest, &Make<FinishMateRestRequest>},
    {C::GetDailyReward, &Make<GetDailyRewardRequest>},
    {C::Login, &Make<LoginRequest>},
    {C::ModifyDeck, &Make<ModifyDeckRequest>},
    {C::OpenBooster, &Make<OpenBoosterRequest>},
    {C::RedeemPromoCode, &Make<RedeemPromoCodeRequest>},
    {C::SelectUpgrades, &Make<SelectUpgradesRequest>},
    {C::StartGame, &Make<StartGameRequest>},
    {C::UnlockAddon, &Make<UnlockAddonRequest>},
    {C::UnlockArmor, &Make<UnlockArmorRequest>},
    {C::UnlockUpgradeSlot, &Make<UnlockUpgradeSlotRequest>},
    {C::UpdateLegendaryPlace, &Make<UpdateLegendaryPlaceRequest>},
    {C::UpgradeCards, &Make<UpgradeCardsRequest>},
    {C::UpgradeMate, &Make<UpgradeMateRequest>},
    {C::UpdateDiscounts, &Make<UpdateDiscountsRequest>},
    {C::ReceiveAchievement, &Make<ReceiveAchievementRequest>},
    {C::ReceiveSuggestion, &Make<ReceiveSuggestionRequest>},
    {C::ShowSuggestion, &Make<ShowSuggestionRequest>},
    {C::LogEvent, &Make<LogEventRequest>},
    {C::InfoEvents, &Make<InfoEventsRequest>},
    {C::SyncGame, &Make<SyncGameRequest>},
    {C::ReceiveADV, &Make<ReceiveADVRequest>},
    {C::FinishCoolDown, &Make<FinishCoolDownRequest>},
    {C::StartCoolDown, &Make<StartCoolDownRequest>},
    {C::GetCoolDown, &Make<GetCoolDownRequest>},
    {C::RewardedVideo, &Make<RewardedVideoRequest>},
    {C::IncrementRatingCounter, &Make<IncrementRatingCounterRequest>},
    {C::GetRatingByCounter, &Make<GetRatingByCounterRequest>},
    {C::ClientIsAFK, &Make<ClientIsAFKRequest>},
    {C::MarkSuggestionAsCompleted, &Make<MarkSuggestionAsCompletedRequest>},
    {C::SaveCard, &Make<SaveCardRequest>},
    {C::UpdateSkullsModeState, &Make<UpdateSkullsModeStateRequest>},
    {C::GetRewardById, &Make<GetRewardByIdRequest>},
    {C::GetPendingRewards, &Make<GetPendingRewardsRequest>},
    {C::PurchaseRatingCounter, &Make<PurchaseRatingCounterRequest>},
};

}  // namespace

std::unique_ptr<AbstractOperation> CreateRequest(std::uint8_t code) {
    for (const Row& row : kRows) {
        // The enum is widened instead of the code being narrowed. An enum value of 300 therefore
        // cannot match code 44, which is what 300 would become in eight bits.
        if (static_cast<std::int32_t>(row.code) == code) {
            return row.make();
        }
    }
    return nullptr;
}

std::unique_ptr<AbstractOperation> ReadRequest(std::uint8_t code, const DataDictionary& parameters) {
    std::unique_ptr<AbstractOperation> request = CreateRequest(code);
    if (request == nullptr) {
        // to_string promotes the eight-bit code to int, so code 65 appears as "65" and not as the
        // letter A.
        throw std::invalid_argument("No request has the operation code " + std::to_string(code));
    }
    // The null test above must come first, as the object is dereferenced here. If the reader
    // throws, the unique_ptr frees the partly filled object and the caller receives nothing.
    Serializer::FromData(parameters, *request);
    return request;
}

}  // namespace BrasskeepServer::Servers
