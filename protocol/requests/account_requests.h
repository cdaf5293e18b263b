/*
 * Defines the messages for account and lobby actions, from logging in and editing a deck to
 * claiming rewards and reading ratings. A constructor takes no arguments and hands a fixed
 * operation code to AbstractOperation; the sender then fills the public fields, and the serializer
 * finds them through the class info behind BK_SERIALIZABLE. A class without fields says all it has
 * to say with its code. The fields carry values without checking them: the two rules declared
 * here, CheckInput for starting a game and GetCard for crafting, are static and work on account
 * data the caller passes in.
 */
#pragma once
// The requests of the account and the lobby. They carry only what the player asked for: offline
// the account changes on the device, and the local server answers most of them with fixed or
// empty data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "account/operations_calculator.h"
#include "account/rating_records.h"
#include "foundation/gamedata/campaign/upgrade_data.h"
#include "foundation/gamedata/framework/store.h"
#include "foundation/serializer/ordered_map.h"
#include "protocol/core/abstract_operation.h"

namespace BrasskeepServer {

class AbortMatchMakingRequest final : public AbstractOperation {
    // The macro brings in the declaration of StaticClassInfo, which is defined out of line with a
    // table of the serialized fields. A member added to a class here therefore also needs a row
    // with its own code in that table before it can travel.
    BK_SERIALIZABLE()

  public:
    AbortMatchMakingRequest() : AbstractOperation(OperationCodes::AbortMatchMaking) {}

    bool playWithBot = false;
};

class AuthorizationRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    AuthorizationRequest() : AbstractOperation(OperationCodes::Authorize) {}

    std::string login;
    // An unset name and an empty name are different states here, whereas login is a plain string
    // and can only be empty.
    std::optional<std::string> userName;
    // Unset means that no hashes were given, which differs from a map that lists no tables. An MD5
    // digest is 16 bytes long, but the vector type holds other lengths too, so a reader can't take
    // the length for granted.
    std::optional<OrderedMap<std::string, std::vector<std::uint8_t>>>
        dataHashes;  // table file name to the MD5 digest of the local copy
    bool isRecconecting = false;
    bool continueMatchMaking = false;
    std::int64_t lastAuthorizationTime = 0;
    std::optional<std::string> deviceId;
    std::optional<std::string> deviceModel;
    // Starts as Undefined, so a request whose store was not filled in does not pass for one from a
    // real store.
    Store provider = Store::Undefined;
    std::optional<std::string> buildType;
};

class ConvertCashRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    using CashConversionPack = OperationsCalculator::CashConversionPack;

    ConvertCashRequest() : AbstractOperation(OperationCodes::ConvertCash) {}

    // The default is a real pack and not a "none" value: a request sent without setting this field
    // asks for BoosterPack1.
    CashConversionPack conversionPack = CashConversionPack::BoosterPack1;
};

class CraftCardRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    CraftCardRequest() : AbstractOperation(OperationCodes::CraftCards) {}

    // The card the craft level makes for the account (not added to it); draws twice.
    static std::int32_t GetCard(const AccountData& account, AccountUtils::CraftLevel craftLevel);

    // GetCard is static and does not see this field, so whoever carries out the craft passes the
    // level on together with the account.
    AccountUtils::CraftLevel craftLevel = AccountUtils::CraftLevel::Level1;
    // GetCard has no parameter for the enhancer; its effect has to be applied outside that call.
    bool useCraftEnhancer = false;
};

class DisassembleCardRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    DisassembleCardRequest() : AbstractOperation(OperationCodes::DisassembleCard) {}

    // Both numbers start at zero and the signed types admit negative values, so the range of count
    // has to be judged against the account by the code that carries out the request.
    std::int32_t cardId = 0;
    std::int32_t count = 0;
};

class FinishMateRestRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    FinishMateRestRequest() : AbstractOperation(OperationCodes::FinishMateRest) {}

    // Typed as PlayerUnits, which has a Hero value, while UpgradeMateRequest uses the separate
    // Mate enum. The two scoped enums don't convert into each other implicitly.
    AccountData::PlayerUnits mate = AccountData::PlayerUnits::Hero;
    std::vector<std::int32_t> userPrice;  // the price per currency kind that the client has already charged
};

// The request names no day. The day numbers travel the other way, in GetDailyRewardResponse.
class GetDailyRewardRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    GetDailyRewardRequest() : AbstractOperation(OperationCodes::GetDailyReward) {}
};

class LoginRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    LoginRequest() : AbstractOperation(OperationCodes::Login) {}

    std::string login;
    bool isTutorialStarting = false;
    std::optional<std::string> clientVersion;
    std::optional<std::string> deviceId;
    Store provider = Store::Undefined;
};

class ModifyDeckRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    ModifyDeckRequest() : AbstractOperation(OperationCodes::ModifyDeck) {}

    AccountData::ArmorType armorType = AccountData::ArmorType::PowerArmor;
    // Keyed by card id, so copies of a card share one entry: three copies of card 12 are the
    // single pair 12 to 3, not three entries.
    OrderedMap<std::int32_t, std::int32_t> deckCards;  // card id to count
};

class OpenBoosterRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    OpenBoosterRequest() : AbstractOperation(OperationCodes::OpenBooster) {}
};

class RedeemPromoCodeRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    // The numbers and the underlying type are spelled out, so adding an enumerator in the middle
    // does not shift the value of the others.
    enum class PromoType : std::int32_t { PromoCode = 0, Facebook = 1, Twitter = 2 };

    RedeemPromoCodeRequest() : AbstractOperation(OperationCodes::RedeemPromoCode) {}

    PromoType promoType = PromoType::PromoCode;
    // Optional because promoType can name a kind other than PromoCode; a reader has to test it
    // before use, even when promoType is left at its default.
    std::optional<std::string> promoCode;
};

class SelectUpgradesRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    SelectUpgradesRequest() : AbstractOperation(OperationCodes::SelectUpgrades) {}

    std::vector<std::int32_t> upgradesIds;
};

class StartGameRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    StartGameRequest() : AbstractOperation(OperationCodes::StartGame) {}

    // Throws at the first rule the start breaks: the armour unlocked; outside PvP no more mates
    // than the mission takes; every mate a mate, unlocked and, outside PvP, rested.
    static void CheckInput(const AccountData& account, std::int32_t missionId,
                           std::span<const AccountData::PlayerUnits> selectedMates,
                           AccountData::ArmorType selectedArmor, bool isPvp);

    // Together with the three fields below, these are the values CheckInput expects after the
    // account. It is static and reads none of them from the request, so the caller has to hand
    // them over explicitly.
    std::int32_t missionId = 0;
    // Decides which rules of CheckInput apply. With a mission that takes two mates, a choice of
    // three throws when this is false but passes the limit when it is true; the unlock rules hold
    // either way.
    bool isPvp = false;
    // CheckInput takes this list as a span, which owns nothing, so the vector must stay alive and
    // unchanged in size during the check. An empty list is a valid span with no mates to test.
    std::vector<AccountData::PlayerUnits> selectedMates;
    AccountData::ArmorType selectedArmor = AccountData::ArmorType::PowerArmor;
};

class UnlockAddonRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UnlockAddonRequest() : AbstractOperation(OperationCodes::UnlockAddon) {}
};

class UnlockArmorRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UnlockArmorRequest() : AbstractOperation(OperationCodes::UnlockArmor) {}

    AccountData::ArmorType armorType = AccountData::ArmorType::PowerArmor;
};

class UnlockUpgradeSlotRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UnlockUpgradeSlotRequest() : AbstractOperation(OperationCodes::UnlockUpgradeSlot) {}

    // The slot index alone does not identify a slot: it has to be read together with the target
    // type, which names what the slot belongs to.
    GameData::UpgradeData::TargetType targetType = GameData::UpgradeData::TargetType::HeroPowerArmor;
    std::int32_t slotIndex = 0;
    std::int32_t upgradeId = 0;
};

class UpdateLegendaryPlaceRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UpdateLegendaryPlaceRequest() : AbstractOperation(OperationCodes::UpdateLegendaryPlace) {}
};

class UpgradeCardsRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UpgradeCardsRequest() : AbstractOperation(OperationCodes::UpgradeCards) {}

    // The same two fields as in DisassembleCardRequest; what tells the two requests apart is the
    // class and its operation code, not the data.
    std::int32_t cardId = 0;
    std::int32_t count = 0;
};

class UpgradeMateRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UpgradeMateRequest() : AbstractOperation(OperationCodes::UpgradeMate) {}

    AccountData::Mate mate = AccountData::Mate::Mate1;
    std::int32_t upgradeId = 0;
};

class UpdateDiscountsRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UpdateDiscountsRequest() : AbstractOperation(OperationCodes::UpdateDiscounts) {}

    Store clientStore = Store::Undefined;
};

class ReceiveAchievementRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    ReceiveAchievementRequest() : AbstractOperation(OperationCodes::ReceiveAchievement) {}

    std::string strId;
    std::int32_t newValue = 0;
};

class ReceiveSuggestionRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    ReceiveSuggestionRequest() : AbstractOperation(OperationCodes::ReceiveSuggestion) {}
};

class ShowSuggestionRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    ShowSuggestionRequest() : AbstractOperation(OperationCodes::ShowSuggestion) {}

    std::string strId;
};

class LogEventRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    LogEventRequest() : AbstractOperation(OperationCodes::LogEvent) {}

    std::string eventName;
    // Unset stands for an event logged without parameters, and stays distinct from an empty map.
    // Values are strings, so numbers have to be formatted by the sender.
    std::optional<OrderedMap<std::string, std::string>> parameters;
};

class InfoEventsRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    InfoEventsRequest() : AbstractOperation(OperationCodes::InfoEvents) {}
};

class ReceiveADVRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    ReceiveADVRequest() : AbstractOperation(OperationCodes::ReceiveADV) {}

    bool isPvp = false;
    bool isUserWin = false;
};

class FinishCoolDownRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    FinishCoolDownRequest() : AbstractOperation(OperationCodes::FinishCoolDown) {}

    // Also the one field of StartCoolDownRequest, which needs no price because nothing is paid for
    // on starting.
    std::string key;
    std::int32_t price = 0;  // the credits that the client has already charged
};

class StartCoolDownRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    StartCoolDownRequest() : AbstractOperation(OperationCodes::StartCoolDown) {}

    std::string key;
};

// Carries no key, so it does not single out one cooldown; the answer holds a map with a state for
// each id.
class GetCoolDownRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    GetCoolDownRequest() : AbstractOperation(OperationCodes::GetCoolDown) {}
};

class RewardedVideoRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    // GetState is both the zero value and the default of the field below, so a request that sets
    // nothing does not report a watched video.
    enum class Action : std::int32_t { GetState = 0, NotifyOneVideoWatched = 1 };

    RewardedVideoRequest() : AbstractOperation(OperationCodes::RewardedVideo) {}

    Action action = Action::GetState;
};

class IncrementRatingCounterRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    IncrementRatingCounterRequest() : AbstractOperation(OperationCodes::IncrementRatingCounter) {}

    // A list, so one request can raise several counters; it starts empty, which raises none.
    std::vector<RatingCounterIncrement> increments;
};

class GetRatingByCounterRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    // Starting values and not limits: the fields below can be set to other numbers, and nothing in
    // this class clamps them. As static constants they are shared by all instances and are not
    // part of the request's data.
    static constexpr std::int32_t DEFAULT_TOP_COUNT = 100;
    static constexpr std::int32_t DEFAULT_NEIGHBOUR_RADIUS = 10;

    GetRatingByCounterRequest() : AbstractOperation(OperationCodes::GetRatingByCounter) {}

    // Unlike the two counts below, this has no useful default: it starts empty and the sender has
    // to name the columns.
    std::vector<RatingColumn> columns;
    std::int32_t topCount = DEFAULT_TOP_COUNT;
    std::int32_t neighbourRadius = DEFAULT_NEIGHBOUR_RADIUS;
};

class ClientIsAFKRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    ClientIsAFKRequest() : AbstractOperation(OperationCodes::ClientIsAFK) {}
};

class MarkSuggestionAsCompletedRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    MarkSuggestionAsCompletedRequest() : AbstractOperation(OperationCodes::MarkSuggestionAsCompleted) {}

    std::string strId;
};

class SaveCardRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    SaveCardRequest() : AbstractOperation(OperationCodes::SaveCard) {}

    std::int32_t cardId = 0;
};

class UpdateSkullsModeStateRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    UpdateSkullsModeStateRequest() : AbstractOperation(OperationCodes::UpdateSkullsModeState) {}

    bool activateSkullsDouble = false;
    // Starts at -1 and not 0, so that a request which names no box can be told from one that names
    // number 0.
    std::int32_t rewardBox = -1;
    bool startMission = false;
};

class GetRewardByIdRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    GetRewardByIdRequest() : AbstractOperation(OperationCodes::GetRewardById) {}

    std::int32_t rewardId = 0;
};

class GetPendingRewardsRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    GetPendingRewardsRequest() : AbstractOperation(OperationCodes::GetPendingRewards) {}

    // False by default, so the plain request only asks about pending rewards; claiming has to be
    // requested explicitly.
    bool claimRewards = false;
};

class PurchaseRatingCounterRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    PurchaseRatingCounterRequest() : AbstractOperation(OperationCodes::PurchaseRatingCounter) {}

    AccountData::PlayerRating rating = AccountData::PlayerRating::Skulls;
};

// One overload per enum. Scoped enums don't convert to integers or to each other implicitly, so a
// call picks its overload by the exact type and one enum can't be printed with the names of the
// other.
std::string_view EnumName(RedeemPromoCodeRequest::PromoType value);
std::string_view EnumName(RewardedVideoRequest::Action value);

}  // namespace BrasskeepServer
