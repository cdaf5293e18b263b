/*
 * Holds the data that answers account and lobby requests. Each response class passes one operation
 * code to AbstractResponse from its default constructor, and constructors that take values
 * delegate to that one before they assign, so the code is set on every path. Fields are public and
 * start at zero, false, empty, null or a neutral enum value, so a sender fills in what applies and
 * the rest goes out with its default. Nested records derive from Serializable instead and carry no
 * operation code, since they travel inside a response. Nothing here checks that related fields
 * agree; that is up to whoever fills them.
 */
#pragma once
// The responses of the account and the lobby, with the records they carry.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/account_data.h"
#include "account/cash_and_cards_reward.h"
#include "account/rating_records.h"
#include "foundation/gamedata/economy/suggestion_state.h"
#include "foundation/gamedata/framework/store.h"
#include "foundation/serializer/ordered_map.h"
#include "protocol/core/abstract_response.h"
#include "protocol/events/lobby_events.h"

namespace BrasskeepServer {

class AbortMatchMakingResponse final : public AbstractResponse {
    // The macro declares the class's StaticClassInfo, which has to be defined in a source file
    // with a field table. A member added to a class here needs an entry in that table if it is to
    // be described there.
    BK_SERIALIZABLE()

  public:
    AbortMatchMakingResponse() : AbstractResponse(OperationCodes::AbortMatchMaking) {}

    bool isAborted = false;
};

class AuthorizationResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    // The numbers are written out and the width is fixed at 32 bits, so reordering the names does
    // not change a value. Keep existing numbers when adding one.
    enum class AuthorizationError : std::int32_t { None = 0, ClientOutdated = 1 };

    AuthorizationResponse() : AbstractResponse(OperationCodes::Authorize) {}

    // Owned by the response alone, which also makes AuthorizationResponse movable at most, never
    // copyable. Null until set, so check it before use when an error is reported.
    std::unique_ptr<AccountData> account;
    AuthorizationError error = AuthorizationError::None;
    // No map and an empty map are different states: the first says that no tables are attached,
    // the second that the set of tables is empty.
    std::optional<OrderedMap<std::string, std::vector<std::uint8_t>>>
        dataBytes;  // table file name to zipped table data
    bool isDailyRewardAvailable = false;
    // Shared ownership, so the same event object can also be held elsewhere; a change made through
    // one holder is seen by the others. Null until set.
    std::shared_ptr<GameReadyEvent> gameReadyEvent;
    bool enableAnalytics = false;
};

class CraftCardResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    CraftCardResponse() : AbstractResponse(OperationCodes::CraftCards) {}
    // A delegating constructor cannot also initialise members, which is why the values are
    // assigned in the body, after the defaults are in place.
    CraftCardResponse(std::int32_t card, bool succeeded) : CraftCardResponse() {
        cardId = card;
        success = succeeded;
    }

    std::int32_t cardId = 0;
    bool success = false;
};

class GetDailyRewardResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    GetDailyRewardResponse() : AbstractResponse(OperationCodes::GetDailyReward) {}

    std::int32_t nextRewardDay = 0;
    // Absent until set, so a response can report the day and season numbers without a reward.
    std::optional<CashAndCardsReward> reward;
    std::int32_t lastRewardDay = 0;
    std::int32_t nextRewardSeason = 0;
};

class OpenBoosterResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    OpenBoosterResponse() : AbstractResponse(OperationCodes::OpenBooster) {}
    // Takes the list by value and moves it in, so a caller that passes a temporary or moves its
    // own vector avoids a copy. Marked explicit so that a bare vector does not turn into a
    // response unnoticed.
    explicit OpenBoosterResponse(std::vector<std::int32_t> ids) : OpenBoosterResponse() {
        cardIds = std::move(ids);
    }

    // Order and duplicates are kept: ids 4, 4, 9 stay three entries.
    std::vector<std::int32_t> cardIds;
};

class RedeemPromoCodeResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    enum class RedeemError : std::int32_t { None = 0, CodeIsInvalid = 1, CodeAlreadyUsed = 2 };

    RedeemPromoCodeResponse() : AbstractResponse(OperationCodes::RedeemPromoCode) {}

    // Independent of redeemError: an untouched response holds false here and None there, so a
    // sender has to set both to describe a refusal.
    bool isValid = false;
    std::optional<CashAndCardsReward> reward;
    RedeemError redeemError = RedeemError::None;
};

class UnlockAddonResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    UnlockAddonResponse() : AbstractResponse(OperationCodes::UnlockAddon) {}

    std::optional<CashAndCardsReward> reward;
};

class UpdateLegendaryPlaceResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    UpdateLegendaryPlaceResponse() : AbstractResponse(OperationCodes::UpdateLegendaryPlace) {}

    std::int32_t legendaryPlace = 0;
};

class UpdateDiscountsResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    // A separate record so that the whole group can be left out at once through discountsData, and
    // not field by field.
    class DiscountsData final : public Serializable {
        BK_SERIALIZABLE()

      public:
        std::optional<OrderedMap<std::int32_t, std::int32_t>> currentDiscounts;
        std::int32_t currentDiscountsEndDay = 0;  // a server day number
        // The texts are optional here, so a missing title can be told apart from an empty one.
        std::optional<std::string> titleTextId;
        std::optional<std::string> contentTextId;
        std::optional<std::string> imageUrl;
    };

    UpdateDiscountsResponse() : AbstractResponse(OperationCodes::UpdateDiscounts) {}

    std::optional<DiscountsData> discountsData;
};

class ReceiveSuggestionResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    ReceiveSuggestionResponse() : AbstractResponse(OperationCodes::ReceiveSuggestion) {}
    explicit ReceiveSuggestionResponse(std::vector<GameData::SuggestionState> offers)
        : ReceiveSuggestionResponse() {
        suggestions = std::move(offers);
    }

    std::vector<GameData::SuggestionState> suggestions;
};

class InfoEventsResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    // Unlike the texts of DiscountsData, the strings are plain, so an event without a link can
    // only show it by an empty string.
    class InfoEvent final : public Serializable {
        BK_SERIALIZABLE()

      public:
        std::int64_t id = 0;
        std::string titleTextId;
        std::string contentTextId;
        std::string imageUrl;
        std::string linkUrl;
        std::string linkTextId;
        Store store = Store::Undefined;  // not on the wire
    };

    InfoEventsResponse() : AbstractResponse(OperationCodes::InfoEvents) {}
    explicit InfoEventsResponse(std::vector<InfoEvent> events) : InfoEventsResponse() {
        infoEvents = std::move(events);
    }

    std::vector<InfoEvent> infoEvents;
};

class ReceiveADVResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    ReceiveADVResponse() : AbstractResponse(OperationCodes::ReceiveADV) {}
    // With (true, 90) the response holds show = true and a minimum period of 90 seconds; the
    // default constructor leaves false and 0.
    ReceiveADVResponse(bool showAdv, std::int32_t minPeriodSeconds) : ReceiveADVResponse() {
        show = showAdv;
        minADVPeriodSeconds = minPeriodSeconds;
    }

    bool show = false;
    std::int32_t minADVPeriodSeconds = 0;
};

class GetCoolDownResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    class CoolDownState final : public Serializable {
        BK_SERIALIZABLE()

      public:
        // Counts time already passed, not time left, so a reader needs the full length of the
        // cooldown to work out the remainder.
        std::int32_t seconds = 0;  // seconds elapsed
        std::int32_t currentPrice = 0;
    };

    GetCoolDownResponse() : AbstractResponse(OperationCodes::GetCoolDown) {}

    // A key already present fails as a dictionary insert does.
    void Add(const std::string& strId, std::int32_t secondsElapsed, std::int32_t currentPrice);

    // Adding through Add is what applies the rule on repeated keys; writing to the map directly
    // goes around it.
    OrderedMap<std::string, CoolDownState> items;  // cooldown key to state
};

class RewardedVideoResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    RewardedVideoResponse() : AbstractResponse(OperationCodes::RewardedVideo) {}
    // The first two arguments have the same type, so swapping them still compiles. For example (3,
    // 60, std::nullopt) means 3 videos, a cooldown of 60 seconds and no cash list.
    RewardedVideoResponse(std::int32_t available, std::int32_t coolDown,
                          std::optional<std::vector<std::int32_t>> amounts)
        : RewardedVideoResponse() {
        videosAvailableToWatch = available;
        coolDownSeconds = coolDown;
        cash = std::move(amounts);
    }

    std::int32_t videosAvailableToWatch = 0;
    std::int32_t coolDownSeconds = 0;
    // Absent and empty are distinct: std::nullopt means no list at all, an empty vector a list
    // without amounts.
    std::optional<std::vector<std::int32_t>> cash;
};

class GetRatingByCounterResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    GetRatingByCounterResponse() : AbstractResponse(OperationCodes::GetRatingByCounter) {}
    // The table is taken by value and moved, so pass it with std::move when the caller no longer
    // needs it.
    explicit GetRatingByCounterResponse(Rating table) : GetRatingByCounterResponse() {
        rating = std::move(table);
    }

    Rating rating;
};

// Has no fields of its own; the operation code is the whole message.
class ClientIsAFKResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    ClientIsAFKResponse() : AbstractResponse(OperationCodes::ClientIsAFK) {}
};

class SaveCardResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    SaveCardResponse() : AbstractResponse(OperationCodes::SaveCard) {}
    explicit SaveCardResponse(std::int32_t card) : SaveCardResponse() { cardId = card; }

    std::int32_t cardId = 0;
};

// There is no constructor taking values, so the sender assigns the fields one by one, and any it
// skips go out as zero or false.
class UpdateSkullsModeStateResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    UpdateSkullsModeStateResponse() : AbstractResponse(OperationCodes::UpdateSkullsModeState) {}

    std::int32_t skullsCount = 0;
    std::int32_t boxesState = 0;
    std::int32_t currentDifficulty = 0;
    std::int32_t currentLaunch = 0;
    std::int32_t pvpWins = 0;
    std::int32_t lastDayOfSeason = 0;
    std::int32_t bonusX2Count = 0;
    // Starts at 0, not at a neutral 1, so code that multiplies by it gets 0 until the sender sets
    // it.
    std::int32_t bonusMultiplier = 0;
    bool startMission = false;
    std::optional<CashAndCardsReward> reward;
};

class GetRewardByIdResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    GetRewardByIdResponse() : AbstractResponse(OperationCodes::GetRewardById) {}

    // Held by value, so this response always contains a reward object, unlike those where the
    // reward is optional.
    CashAndCardsReward reward;
};

class GetPendingRewardsResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    GetPendingRewardsResponse() : AbstractResponse(OperationCodes::GetPendingRewards) {}

    bool hasPendingRewards = false;
    // Not tied to hasPendingRewards by any code here; the sender keeps the flag and the list in
    // agreement.
    std::optional<std::vector<CashAndCardsReward>> rewards;
};

class PurchaseRatingCounterResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    PurchaseRatingCounterResponse() : AbstractResponse(OperationCodes::PurchaseRatingCounter) {}

    std::int32_t ratingDelta = 0;
};

namespace Operations {

class LoginResponse final : public AbstractResponse {
    BK_SERIALIZABLE()

  public:
    // Shares the values 0 and 1 with AuthorizationError but is a separate scoped enum, so the two
    // do not compare or convert without a cast. Value 2 exists only here.
    enum class LoginError : std::int32_t { None = 0, ClientOutdated = 1, Maintenance = 2 };

    LoginResponse() : AbstractResponse(OperationCodes::Login) {}

    LoginError error = LoginError::None;
    // Absent until set, so a response that only reports an error needs no placeholder text.
    std::optional<std::string> gameServerAdress;
};

}  // namespace Operations

// The overloads are chosen by enum type, which matters because the numbers overlap: 1 is
// ClientOutdated in two of the enums and CodeIsInvalid in the third. The result is a view that
// owns no text, so an implementation must return text that outlives the call.
std::string_view EnumName(AuthorizationResponse::AuthorizationError value);
std::string_view EnumName(Operations::LoginResponse::LoginError value);
std::string_view EnumName(RedeemPromoCodeResponse::RedeemError value);

}  // namespace BrasskeepServer
