// The typed builders of every request, and the account changes they hold until the answer.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/cash_operation_type.h"
#include "foundation/client/text_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "services/link/server_request.h"

namespace BrasskeepServer {

namespace {

// Login puts this in its request. Authorize does not send it; there the server gets the build type
// and the hashes of the game data instead.
constexpr const char* CLIENT_VERSION = "0.0.1";

// The builder's change and its undo, for a charge of price.
std::function<void(AccountData&)> RefundOf(std::vector<std::int32_t> price) {
    // The closure owns the price, so the undo still works long after the builder and its arguments
    // are gone. It hands the amounts back through AddCash instead of restoring a remembered
    // balance, so other cash changes made while the request was pending are not overwritten.
    return [price = std::move(price)](AccountData& account) { account.AddCash(price); };
}

}  // namespace

// ---- In battle

void ServerRequest::SendGameReady() {
    ExecuteGameOperation(std::make_unique<ClientReadyRequest>());
}

// Moving a unit and playing a card share one request type; asMove alone picks the action. With
// asMove true, i = 2 and j = 5, the request goes out as ACTION_MOVE with targetCellI 2 and
// targetCellJ 5. equipSlot is left at the request's own default.
void ServerRequest::UseCard(int cardIndex, int cardId, int i, int j, bool asMove, int unitId,
                            int actionPoints) {
    auto request = std::make_unique<UseCardRequest>();
    request->cardIndex = cardIndex;
    request->targetCellI = i;
    request->targetCellJ = j;
    request->cardId = cardId;
    request->unitId = unitId;
    request->action = asMove ? UseCardRequest::ACTION_MOVE : UseCardRequest::ACTION_USE;
    request->actionPoints = actionPoints;
    ExecuteGameOperation(std::move(request));
}

// Uses the same request type as UseCard, told apart by the action: ACTION_RELOAD when reload is
// set, ACTION_EQUIP otherwise. The target cell and the action points keep the request's defaults,
// and the cards in hand are accepted but not read.
void ServerRequest::EquipCard(int cardIndex, int cardId, int equipSlot, bool reload, int unitId,
                              std::span<const std::int32_t> /*cardsInHand*/) {
    auto request = std::make_unique<UseCardRequest>();
    request->cardId = cardId;
    request->cardIndex = cardIndex;
    request->equipSlot = equipSlot;
    request->action = reload ? UseCardRequest::ACTION_RELOAD : UseCardRequest::ACTION_EQUIP;
    request->unitId = unitId;
    ExecuteGameOperation(std::move(request));
}

void ServerRequest::SetUnitDirection(UnitDirection direction, int unitId) {
    auto request = std::make_unique<ChangeUnitDirectionRequest>();
    request->direction = direction;
    request->unitId = unitId;
    ExecuteGameOperation(std::move(request));
}

void ServerRequest::EndTurn(int unitId, bool changeTeam) {
    auto request = std::make_unique<EndTurnRequest>();
    request->changeTeam = changeTeam;
    request->unitId = unitId;
    ExecuteGameOperation(std::move(request));
}

void ServerRequest::AbortGame() {
    // Nothing queued before the abort may reach a battle that is going away.
    _delayedRequests.clear();
    // Comes after the clear, so the abort itself cannot be swept away with the old requests if it
    // has to wait in that queue.
    ExecuteGameOperation(std::make_unique<AbortGameRequest>());
}

void ServerRequest::RestartGame() {
    // The same rule as in AbortGame: what was queued for the battle being replaced must not reach
    // the restarted one.
    _delayedRequests.clear();
    ExecuteGameOperation(std::make_unique<RestartGameRequest>());
}

void ServerRequest::ReviveMainHero() {
    ExecuteGameOperation(std::make_unique<ReviveMainHeroRequest>());
}

// ---- Battle and session

void ServerRequest::SendSyncGameRequest(std::vector<SyncGameResponse::UnitInfo> unitInfoList) {
    auto request = std::make_unique<SyncGameRequest>();
    request->units = std::move(unitInfoList);
    Execute(std::move(request));
}

void ServerRequest::PlayerReadyForTurn() {
    // Outside PvP nothing is sent, so callers may call this on each turn without checking the
    // mode.
    if (!isPvp) {
        return;
    }
    // Not stamped: the turn it is ready for is the one the server starts next.
    Execute(std::make_unique<BrasskeepServer::PlayerReadyForTurn>(GameUtils::CurrentTime()));
}

// Writes the choice into the account at once, before the server has agreed, and holds an undo
// under the request's id in case it refuses. The isPvp parameter hides the isPvp that
// PlayerReadyForTurn tests; this method only passes its own value to the server and leaves the
// other as it was.
void ServerRequest::StartGame(int missionId, std::vector<AccountData::PlayerUnits> selectedMates,
                              AccountData::ArmorType selectedArmor, bool isPvp, ResponseCallback listener) {
    // On this path the account is left untouched, nothing is sent and the listener is never
    // called; the player goes back to the connection scene instead. A caller must not wait for the
    // listener as its only sign that the start has ended.
    if (!CanSendRequest() || account == nullptr) {
        Disconnect();
        LoadConnectionScene();
        return;
    }
    auto request = std::make_unique<StartGameRequest>();
    request->isPvp = isPvp;
    request->missionId = missionId;
    // Copied, not moved: the same list is moved into the account further down.
    request->selectedMates = selectedMates;
    request->selectedArmor = selectedArmor;

    AccountData& current = *account;
    // The captures take the old mates, armor and mission at this point, so the closure has to be
    // built before the three assignments below. Built after them, it would put back the new
    // values.
    auto putBack = [mates = current.selectedMates, armor = current.selectedArmor,
                    mission = current.savedMissionId](AccountData& a) {
        a.selectedMates = mates;
        a.selectedArmor = armor;
        a.savedMissionId = mission;
    };
    current.selectedMates = std::move(selectedMates);
    current.selectedArmor = selectedArmor;
    current.savedMissionId = missionId;
    // Reads requestUID while the request is still owned here; the next line moves it away and
    // leaves the pointer null. Nothing is saved to the file by this method, so a refusal needs a
    // write only if some other save has happened meanwhile (see PutBack).
    HoldAccountChange(request->requestUID, AccountChange{&current, std::move(putBack), "StartGame"});
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::ReconnectGame() {
    // The mission comes from savedMissionId, which StartGame stores in the account. RequireAccount
    // throws when there is no account, so in that case missionData keeps its value and no request
    // goes out.
    missionData = GameData::MissionsDB::GetShared(RequireAccount("ReconnectGame").savedMissionId);
    Execute(std::make_unique<ReconnectGameRequest>());
}

void ServerRequest::Login(const std::string& login, const std::string& deviceId, bool tutorialStarting) {
    auto request = std::make_unique<LoginRequest>();
    request->deviceId = deviceId;
    request->login = login;
    request->isTutorialStarting = tutorialStarting;
    request->provider = Utils::GetPlatformProvider();
    request->clientVersion = CLIENT_VERSION;
    Execute(std::move(request));
}

// Packs the whole device description into one string: the model, then a bracketed list of name and
// value pairs separated by semicolons. A model "X" with graphics device "Y" begins
// X[graphicsDeviceName: Y; and the text ends with the build type and the closing bracket.
std::string ServerRequest::DeviceModelText(const DeviceDescription& d) {
    return d.deviceModel + "[graphicsDeviceName: " + d.graphicsDeviceName +
           "; graphicsDeviceVendor: " + d.graphicsDeviceVendor +
           "; graphicsDeviceVersion: " + d.graphicsDeviceVersion +
           "; graphicsMemorySize: " + std::to_string(d.graphicsMemorySize) +
           "; operatingSystem: " + d.operatingSystem +
           "; processorCount: " + std::to_string(d.processorCount) + "; processorType: " + d.processorType +
           "; systemMemorySize: " + std::to_string(d.systemMemorySize) +
           "; maxTextureSize: " + std::to_string(d.maxTextureSize) + "; buildType:" + d.buildType + "]";
}

void ServerRequest::Authorize(const std::string& login, const std::string& deviceId,
                              const std::string& userName, bool isReconnecting) {
    // A reconnect tells the server when the session it continues began.
    if (!isReconnecting) {
        _lastAuthorizationTime = GameUtils::CurrentTime();
    }
    auto request = std::make_unique<AuthorizationRequest>();
    request->deviceId = deviceId;
    request->login = login;
    if (!userName.empty()) {
        request->userName = userName;  // a login without a name sends none
    }
    request->isRecconecting = isReconnecting;
    // A first authorization at time 1000 stores and sends 1000; a reconnect at 1600 skips the
    // assignment above and still sends 1000.
    request->lastAuthorizationTime = _lastAuthorizationTime;
    const DeviceDescription device = InstalledDeviceDescription();
    request->deviceModel = DeviceModelText(device);
    request->provider = Utils::GetPlatformProvider();
    request->buildType = device.buildType;
    // Has to precede GetDataHashes, because the hashes stand for the loaded game data.
    GameData::GameDataManager::CheckDataIsLoaded();
    request->dataHashes = GameData::GameDataManager::GetDataHashes();
    Execute(std::move(request));
}

void ServerRequest::LogEvent(const std::string& eventName, OrderedMap<std::string, std::string> parameters) {
    auto request = std::make_unique<LogEventRequest>();
    request->eventName = eventName;
    request->parameters = std::move(parameters);
    Execute(std::move(request));
}

// ---- Account

void ServerRequest::ModifyDeck(AccountData::ArmorType armorType,
                               OrderedMap<std::int32_t, std::int32_t> deckCards) {
    // The account is not changed here and no undo is held, so a refusal leaves nothing to put
    // back. The same goes for the other builders that never call HoldAccountChange.
    auto request = std::make_unique<ModifyDeckRequest>();
    request->armorType = armorType;
    request->deckCards = std::move(deckCards);
    Execute(std::move(request));
}

void ServerRequest::UnlockUpgradeSlot(int slotIndex, GameData::UpgradeData::TargetType targetType,
                                      int upgradeId) {
    auto request = std::make_unique<UnlockUpgradeSlotRequest>();
    request->targetType = targetType;
    request->slotIndex = slotIndex;
    request->upgradeId = upgradeId;
    Execute(std::move(request));
}

void ServerRequest::ApplyUpgrades(std::vector<std::int32_t> upgradesIds) {
    auto request = std::make_unique<SelectUpgradesRequest>();
    request->upgradesIds = std::move(upgradesIds);
    Execute(std::move(request));
}

void ServerRequest::DisassembleCard(int cardId, int cardsCount) {
    auto request = std::make_unique<DisassembleCardRequest>();
    request->cardId = cardId;
    request->count = cardsCount;
    Execute(std::move(request));
}

void ServerRequest::UpgradeCard(int cardId, int upgradesCount) {
    auto request = std::make_unique<UpgradeCardsRequest>();
    request->cardId = cardId;
    request->count = upgradesCount;
    Execute(std::move(request));
}

void ServerRequest::CraftCard(AccountUtils::CraftLevel craftLevel, bool useCraftEnhancer,
                              ResponseCallback listener) {
    auto request = std::make_unique<CraftCardRequest>();
    request->craftLevel = craftLevel;
    request->useCraftEnhancer = useCraftEnhancer;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::SaveBrokenCard(int cardId, ResponseCallback listener) {
    auto request = std::make_unique<SaveCardRequest>();
    request->cardId = cardId;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::OpenBooster(ResponseCallback listener) {
    Execute(std::make_unique<OpenBoosterRequest>(), std::move(listener));
}

void ServerRequest::UnlockArmor(AccountData::ArmorType armorType) {
    auto request = std::make_unique<UnlockArmorRequest>();
    request->armorType = armorType;
    Execute(std::move(request));
}

void ServerRequest::UnlockAddon(ResponseCallback listener) {
    Execute(std::make_unique<UnlockAddonRequest>(), std::move(listener));
}

// Charges the price and ends the rest locally at once, then holds one undo that covers both. The
// order is fixed: look up, charge, hold the undo, save, send.
void ServerRequest::FinishMateRest(AccountData::PlayerUnits mate, std::vector<std::int32_t> price) {
    AccountData& current = RequireAccount("FinishMateRest");
    // Looked up before the charge, so an unknown mate charges nothing.
    AccountData::MateConfig& mateData = current.GetMateData(mate);
    auto request = std::make_unique<FinishMateRestRequest>();
    request->mate = mate;
    // Copied because the price is needed twice more, for the charge and for the refund.
    request->userPrice = price;
    current.ChargeCash(price, CashOperationType::FinishMateRest, -1);
    // Must be read before the next line zeroes it; the undo has no other source for the old time.
    const std::int64_t restedAt = mateData.timeWhenRested;
    mateData.timeWhenRested = 0;
    auto refund = RefundOf(price);
    // The undo looks the mate up again in the account it is given instead of keeping the mateData
    // reference, which might no longer be valid by the time the answer comes. If timeWhenRested
    // was 5000, it is 0 while the request is pending and 5000 again after a refusal, with the
    // price returned.
    HoldAccountChange(request->requestUID, AccountChange{&current,
                                                         [refund, mate, restedAt](AccountData& a) {
                                                             refund(a);
                                                             a.GetMateData(mate).timeWhenRested = restedAt;
                                                         },
                                                         "FinishMateRest"});
    // Saved after the undo is held, so that this write counts as later than the change. A refusal
    // then sees that the file contains the charge and writes the file again.
    SaveChangedAccount("FinishMateRest");
    Execute(std::move(request));
}

void ServerRequest::ConvertCash(OperationsCalculator::CashConversionPack pack) {
    auto request = std::make_unique<ConvertCashRequest>();
    request->conversionPack = pack;
    Execute(std::move(request));
}

void ServerRequest::UpgradeMate(AccountData::Mate mate, int upgradeId) {
    auto request = std::make_unique<UpgradeMateRequest>();
    request->mate = mate;
    request->upgradeId = upgradeId;
    Execute(std::move(request));
}

void ServerRequest::RedeemPromoCode(const std::string& promoCode, ResponseCallback listener) {
    auto request = std::make_unique<RedeemPromoCodeRequest>();
    request->promoCode = promoCode;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::RedeemPromoSite(bool facebook, bool twitter, ResponseCallback listener) {
    // With neither site chosen nothing is sent and the listener is not called. With both set,
    // Facebook wins below, since one request carries a single promoType.
    if (!facebook && !twitter) {
        return;
    }
    auto request = std::make_unique<RedeemPromoCodeRequest>();
    request->promoType =
        facebook ? RedeemPromoCodeRequest::PromoType::Facebook : RedeemPromoCodeRequest::PromoType::Twitter;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::GetDailyReward(ResponseCallback listener) {
    Execute(std::make_unique<GetDailyRewardRequest>(), std::move(listener));
}

void ServerRequest::AbortMatchMaking(bool playWithBot, ResponseCallback listener) {
    auto request = std::make_unique<AbortMatchMakingRequest>();
    request->playWithBot = playWithBot;
    Execute(std::move(request), std::move(listener));
}

// Asks for the ladder place only when the player's rating reaches the requiredRating of the first
// group in GetAll's list, so the order of that list matters. If that group requires 3000, a rating
// of 2999 sends nothing and 3000 sends the request.
void ServerRequest::UpdateLegendaryPlace() {
    if (account == nullptr) {
        return;
    }
    const std::vector<GameData::PvpGroupsDB::Record> groups = GameData::PvpGroupsDB::GetAll();
    if (groups.empty() || account->pvpRating < groups.front()->requiredRating) {
        return;
    }
    // One listener for every such request: the place goes to whichever account is current then.
    static const ResponseCallback storePlace = [](const AbstractResponse& response) {
        // The cast gives null for any other kind of response, which is then ignored. The account
        // is tested again because it may have gone between request and answer. Only the number is
        // copied out, as the response is valid only during the call.
        const auto* place = dynamic_cast<const UpdateLegendaryPlaceResponse*>(&response);
        if (place != nullptr && account != nullptr) {
            account->legendaryLadderPlace = place->legendaryPlace;
        }
    };
    Execute(std::make_unique<UpdateLegendaryPlaceRequest>(), storePlace);
}

void ServerRequest::UpdateDiscounts(ResponseCallback listener) {
    auto request = std::make_unique<UpdateDiscountsRequest>();
    request->clientStore = Utils::GetPlatformProvider();
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::RequestSuggestions(ResponseCallback listener) {
    Execute(std::make_unique<ReceiveSuggestionRequest>(), std::move(listener));
}

void ServerRequest::ReportShowedSuggestion(const std::string& strId, ResponseCallback listener) {
    auto request = std::make_unique<ShowSuggestionRequest>();
    request->strId = strId;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::MarkSuggestionAsCompleted(const std::string& strId, ResponseCallback listener) {
    auto request = std::make_unique<MarkSuggestionAsCompletedRequest>();
    request->strId = strId;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::RequestInfoEvents(ResponseCallback listener) {
    Execute(std::make_unique<InfoEventsRequest>(), std::move(listener));
}

void ServerRequest::RequestADV(bool isPvp, bool isUserWin, ResponseCallback listener) {
    auto request = std::make_unique<ReceiveADVRequest>();
    request->isPvp = isPvp;
    request->isUserWin = isUserWin;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::RequestUserCooldowns(ResponseCallback listener) {
    Execute(std::make_unique<GetCoolDownRequest>(), std::move(listener));
}

void ServerRequest::StartCooldown(const std::string& key, ResponseCallback listener) {
    auto request = std::make_unique<StartCoolDownRequest>();
    request->key = key;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::FinishCooldown(const std::string& key, std::span<const std::int32_t> price,
                                   ResponseCallback listener) {
    // Checked before the account is touched, because price[0] is read below and an empty span has
    // no first element.
    if (price.empty()) {
        throw std::invalid_argument("FinishCooldown: no price");
    }
    AccountData& current = RequireAccount("FinishCooldown");
    auto request = std::make_unique<FinishCoolDownRequest>();
    request->key = key;
    request->price = price[0];
    current.ChargeCash(price, CashOperationType::FinishCoolDown, -1);
    // The span only borrows the caller's memory, so the prices are copied into a vector that the
    // undo can own. Unlike FinishMateRest, this builder does not save the account after the
    // charge.
    HoldAccountChange(request->requestUID,
                      AccountChange{&current, RefundOf({price.begin(), price.end()}), "FinishCooldown"});
    Execute(std::move(request), std::move(listener));
}

// Shares its request type with RequestRewardedVideoWatched; only the action tells a query from a
// report.
void ServerRequest::RequestRewardedVideo(ResponseCallback listener) {
    auto request = std::make_unique<RewardedVideoRequest>();
    request->action = RewardedVideoRequest::Action::GetState;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::RequestRewardedVideoWatched(ResponseCallback listener) {
    auto request = std::make_unique<RewardedVideoRequest>();
    request->action = RewardedVideoRequest::Action::NotifyOneVideoWatched;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::RequestPlayerRatingByRatingId(int ratingId, ResponseCallback listener) {
    auto request = std::make_unique<GetRatingByCounterRequest>();
    RatingColumn column;
    column.counterId = ratingId;
    request->columns.push_back(std::move(column));
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::IncrementPlayerRating(int ratingId, int delta, ResponseCallback listener) {
    // Wraps the pair into two lists of length one, so single and multiple increments build the
    // request in the same place.
    IncrementPlayerRatings(std::vector<int>{ratingId}, std::vector<int>{delta}, std::move(listener));
}

void ServerRequest::IncrementPlayerRatings(const std::optional<std::vector<int>>& ratingIds,
                                           const std::optional<std::vector<int>>& deltas,
                                           ResponseCallback listener) {
    // A missing list means nothing is sent and the listener is not called. Two lists that are
    // present but empty pass this test and send a request without increments.
    if (!ratingIds || !deltas) {
        return;
    }
    auto request = std::make_unique<IncrementRatingCounterRequest>();
    // Ids and deltas are paired by index and the surplus of the longer list is dropped. Ids {4, 7,
    // 9} with deltas {1, 2} send two increments, 1 for counter 4 and 2 for counter 7; counter 9 is
    // left out.
    const std::size_t n = std::min(ratingIds->size(), deltas->size());
    for (std::size_t k = 0; k < n; ++k) {
        RatingCounterIncrement increment;
        increment.counterId = (*ratingIds)[k];
        increment.delta = static_cast<std::int64_t>((*deltas)[k]);
        request->increments.push_back(std::move(increment));
    }
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::UpdateSkullsModeState(ResponseCallback listener) {
    Execute(std::make_unique<UpdateSkullsModeStateRequest>(), std::move(listener));
}

void ServerRequest::OpenSkullsBox(int boxIndex, ResponseCallback listener) {
    // The same request type as UpdateSkullsModeState and StartSkullsMission. What is filled in
    // makes the difference: rewardBox here, startMission there, neither for a plain update.
    auto request = std::make_unique<UpdateSkullsModeStateRequest>();
    request->rewardBox = boxIndex;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::StartSkullsMission(ResponseCallback listener) {
    auto request = std::make_unique<UpdateSkullsModeStateRequest>();
    request->startMission = true;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::GetRewardById(int rewardId, ResponseCallback listener) {
    auto request = std::make_unique<GetRewardByIdRequest>();
    request->rewardId = rewardId;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::CheckPendingRewards(ResponseCallback listener) {
    Execute(std::make_unique<GetPendingRewardsRequest>(), std::move(listener));
}

void ServerRequest::ClaimPendingRewards(ResponseCallback listener) {
    auto request = std::make_unique<GetPendingRewardsRequest>();
    // This flag is all that separates claiming from CheckPendingRewards, which sends the same
    // request without it.
    request->claimRewards = true;
    Execute(std::move(request), std::move(listener));
}

void ServerRequest::PurchaseRatingCounter(AccountData::PlayerRating rating, ResponseCallback listener) {
    AccountData& current = RequireAccount("PurchaseRatingCounter");
    auto request = std::make_unique<PurchaseRatingCounterRequest>();
    request->rating = rating;
    std::int32_t ratingDelta = 0;  // the server's to apply
    // The price is worked out here, while the request names only the rating. GetRatingCost also
    // fills ratingDelta, which is left unused.
    const OperationsCalculator::Cash price = OperationsCalculator::GetRatingCost(rating, ratingDelta);
    current.ChargeCash(price, CashOperationType::IncrementRating, -1);
    // Held before the save below for the same reason as in FinishMateRest: the write must count as
    // later than the change, or a refusal would leave the charge in the file.
    HoldAccountChange(request->requestUID, AccountChange{&current, RefundOf(price), "PurchaseRatingCounter"});
    SaveChangedAccount("PurchaseRatingCounter");
    Execute(std::move(request), std::move(listener));
}

// ---- Held account changes

AccountData& ServerRequest::RequireAccount(const char* builder) {
    // Builders call this before they charge or send, so the exception leaves nothing half done.
    // Its text begins with the builder's name.
    if (account == nullptr) {
        throw std::logic_error(std::string(builder) + ": no account");
    }
    return *account;
}

std::size_t ServerRequest::PendingAccountChanges() {
    // One lock covers both sizes, so the sum is taken from a single moment.
    std::lock_guard lock(_requestsMapLock);
    return _accountChanges.size() + _refusedAccountChanges.size();
}

// Call it before the builder saves the account: the write count noted here is what PutBack later
// compares to learn whether the file may contain the change.
void ServerRequest::HoldAccountChange(std::int64_t requestUID, AccountChange change) {
    change.writesBefore = _accountFileWrites;
    std::lock_guard lock(_requestsMapLock);
    // An id holds one change; a second one under the same id replaces the first, whose undo is
    // then lost.
    _accountChanges.insert_or_assign(requestUID, std::move(change));
}

void ServerRequest::PutBackAccountChange(std::int64_t requestUID) {
    // The change is taken out under the lock, but its undo and the file write run after the lock
    // is released. Since the entry is erased, a second refusal of the same id finds nothing and
    // cannot refund twice.
    std::optional<AccountChange> change;
    {
        std::lock_guard lock(_requestsMapLock);
        if (auto found = _accountChanges.find(requestUID); found != _accountChanges.end()) {
            change.emplace(std::move(found->second));
            _accountChanges.erase(found);
        }
    }
    if (change && PutBack(*change)) {
        SaveChangedAccount(change->what + " was refused");
    }
}

void ServerRequest::PutBackRefusedAccountChanges() {
    std::vector<AccountChange> refused;
    {
        std::lock_guard lock(_requestsMapLock);
        // Swapping with an empty list takes every refused change in one step and leaves the shared
        // list empty, so none is undone again by a later call.
        refused.swap(_refusedAccountChanges);
    }
    // The latest first, so each undo meets the account as its own change left it; the file is
    // written once, after the last.
    bool write = false;
    // Say savedMissionId went from 3 to 5 to 8, so the undos hold 3 and 5. Run from the back they
    // give 5 and then 3, the true start; run from the front they would end on 5.
    for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
        // PutBack stands on the left so that it runs for each change. With write first, the short
        // circuit would skip the remaining undos once one of them had asked for a write.
        write = PutBack(*it) || write;
    }
    if (write) {
        SaveChangedAccount("refused requests");
    }
}

bool ServerRequest::PutBack(const AccountChange& change) {
    // The stored pointer is only compared, never followed, because the account it named may
    // already be gone. A replaced account did not receive the change, so undoing it there would,
    // for instance, refund cash that was never charged.
    if (account == nullptr || account.get() != change.account) {
        Log::Debug(change.what + " refused; its account has been replaced since");
        return false;
    }
    change.putBack(*account);
    Log::Debug(change.what + " refused: the account is as it was before it");
    // True only if the file was written after the change was held, so that it may contain it. If
    // the count was 7 when the change was held and is 8 now, the undo must be saved too; if it is
    // still 7, the file never saw the change and needs no write.
    return _accountFileWrites > change.writesBefore;
}

}  // namespace BrasskeepServer
