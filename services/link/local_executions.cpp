/*
 * Answers operations on the device: Run looks up the request's operation code in a constant table
 * and calls the handler found there. A handler reports back by putting a response on the request,
 * by calling into ServerRequest, or by throwing. A code without a handler leaves the request as it
 * was, so whoever calls Run must expect an empty response. Handlers keep no state of their own
 * between calls; those that need the player's account fetch it from AbstractOperation.
 */
#include "services/link/local_executions.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "account/account_game_utils.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "protocol/requests/account_requests.h"
#include "protocol/responses/account_responses.h"
#include "services/link/server_request.h"

namespace BrasskeepServer {

namespace {

using Kind = LocalExecutions::Kind;
using Execution = void (*)(AbstractOperation& request);

// The row's code names the request's class; a request of another class is a fault of the caller.
template <class Request>
Request& As(AbstractOperation& request) {
    // The table pairs a code with a handler but cannot check the object's class, so the cast is
    // checked here; a mismatch throws with both class names before a field is read.
    auto* typed = dynamic_cast<Request*>(&request);
    if (typed == nullptr) {
        throw std::logic_error(std::string("Local execution of ") + Request::StaticClassInfo().shortName +
                               " given a " + request.GetClassInfo().shortName);
    }
    return *typed;
}

// Turns a missing account into a logic_error naming the request, so handlers can use the reference
// without a null check of their own.
AccountData& RequireAccount(const AbstractOperation& request) {
    AccountData* account = AbstractOperation::Account();
    if (account == nullptr) {
        throw std::logic_error(std::string(request.GetClassInfo().shortName) + ": no account");
    }
    return *account;
}

// Picks the card first and settles success afterwards, so the response carries the drawn card's id
// even when the craft fails. With a failChance of 250, a roll of 249 fails and a roll of 250
// succeeds.
void CraftCard(AbstractOperation& request) {
    const auto& craft = As<CraftCardRequest>(request);
    const GameData::CraftChanceData& chances =
        GameData::CraftChancesDB::Get(static_cast<std::int32_t>(craft.craftLevel));
    const std::int32_t cardId = CraftCardRequest::GetCard(RequireAccount(request), craft.craftLevel);
    // The failure roll comes after the card's two draws, and not at all with the enhancer.
    const bool success = craft.useCraftEnhancer || GameUtils::Random(1000) >= chances.failChance;
    request.response = std::make_unique<CraftCardResponse>(cardId, success);
    Log::Debug("Crafted card " + std::to_string(cardId) + " " + GameData::CardsDB::Get(cardId)->ToString());
}

// Draws the cards one by one while tracking whether all so far were common. With a count of 5,
// four common cards make the fifth draw exclude the common group; one better card among the four
// leaves it unrestricted. With a count of 1 the only card is drawn with the exclusion, because
// allCommon starts true.
void OpenBooster(AbstractOperation& request) {
    const AccountData& account = RequireAccount(request);
    const std::int32_t count = GameData::GameParameters::boosterCardsCount;
    std::vector<std::int32_t> cards;
    bool allCommon = true;
    for (std::int32_t i = 0; i < count; ++i) {
        // The last card is never common when every card before it was.
        const bool disableCommonGroup = i == count - 1 && allCommon;
        const std::int32_t card =
            AccountUtils::CreateCard(AccountUtils::CraftLevel::Booster, account, disableCommonGroup);
        // Updated after the draw, so the test for the last card sees only the cards before it.
        // Once false it stays false, and the rarity lookup is then skipped.
        allCommon = allCommon && GameData::CardsDB::Get(card)->rarity == GameData::CardData::Rarity::Common;
        cards.push_back(card);
    }
    request.response = std::make_unique<OpenBoosterResponse>(std::move(cards));
}

void GetRewardById(AbstractOperation& request) {
    const auto& byId = As<GetRewardByIdRequest>(request);
    // A negative id leaves the response unset and returns before an account is required.
    if (byId.rewardId < 0) {
        return;
    }
    auto response = std::make_unique<GetRewardByIdResponse>();
    // An id that yields no reward still gets a response, holding an empty reward, so it differs
    // from the negative id above.
    response->reward =
        AccountGameUtils::GetReward(byId.rewardId, RequireAccount(request)).value_or(CashAndCardsReward{});
    request.response = std::move(response);
}

// Gives a default-built response without looking at the account.
void GetPendingRewards(AbstractOperation& request) {
    request.response = std::make_unique<GetPendingRewardsResponse>();
}

void InfoEvents(AbstractOperation& request) {
    request.response = std::make_unique<InfoEventsResponse>();
}

// The answer is fixed; neither the request nor the account affects it.
void ReceiveAdv(AbstractOperation& request) {
    request.response = std::make_unique<ReceiveADVResponse>(true, 300);
}

// Builds the same single offer on each call, whatever the account holds.
void ReceiveSuggestion(AbstractOperation& request) {
    GameData::SuggestionState offer;
    offer.strId = "suggestion.starter.pack";
    offer.rewardId = 2000;
    offer.expirationTimeSec = 60;
    offer.impressDelaySec = 1000;
    std::vector<GameData::SuggestionState> offers;
    offers.push_back(std::move(offer));
    request.response = std::make_unique<ReceiveSuggestionResponse>(std::move(offers));
}

// Offline the phone cannot check a code, and must not grant itself the reward of one.
void RedeemPromoCode(AbstractOperation& request) {
    auto response = std::make_unique<RedeemPromoCodeResponse>();
    // The submitted code is not read: each one is refused alike, through a normal response rather
    // than an exception.
    response->isValid = false;
    response->redeemError = RedeemPromoCodeResponse::RedeemError::CodeIsInvalid;
    request.response = std::move(response);
}

void UnlockAddon(AbstractOperation& request) {
    request.response = std::make_unique<UnlockAddonResponse>();
}

void UpdateDiscounts(AbstractOperation& request) {
    UpdateDiscountsResponse::DiscountsData data;
    data.currentDiscounts = OrderedMap<std::int32_t, std::int32_t>{{0, 50}};
    // Counted from the current server day at each call, so the end moves along with it: asked on
    // day 100 it is 101, asked on day 101 it is 102.
    data.currentDiscountsEndDay = GameUtils::CurrentServerDay() + 1;
    data.titleTextId = "";
    data.contentTextId = "";
    data.imageUrl = "";
    auto response = std::make_unique<UpdateDiscountsResponse>();
    response->discountsData = std::move(data);
    request.response = std::move(response);
}

// Rolls a new place on each call and stores nothing, so two requests in a row can differ.
void UpdateLegendaryPlace(AbstractOperation& request) {
    auto response = std::make_unique<UpdateLegendaryPlaceResponse>();
    response->legendaryPlace = GameUtils::Random(2000);
    request.response = std::move(response);
}

void ClientIsAfk(AbstractOperation& request) {
    request.response = std::make_unique<ClientIsAFKResponse>();
}

void StartGame(AbstractOperation& request) {
    const auto& start = As<StartGameRequest>(request);
    // Checked before the scene load, so an exception from the check means no scene is requested.
    // This handler's result is the load itself; it sets no response.
    StartGameRequest::CheckInput(RequireAccount(request), start.missionId, start.selectedMates,
                                 start.selectedArmor, start.isPvp);
    ServerRequest::LoadScene(GameData::MissionsDB::Get(start.missionId).sceneName);
}

// Ends in an exception rather than a response, so a login cannot be completed through this table.
void Login(AbstractOperation& /*request*/) {
    throw NotImplementedException("");
}

// Shared by many rows, so the message takes the class name from the request to show which
// operation was asked for.
void NotImplemented(AbstractOperation& request) {
    throw NotImplementedException(std::string(request.GetClassInfo().fullName) + " is not implemented!");
}

// This handler and the three after it only pass the call on to ServerRequest; they read nothing
// from the request and leave its response unset.
void AbortGame(AbstractOperation& /*request*/) {
    ServerRequest::OnGameAborted();
}
void ClientReady(AbstractOperation& /*request*/) {
    ServerRequest::OnGameReady();
}
void RestartGame(AbstractOperation& /*request*/) {
    ServerRequest::OnGameRestarted();
}
void ReviveMainHero(AbstractOperation& /*request*/) {
    ServerRequest::OnMainHeroRevived();
}

// Ties a code to its handler and to the kind reported for it. Run goes by execution alone and
// KindOf by kind alone, so a change to one column needs a matching change to the other.
struct Row {
    OperationCodes code;
    Kind kind;
    Execution execution = nullptr;  // none: the plain response
};

using C = OperationCodes;
// Each code belongs here once: the search stops at the first match, so a second row for the same
// code would have no effect. The array's size follows from the list, so adding an operation takes
// just a new row.
constexpr std::array kRows = {
    // The battle's control: the facade's callbacks, then the plain response.
    Row{C::AbortGame, Kind::Answer, &AbortGame},
    Row{C::ClientReady, Kind::Answer, &ClientReady},
    Row{C::RestartGame, Kind::Answer, &RestartGame},
    Row{C::ReviveMainHero, Kind::Answer, &ReviveMainHero},
    Row{C::PlayerReadyForTurn, Kind::Plain},
    Row{C::ReconnectGame, Kind::Plain},
    // The account and the lobby.
    Row{C::AbortMatchMaking, Kind::Plain},
    Row{C::Authorize, Kind::Plain},
    Row{C::ConvertCash, Kind::Plain},
    Row{C::CraftCards, Kind::Answer, &CraftCard},
    Row{C::DisassembleCard, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::FinishMateRest, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::GetDailyReward, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::Login, Kind::NotImplemented, &Login},
    Row{C::ModifyDeck, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::OpenBooster, Kind::Answer, &OpenBooster},
    Row{C::RedeemPromoCode, Kind::Answer, &RedeemPromoCode},
    Row{C::SelectUpgrades, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::StartGame, Kind::Answer, &StartGame},
    Row{C::UnlockAddon, Kind::Answer, &UnlockAddon},
    Row{C::UnlockArmor, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::UnlockUpgradeSlot, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::UpdateLegendaryPlace, Kind::Answer, &UpdateLegendaryPlace},
    Row{C::UpgradeCards, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::UpgradeMate, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::UpdateDiscounts, Kind::Answer, &UpdateDiscounts},
    Row{C::ReceiveAchievement, Kind::Plain},
    Row{C::ReceiveSuggestion, Kind::Answer, &ReceiveSuggestion},
    Row{C::ShowSuggestion, Kind::Plain},
    Row{C::LogEvent, Kind::Plain},
    Row{C::InfoEvents, Kind::Answer, &InfoEvents},
    Row{C::ReceiveADV, Kind::Answer, &ReceiveAdv},
    Row{C::FinishCoolDown, Kind::Plain},
    Row{C::StartCoolDown, Kind::Plain},
    Row{C::GetCoolDown, Kind::Plain},
    Row{C::RewardedVideo, Kind::Plain},
    Row{C::IncrementRatingCounter, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::GetRatingByCounter, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::ClientIsAFK, Kind::Answer, &ClientIsAfk},
    Row{C::MarkSuggestionAsCompleted, Kind::Plain},
    Row{C::SaveCard, Kind::NotImplemented, &NotImplemented},
    Row{C::UpdateSkullsModeState, Kind::WaitsForAccountRule, &NotImplemented},
    Row{C::GetRewardById, Kind::Answer, &GetRewardById},
    Row{C::GetPendingRewards, Kind::Answer, &GetPendingRewards},
    Row{C::PurchaseRatingCounter, Kind::WaitsForAccountRule, &NotImplemented},
};

// Scans in table order and gives nullptr for an unlisted code. The pointer refers to the constant
// table, so it stays valid and the caller must not free it.
const Row* FindRow(OperationCodes code) {
    for (const Row& row : kRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// An unlisted code and a row without a handler both do nothing here. Exceptions from a handler
// pass through to the caller.
void LocalExecutions::Run(AbstractOperation& request) {
    const Row* row = FindRow(request.operationCode);
    if (row != nullptr && row->execution != nullptr) {
        row->execution(request);
    }
}

// Looks the kind up without running anything, so a caller can ask before Run throws: SaveCard
// reports NotImplemented here. An empty result means the code has no row, which Run alone would
// not distinguish from a Plain one.
std::optional<LocalExecutions::Kind> LocalExecutions::KindOf(OperationCodes code) {
    const Row* row = FindRow(code);
    return row != nullptr ? std::optional<Kind>(row->kind) : std::nullopt;
}

}  // namespace BrasskeepServer
