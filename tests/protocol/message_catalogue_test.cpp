/*
 * Checks the wire form of requests, responses and events, from completely filled objects down to
 * single wrong values. AllMessages lists a Row for each class; running it fills the message, lets
 * FillBase set inherited members, has ExpectEveryFieldSet look for forgotten ones and sends the
 * message along the path of its kind. The later tests pass hand-built dictionaries to
 * MessageCatalogue. They pin which class belongs to which code or id, which faults throw, and
 * which are only logged while the rest of the message is still read.
 */
#include "protocol/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "protocol/core/protocol_keys.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "protocol/responses/battle_responses.h"
#include "rules/actions/action_factory.h"
#include "tests/protocol/protocol_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using BrasskeepTest::FilledUnitInfo;
using GameData::RewardItemData;
using GameData::RewardType;
using Keys = std::vector<std::uint8_t>;

// Messages are compared through this text, so two objects count as equal when the serializer
// prints them alike. The class is therefore checked separately wherever it matters.
std::string Text(const Serializable& o) {
    return Serializer::SerializableObjectToString(o);
}

// Shorthand for raw parameters as they would arrive, key first. The entries are taken by value so
// that nested dictionaries and arrays can be moved into place.
DataDictionary Dict(std::vector<DataEntry> entries) {
    DataDictionary d;
    for (DataEntry& e : entries) {
        d.Set(e.key, std::move(e.value));
    }
    return d;
}

// ---- filled messages ----

std::shared_ptr<AbstractGameEvent> Triggered() {
    // Carries one child of a derived class and one plain AbstractGameEvent that has only an id, so
    // a list that mixes the two has to survive the round trip.
    auto kill = std::make_shared<KillUnitsEvent>(std::vector<std::int32_t>{4, 9}, true);
    kill->triggeredEvents = std::vector<std::shared_ptr<AbstractGameEvent>>{
        std::make_shared<SpawnEvent>(21, 3, 2, 1, 0, 1, -1, -1),
        std::make_shared<AbstractGameEvent>(EventId::HeroRevived)};
    return kill;
}

// A calculated use as a receiver reads it: one damage action and a trigger card pair.
std::shared_ptr<UseCardProcessor> Processor() {
    // The factory chooses the object from the action type, and key 0 of the data read into it
    // repeats that type. The members are filled by reading, not by assignment, which gives the
    // object the state a receiver would have.
    const std::shared_ptr<Actions::Action> damage =
        Actions::ActionFactory::Create(Actions::ActionType::Damage);
    Serializer::FromData(Dict({{0, static_cast<std::int32_t>(Actions::ActionType::Damage)},
                               {1, std::vector<std::int32_t>{4, 5600, 3, 4, 3, 1}},
                               {2, true},
                               {3, std::int32_t{0}}}),
                         *damage);
    // The action becomes the only element of the array under key 0, so it has to be filled before
    // this step. The keys here belong to the processor and are counted separately from the
    // action's: key 1 is an integer array in both, but with four entries here and six there.
    auto processor = std::make_shared<UseCardProcessor>();
    Serializer::FromData(Dict({{0, ObjectArray{Serializer::SerializeValue<Actions::Action>(*damage)}},
                               {1, std::vector<std::int32_t>{4, 5600, 3, 4}},
                               {2, true},
                               {3, ObjectArray{}},
                               {4, std::vector<std::int32_t>{4, 61}},
                               {5, std::vector<std::int32_t>{4, 61}}}),
                         *processor);
    return processor;
}

// A card use that carries the kill event from Triggered, which in turn carries its own two
// children. Any message holding a CardUse is thus tested with events nested several levels deep.
// The unit id varies between callers, so that one use can be told from another.
std::shared_ptr<CardUsedEvent> CardUse(std::int32_t unitId) {
    auto used =
        std::make_shared<CardUsedEvent>(unitId, 5600, 3, 4, Processor(), UseCardRequest::ACTION_USE, 1, 2, 1);
    used->triggeredEvents = std::vector<std::shared_ptr<AbstractGameEvent>>{Triggered()};
    return used;
}

// The seed changes only the first cash amount. That is enough to tell Reward(1) from Reward(2) in
// a list, so swapped or repeated elements would show in the compared text.
CashAndCardsReward Reward(std::int32_t seed) {
    CashAndCardsReward r;
    r.cash = std::vector<std::int32_t>{seed, 2, 3, 4, 5};
    r.cards = std::vector<std::int32_t>{5600, 5610};
    r.craftGroups = std::vector<std::int32_t>{1};
    r.completedChallenges = std::vector<std::int32_t>{1001};
    r.level = 3;
    r.xp = 40;
    r.extraMates = std::vector<std::int32_t>{5};
    r.pvpWins = 2;
    r.skullsX2Bonus = 1;
    r.skulls = 30;
    return r;
}

// The argument serves as both id and value, and the upper value lies 50 above it: Line(100) has id
// 100, value 100 and valueMax 150.
RewardItemData Line(std::int32_t value) {
    RewardItemData line;
    line.id = value;
    line.questId = "quest.reward";
    line.rewardId = 12;
    line.type = RewardType::Credits;
    line.value = value;
    line.valueMax = value + 50;
    line.probabilityWeight = 3;
    return line;
}

Rating RatingTable() {
    RatingItem item;
    // Place and counters are beyond the range of Int32, which ends at 2147483647. If one of them
    // were narrowed on the way, the number read back would differ.
    item.place = 3'000'000'000;
    item.accountId = 77;
    item.name = "Rook";
    item.pvpLeague = 2;
    item.values.Add(10, 5'000'000'000);
    Rating rating;
    rating.top = {item};
    rating.globalCounters.Add(10, 9'000'000'000);
    return rating;
}

// ---- one shared round trip ----

// Every marked member of the class chain is on the wire, with a value other than a fresh object's
// (the event id, which the class fixes, excepted).
void ExpectEveryFieldSet(const Serializable& filled, const Serializable& fresh) {
    // ToData may return no dictionary at all. The lookups below treat that as a dictionary in
    // which no key is present.
    const auto set = Serializer::ToData(filled);
    const auto defaults = Serializer::ToData(fresh);
    const ClassInfo& info = filled.GetClassInfo();
    // Walks from the class up through its bases, so inherited members are held to the same rule as
    // the class's own. This is why FillBase has to run before this check.
    for (const ClassInfo* c = &info; c != nullptr; c = c->Base()) {
        for (const FieldInfo& f : c->fields) {
            const DataValue* value = set ? set->Find(f.mark.code) : nullptr;
            // A missing key ends this function at once, because the comparison below needs the
            // value. An ASSERT can only be used in a function that returns void.
            ASSERT_NE(value, nullptr) << info.shortName << "." << f.memberName << " is not set";
            // The constructor gives the fresh object the same event id, so comparing the two would
            // fail for a correct message. The skip comes after the presence check, so the id still
            // has to be on the wire.
            if (f.mark.code == ProtocolKeys::KEY_EVENT_ID) {
                continue;
            }
            const DataValue* byDefault = defaults ? defaults->Find(f.mark.code) : nullptr;
            // A key that the fresh object does not write counts as changed. One that it does write
            // must hold another value: filling a number with 0 where 0 is the default would fail
            // here. Without this rule, a member that the reader ignored could pass the round trip
            // merely by keeping its default.
            EXPECT_TRUE(byDefault == nullptr || !(*value == *byDefault))
                << info.shortName << "." << f.memberName << " keeps its default";
        }
    }
}

// The message type disappears inside the function object, which lets rows for unrelated classes
// stand in one vector.
struct Row {
    std::string name;
    std::function<void()> check;
};

template <typename T>
void FillBase(T& m) {
    // The branches have to be if constexpr, since each names members that the other kinds of
    // message lack. An event that is not an AbstractGameEvent matches no branch and gets nothing,
    // because triggered events belong to game events only.
    if constexpr (std::is_base_of_v<AbstractOperation, T>) {
        m.accountPrefs = std::vector<std::uint8_t>{1, 0, 255};
        if constexpr (std::is_base_of_v<AbstractGameOperation, T>) {
            m.unitTurnIndex = 12;
        }
    } else if constexpr (std::is_base_of_v<AbstractResponse, T>) {
        m.triggeredEvents = std::vector<std::shared_ptr<AbstractGameEvent>>{Triggered(), CardUse(8)};
        // Request id and timestamp both need more than 32 bits, so a narrowed read or write would
        // change them.
        m.requestUID = 9'000'000'001;
        m.serverTimestampUTC = 63'800'000'000'123;
    } else if constexpr (std::is_base_of_v<AbstractGameEvent, T>) {
        m.triggeredEvents = std::vector<std::shared_ptr<AbstractGameEvent>>{Triggered()};
    }
}

// Round trip through the record form (round_trip.h), then through the path the message takes in
// the system: a request through the local server's copy, a response through the client's reading
// by its code byte, an event through its event parameters.
template <typename T>
Row Message(std::function<void(T&)> fill, bool readByCode = true) {
    // fill and readByCode are captured by copy, because the row is run long after this call has
    // returned and its parameters are gone.
    return Row{T::StaticClassInfo().shortName, [fill, readByCode] {
                   (void)readByCode;  // read by responses only
                   T original;
                   fill(original);
                   // Has to follow fill. Some fills assign a whole new object to the message, as
                   // those for UseCardResponse, SpawnEvent and MissionCompletedEvent do, and that
                   // would wipe out inherited members set earlier.
                   FillBase(original);
                   const T fresh;
                   ExpectEveryFieldSet(original, fresh);
                   BrasskeepTest::WireRoundTrip(original);
                   if constexpr (std::is_base_of_v<AbstractOperation, T>) {
                       const OperationRequest wire = original.ToClientRequest();
                       EXPECT_EQ(wire.operationCode, static_cast<std::uint8_t>(original.operationCode));
                       // Even a request without members of its own has parameters here, because
                       // FillBase has set accountPrefs.
                       ASSERT_TRUE(wire.parameters);
                       // The operation code sent beside the parameters already identifies the
                       // request class, so no class id is written among them.
                       EXPECT_FALSE(wire.parameters->Contains(Serializer::KEY_TYPE));
                       const std::unique_ptr<AbstractOperation> copy = original.CopyThroughWire();
                       // The class is compared as well as the text, so a copy that came back as a
                       // base class is noticed.
                       EXPECT_EQ(BrasskeepTest::TypeOf(*copy), typeid(T));
                       EXPECT_EQ(copy->operationCode, original.operationCode);
                       EXPECT_EQ(Text(*copy), Text(original));
                   } else if constexpr (std::is_base_of_v<AbstractResponse, T>) {
                       const auto read = MessageCatalogue::ReadResponse(
                           static_cast<std::uint8_t>(original.code), Serializer::ToData(original));
                       // Holds for both values of readByCode: a response that is read as the plain
                       // base class still keeps the code it arrived with.
                       EXPECT_EQ(read->code, original.code);
                       if (readByCode) {
                           EXPECT_EQ(BrasskeepTest::TypeOf(*read), typeid(T));
                           EXPECT_EQ(Text(*read), Text(original));
                       } else {
                           // For GetRatingByCounterResponse and ClientIsAFKResponse the code leads
                           // to no class of their own, so reading gives an AbstractResponse. Their
                           // members are then covered by the record round trip above and not
                           // compared here.
                           EXPECT_EQ(BrasskeepTest::TypeOf(*read), typeid(AbstractResponse));
                       }
                   } else {
                       const DataDictionary parameters = MessageCatalogue::WriteEvent(original);
                       const DataValue* classId = parameters.Find(Serializer::KEY_TYPE);
                       // AbstractEvent is what a reader assumes when no class id is given, so it
                       // is written without one. All other event classes, AbstractGameEvent
                       // included, must carry theirs, or the reader would build a bare event and
                       // lose their members.
                       if (typeid(T) == typeid(AbstractEvent)) {
                           EXPECT_EQ(classId, nullptr);
                       } else {
                           ASSERT_NE(classId, nullptr);
                           EXPECT_EQ(*classId,
                                     DataValue(static_cast<std::int32_t>(T::StaticClassInfo().sendableId)));
                       }
                       // The reader gets nothing but the dictionary and has to find the class in
                       // it. Comparing the class first shows at once whether it fell back to
                       // AbstractEvent.
                       const std::shared_ptr<AbstractEvent> read = MessageCatalogue::ReadEvent(parameters);
                       EXPECT_EQ(BrasskeepTest::TypeOf(*read), typeid(T));
                       EXPECT_EQ(Text(*read), Text(original));
                   }
               }};
}

// An empty fill states that the class has no marked members beyond those FillBase sets. If one is
// added later, its row fails in ExpectEveryFieldSet until the fill gives it a value that differs
// from the default. A new message class, on the other hand, is tested only once it has a row here.
std::vector<Row> AllMessages() {
    return {
        // account and lobby requests
        Message<AbortMatchMakingRequest>([](auto& m) { m.playWithBot = true; }),
        Message<AuthorizationRequest>([](auto& m) {
            m.login = "player@example";
            m.userName = "Rook";
            // The dictionary is optional and starts out unset, so emplace has to create it before
            // Add can be called. The same pattern recurs in the rows below wherever a dictionary
            // may be absent.
            m.dataHashes.emplace().Add("CardsDB", std::vector<std::uint8_t>{0xde, 0xad});
            m.isRecconecting = true;
            m.continueMatchMaking = true;
            m.lastAuthorizationTime = 63'800'000'000'000;
            m.deviceId = "device-1";
            m.deviceModel = "Phone 9";
            m.provider = Store::GooglePlay;
            m.buildType = "release";
        }),
        Message<ConvertCashRequest>(
            [](auto& m) { m.conversionPack = ConvertCashRequest::CashConversionPack::ReviveRunesPack3; }),
        Message<CraftCardRequest>([](auto& m) {
            m.craftLevel = AccountUtils::CraftLevel::Booster;
            m.useCraftEnhancer = true;
        }),
        Message<DisassembleCardRequest>([](auto& m) {
            m.cardId = 5600;
            m.count = 2;
        }),
        Message<FinishMateRestRequest>([](auto& m) {
            m.mate = AccountData::PlayerUnits::Scout;
            m.userPrice = {10, 0, 1};
        }),
        Message<GetDailyRewardRequest>([](auto&) {}),
        Message<LoginRequest>([](auto& m) {
            m.login = "player@example";
            m.isTutorialStarting = true;
            m.clientVersion = "1.4.2";
            m.deviceId = "device-1";
            m.provider = Store::PC;
        }),
        Message<ModifyDeckRequest>([](auto& m) {
            m.armorType = AccountData::ArmorType::Juggernaut;
            // Two cards with different counts, so that a pairing of card and count lost on the way
            // would be seen.
            m.deckCards.Add(5600, 2);
            m.deckCards.Add(5610, 1);
        }),
        Message<OpenBoosterRequest>([](auto&) {}),
        Message<RedeemPromoCodeRequest>([](auto& m) {
            m.promoType = RedeemPromoCodeRequest::PromoType::Twitter;
            m.promoCode = "BRASS-42";
        }),
        Message<SelectUpgradesRequest>([](auto& m) {
            m.upgradesIds = {31, 44};
        }),
        Message<StartGameRequest>([](auto& m) {
            m.missionId = 6;
            m.isPvp = true;
            m.selectedMates = {AccountData::PlayerUnits::Mate1, AccountData::PlayerUnits::Jugg};
            m.selectedArmor = AccountData::ArmorType::Scout;
        }),
        Message<UnlockAddonRequest>([](auto&) {}),
        Message<UnlockArmorRequest>([](auto& m) { m.armorType = AccountData::ArmorType::Scout; }),
        Message<UnlockUpgradeSlotRequest>([](auto& m) {
            m.targetType = GameData::UpgradeData::TargetType::Mate2;
            m.slotIndex = 1;
            m.upgradeId = 44;
        }),
        Message<UpdateLegendaryPlaceRequest>([](auto&) {}),
        Message<UpgradeCardsRequest>([](auto& m) {
            m.cardId = 5610;
            m.count = 3;
        }),
        Message<UpgradeMateRequest>([](auto& m) {
            m.mate = AccountData::Mate::Jugg;
            m.upgradeId = 61;
        }),
        Message<UpdateDiscountsRequest>([](auto& m) { m.clientStore = Store::Amazon; }),
        Message<ReceiveAchievementRequest>([](auto& m) {
            m.strId = "achievement.first.blood";
            m.newValue = 3;
        }),
        Message<ReceiveSuggestionRequest>([](auto&) {}),
        Message<ShowSuggestionRequest>([](auto& m) { m.strId = "suggestion.starter.pack"; }),
        Message<LogEventRequest>([](auto& m) {
            m.eventName = "level_started";
            m.parameters.emplace().Add("level", "coal_yards");
        }),
        Message<InfoEventsRequest>([](auto&) {}),
        Message<ReceiveADVRequest>([](auto& m) {
            m.isPvp = true;
            m.isUserWin = true;
        }),
        Message<FinishCoolDownRequest>([](auto& m) {
            m.key = "mission.6";
            m.price = 40;
        }),
        Message<StartCoolDownRequest>([](auto& m) { m.key = "mission.6"; }),
        Message<GetCoolDownRequest>([](auto&) {}),
        Message<RewardedVideoRequest>(
            [](auto& m) { m.action = RewardedVideoRequest::Action::NotifyOneVideoWatched; }),
        Message<IncrementRatingCounterRequest>([](auto& m) {
            RatingCounterIncrement increment;
            increment.counterId = 3;
            // Larger than Int32 can hold, like the counters in RatingTable.
            increment.delta = 5'000'000'000;
            m.increments = {increment};
        }),
        Message<GetRatingByCounterRequest>([](auto& m) {
            RatingColumn column;
            column.counterId = 11;
            column.sorting = Sorting::ASC;
            m.columns = {column};
            m.topCount = 20;
            m.neighbourRadius = 3;
        }),
        Message<ClientIsAFKRequest>([](auto&) {}),
        Message<MarkSuggestionAsCompletedRequest>([](auto& m) { m.strId = "suggestion.starter.pack"; }),
        Message<SaveCardRequest>([](auto& m) { m.cardId = 5620; }),
        Message<UpdateSkullsModeStateRequest>([](auto& m) {
            m.activateSkullsDouble = true;
            m.rewardBox = 2;
            m.startMission = true;
        }),
        Message<GetRewardByIdRequest>([](auto& m) { m.rewardId = 2000; }),
        Message<GetPendingRewardsRequest>([](auto& m) { m.claimRewards = true; }),
        Message<PurchaseRatingCounterRequest>(
            [](auto& m) { m.rating = AccountData::PlayerRating::SkullsX2Bonus; }),
        // battle requests
        Message<AbortGameRequest>([](auto&) {}),
        Message<ChangeUnitDirectionRequest>([](auto& m) {
            m.direction = UnitDirection::Right;
            m.unitId = 4;
        }),
        Message<ClientReadyRequest>([](auto&) {}),
        Message<PlayerReadyForTurn>([](auto& m) { m.clientTime = 63'800'000'000'555; }),
        Message<DropCardsRequest>([](auto&) {}),
        Message<EndTurnRequest>([](auto& m) {
            m.changeTeam = true;
            m.unitId = 4;
        }),
        Message<ReconnectGameRequest>([](auto&) {}),
        Message<ReserveQteTimeRequest>([](auto&) {}),
        Message<RestartGameRequest>([](auto&) {}),
        Message<ReviveMainHeroRequest>([](auto&) {}),
        Message<UseCardRequest>([](auto& m) {
            m.action = UseCardRequest::ACTION_RELOAD;
            m.cardIndex = 2;
            m.actionPoints = 2;
            m.equipSlot = 1;
            m.targetCellI = 7;
            m.targetCellJ = 8;
            m.moveDirection = 3;
            m.cardId = 5600;
            m.unitId = 4;
        }),
        Message<SyncGameRequest>([](auto& m) {
            // Two units built from different arguments, so the list must keep both its length and
            // its elements.
            m.units = std::vector<SyncGameResponse::UnitInfo>{FilledUnitInfo(4), FilledUnitInfo(5)};
        }),
        // responses
        Message<PlayerReadyForTurnResponse>([](auto& m) {
            m.currentTimerValueMs = 30'000;
            m.clientTime = 63'800'000'000'555;
        }),
        Message<DropCardsResponse>([](auto& m) {
            m.cardsDrawed = {5600, 5610};
        }),
        Message<ReconnectGameResponse>([](auto& m) {
            m.savedGame = {5, 0, 1, 2};
            m.isPvp = true;
            m.turnIndex = 9;
            m.timeRemaining = 12;
        }),
        Message<UseCardResponse>(
            [](auto& m) { m = UseCardResponse(Processor(), UseCardRequest::ACTION_USE); }),
        Message<AbortMatchMakingResponse>([](auto& m) { m.isAborted = true; }),
        Message<AuthorizationResponse>([](auto& m) {
            m.account = std::make_unique<AccountData>(BrasskeepTest::MakeTestAccount());
            m.error = AuthorizationResponse::AuthorizationError::ClientOutdated;
            m.dataBytes.emplace().Add("CardsDB", std::vector<std::uint8_t>{0x50, 0x4b});
            m.isDailyRewardAvailable = true;
            // ExpectEveryFieldSet looks only at the members of the response itself, so this nested
            // event may stay partly filled. GameReadyEvent has its own row further down, where all
            // its members are set.
            auto ready = std::make_shared<GameReadyEvent>();
            ready->missionId = 6;
            ready->teamsHumanity.Add(0, true);
            m.gameReadyEvent = ready;
            m.enableAnalytics = true;
        }),
        Message<CraftCardResponse>([](auto& m) {
            m.cardId = 5600;
            m.success = true;
        }),
        Message<GetDailyRewardResponse>([](auto& m) {
            m.nextRewardDay = 3;
            // The reward is a nested object with lists of its own, so this row also covers arrays
            // inside an object inside a message.
            m.reward = Reward(100);
            m.lastRewardDay = 2;
            m.nextRewardSeason = 1;
        }),
        Message<Operations::LoginResponse>([](auto& m) {
            m.error = Operations::LoginResponse::LoginError::Maintenance;
            m.gameServerAdress = "game.example:5055";
        }),
        Message<OpenBoosterResponse>([](auto& m) {
            m.cardIds = {5600, 5610, 5620};
        }),
        Message<RedeemPromoCodeResponse>([](auto& m) {
            m.isValid = true;
            m.reward = Reward(500);
            m.redeemError = RedeemPromoCodeResponse::RedeemError::CodeAlreadyUsed;
        }),
        Message<UnlockAddonResponse>([](auto& m) { m.reward = Reward(500); }),
        Message<UpdateLegendaryPlaceResponse>([](auto& m) { m.legendaryPlace = 1999; }),
        Message<UpdateDiscountsResponse>([](auto& m) {
            UpdateDiscountsResponse::DiscountsData data;
            data.currentDiscounts.emplace().Add(0, 50);
            data.currentDiscountsEndDay = 737'000;
            data.titleTextId = "discount.title";
            data.contentTextId = "discount.text";
            data.imageUrl = "https://example/discount.png";
            m.discountsData = data;
        }),
        Message<ReceiveSuggestionResponse>([](auto& m) {
            GameData::SuggestionState offer;
            offer.id = 8;
            offer.strId = "suggestion.starter.pack";
            offer.rewardId = 2000;
            offer.expirationTimeSec = 60;
            offer.impressDelaySec = 1000;
            offer.discount = 10;
            offer.canShowImmediately = true;
            offer.image = "pack.png";
            offer.message = "A pack";
            m.suggestions = {offer};
        }),
        Message<InfoEventsResponse>([](auto& m) {
            InfoEventsResponse::InfoEvent info;
            info.id = 4;
            info.titleTextId = "info.title";
            info.contentTextId = "info.text";
            info.imageUrl = "https://example/info.png";
            info.linkUrl = "https://example/";
            info.linkTextId = "info.link";
            m.infoEvents = {info};
        }),
        Message<SyncGameResponse>([](auto& m) {
            m.units = {FilledUnitInfo(4), FilledUnitInfo(9)};
            m.error = "unit 9 differs";
        }),
        Message<ReceiveADVResponse>([](auto& m) {
            m.show = true;
            m.minADVPeriodSeconds = 300;
        }),
        Message<GetCoolDownResponse>([](auto& m) {
            // The entries go in through Add, two of them with different numbers, so that mixed-up
            // entries would change the text.
            m.Add("mission.6", 120, 40);
            m.Add("mission.4", 5, 10);
        }),
        Message<RewardedVideoResponse>([](auto& m) {
            m.videosAvailableToWatch = 2;
            m.coolDownSeconds = 600;
            m.cash = std::vector<std::int32_t>{0, 0, 1, 0, 0};
        }),
        Message<GetRatingByCounterResponse>([](auto& m) { m.rating = RatingTable(); }, false),
        Message<ClientIsAFKResponse>([](auto&) {}, false),
        Message<SaveCardResponse>([](auto& m) { m.cardId = 5620; }),
        Message<UpdateSkullsModeStateResponse>([](auto& m) {
            // The numbers run upwards without repeating, so a value that landed in a neighbouring
            // member would be noticed.
            m.skullsCount = 1;
            m.boxesState = 2;
            m.currentDifficulty = 3;
            m.currentLaunch = 4;
            m.pvpWins = 5;
            m.lastDayOfSeason = 6;
            m.bonusX2Count = 7;
            m.bonusMultiplier = 8;
            m.startMission = true;
            m.reward = Reward(9);
        }),
        Message<GetRewardByIdResponse>([](auto& m) { m.reward = Reward(10); }),
        Message<GetPendingRewardsResponse>([](auto& m) {
            m.hasPendingRewards = true;
            m.rewards = std::vector<CashAndCardsReward>{Reward(1), Reward(2)};
        }),
        Message<PurchaseRatingCounterResponse>([](auto& m) { m.ratingDelta = -3; }),
        // events
        Message<AbstractEvent>([](auto& m) { m.id = EventId::UserLoggedIn; }),
        Message<AbstractGameEvent>([](auto& m) { m.id = EventId::TurnTimerStarted; }),
        Message<SpawnedUnitEvent>([](auto& m) {
            m.unitId = 31;
            m.unitLevel = 2;
            m.deckId = 301;
            m.unitDataId = 12;
            m.cellI = 4;
            m.cellJ = 5;
            m.team = 1;
            m.direction = 3;
        }),
        Message<SpawnEvent>([](auto& m) { m = SpawnEvent(30, 302, 3, 2, 1, 4, 6, 7); }),
        Message<UnitTurnEvent>([](auto& m) {
            m.unitId = 4;
            m.team = 1;
            m.nextPhase = true;
        }),
        Message<UnitChangedDirectionEvent>([](auto& m) { m.direction = UnitDirection::Down; }),
        Message<CardUsedEvent>([](auto& m) {
            m.unitId = 4;
            m.cardId = 5600;
            m.targetI = 3;
            m.targetJ = 4;
            m.equipSlotIndex = 2;
            m.useCardProcessor = Processor();
            m.action = UseCardRequest::ACTION_USE;
            m.cardIndex = 1;
            m.actionPoints = 2;
        }),
        Message<CardsDroppedEvent>([](auto& m) {
            m.cardsDroppedIndexes = {0, 2};
            m.cardsDrawed = {5600};
        }),
        Message<UnitPassedTurnEvent>([](auto&) {}),
        Message<UnitDiedEvent>([](auto& m) { m.cardUsedEvent = CardUse(6); }),
        Message<RemoveStatusEvent>([](auto& m) {
            // Unit id and status id differ, so an exchange of the two would be noticed.
            m.unitId = 4;
            m.statusId = 2;
        }),
        Message<OverwatchUsedEvent>([](auto& m) {
            // Brings the whole tree from CardUse along: the processor with its damage action, and
            // the kill event with its children.
            m.cardUsedEvent = CardUse(7);
            m.equipSlotIndex = 1;
            m.currentAmmoCapacity = 3;
        }),
        Message<GameEndedEvent>([](auto& m) { m.winnerTeamId = 1; }),
        Message<KillUnitsEvent>([](auto& m) {
            m.unitIds = {3, 8};
            m.forGameEvent = true;
        }),
        Message<TurnTimeEndedEvent>([](auto&) {}),
        Message<GameReadyEvent>([](auto& m) {
            m.missionId = 1069;
            m.team = 1;
            // One team of each kind, so both boolean values pass through the dictionary.
            m.teamsHumanity.Add(0, true);
            m.teamsHumanity.Add(1, false);
            GameReadyEvent::OpponentData opponent;
            opponent.name = "Rook";
            opponent.pvpRating = 1240;
            opponent.selectedArmor = AccountData::ArmorType::Juggernaut;
            opponent.upgrades = {31};
            // The repeated 5600 is deliberate input: the deck is a list in which a card may occur
            // more than once, and both copies have to arrive.
            opponent.deck = {5600, 5600, 5610};
            opponent.legendaryPlace = 17;
            opponent.registrationDate = "2024-03-01";
            m.opponentData = opponent;
            m.randomNumber = 512;
            // Key 1001 leads to two reward lines and key 7 in the next dictionary to a single one,
            // so the lists under the keys must keep their own lengths.
            m.precalculatedChallengeRewards.emplace().Add(1001,
                                                          std::vector<RewardItemData>{Line(100), Line(5)});
            m.calculatedCardActionRewards.emplace().Add(7, std::vector<RewardItemData>{Line(20)});
        }),
        Message<MessageFromServerEvent>([](auto& m) {
            m.messageType = MessageFromServerEvent::MessageType::SystemMessage;
            m.data = 15;
            m.systemMessage = "Maintenance at noon";
        }),
        Message<MissionCompletedEvent>([](auto& m) {
            MissionCompletedEvent::Reward reward;
            reward.xp = 120;
            reward.cash = std::vector<std::int32_t>{100, 5, 0, 0, 1};
            reward.cards = std::vector<std::int32_t>{5600};
            reward.completedChallenges = std::vector<std::int32_t>{1001};
            reward.unlockedMissions = std::vector<std::int32_t>{3};
            reward.ratingChange = 12;
            // Assigning a constructed event replaces everything m held before, including its id,
            // which the constructor sets again.
            m = MissionCompletedEvent(reward, 4, 9, 1);
        }),
        Message<AchievementEvent>([](auto& m) {
            GameData::AchievementState state;
            state.strId = "achievement.first.blood";
            state.maxProgress = 10;
            state.oldProgress = 2;
            state.newProgress = 3;
            m.achievements = {state};
        }),
    };
}

TEST(MessageCatalogue, EveryMessageRoundTripsWithEveryFieldSet) {
    const BrasskeepTest::ScopedSession session(nullptr);
    // AllMessages only builds the rows. The fills and checks run inside this loop, within the
    // lifetime of the session object above.
    for (const Row& row : AllMessages()) {
        // Adds the class name to failures raised inside check, which otherwise would not tell
        // which of the many rows they belong to.
        SCOPED_TRACE(row.name);
        row.check();
    }
}

TEST(MessageCatalogue, ResponseClassFollowsTheOperationCode) {
    struct Case {
        // Kept as int so that a failure prints a number; a std::uint8_t would be streamed as a
        // character. It is narrowed only for the call.
        int code;
        const char* responseClass;
    };
    // Every code of the protocol, a code outside it and the largest code byte.
    const Case cases[] = {
        {0, "AbstractResponse"},
        {1, "AbstractResponse"},
        {2, "AbstractResponse"},
        {3, "PlayerReadyForTurnResponse"},
        {4, "DropCardsResponse"},
        {5, "AbstractResponse"},
        {6, "ReconnectGameResponse"},
        {7, "AbstractResponse"},
        {8, "AbstractResponse"},
        {9, "AbstractResponse"},
        {10, "UseCardResponse"},
        {11, "AbstractResponse"},
        {12, "AbortMatchMakingResponse"},
        {13, "AuthorizationResponse"},
        {14, "AbstractResponse"},
        {15, "CraftCardResponse"},
        {16, "AbstractResponse"},
        {17, "AbstractResponse"},
        {18, "GetDailyRewardResponse"},
        {19, "LoginResponse"},
        {20, "AbstractResponse"},
        {21, "OpenBoosterResponse"},
        {22, "AbstractResponse"},
        {23, "RedeemPromoCodeResponse"},
        {24, "AbstractResponse"},
        {25, "AbstractResponse"},
        {26, "UnlockAddonResponse"},
        {27, "AbstractResponse"},
        {28, "AbstractResponse"},
        {29, "UpdateLegendaryPlaceResponse"},
        {30, "AbstractResponse"},
        {31, "AbstractResponse"},
        {32, "UpdateDiscountsResponse"},
        {33, "AbstractResponse"},
        {34, "ReceiveSuggestionResponse"},
        {35, "AbstractResponse"},
        {36, "AbstractResponse"},
        {37, "InfoEventsResponse"},
        {38, "SyncGameResponse"},
        {39, "ReceiveADVResponse"},
        {40, "AbstractResponse"},
        {41, "AbstractResponse"},
        {42, "GetCoolDownResponse"},
        {43, "RewardedVideoResponse"},
        {44, "AbstractResponse"},
        {45, "AbstractResponse"},
        {46, "AbstractResponse"},
        {47, "AbstractResponse"},
        {48, "SaveCardResponse"},
        {49, "UpdateSkullsModeStateResponse"},
        {50, "GetRewardByIdResponse"},
        {51, "GetPendingRewardsResponse"},
        {52, "PurchaseRatingCounterResponse"},
        {60, "AbstractResponse"},
        {255, "AbstractResponse"},
    };
    for (const Case& c : cases) {
        // Nothing but the code is given that could tell the class, so the result shows the table
        // alone. Codes without a response class, and codes outside the protocol such as 60, give
        // an AbstractResponse and do not fail.
        const auto response = MessageCatalogue::ReadResponse(static_cast<std::uint8_t>(c.code), nullptr);
        EXPECT_EQ(std::string(response->GetClassInfo().shortName), c.responseClass) << "code " << c.code;
        // The code is kept even when no class belongs to it, so a caller can still see which
        // operation was answered.
        EXPECT_EQ(static_cast<int>(response->code), c.code);
    }
}

TEST(MessageCatalogue, ResponseReadsItsParametersOnlyWhenThereAreAny) {
    // Holds the time still, so the timestamp that a response gets on construction can be compared
    // exactly.
    BrasskeepTest::ScopedClock clock(63'800'000'000'000);
    // Absent parameters and an empty dictionary have to behave alike: in both cases the response
    // stays as it was constructed.
    for (const auto& empty :
         {std::optional<DataDictionary>{}, std::optional<DataDictionary>{DataDictionary{}}}) {
        // A required key would fail if the empty dictionary were read.
        const auto response = MessageCatalogue::ReadResponse(15, empty);
        EXPECT_EQ(response->requestUID, 0);
        // Nothing was read, so this is still the construction time taken from the fixed clock.
        EXPECT_EQ(response->serverTimestampUTC, 63'800'000'000'000);
    }
    const auto withoutTimestamp =
        MessageCatalogue::ReadResponse(60, Dict({{ProtocolKeys::KEY_REQUEST_UID, std::int64_t{5}}}));
    EXPECT_EQ(withoutTimestamp->requestUID, 5);
    // Here a dictionary was read, and the timestamp missing from it becomes 0 although the clock
    // still stands at its fixed time. Zero therefore marks a response that came without a
    // timestamp, as opposed to one that came without parameters.
    EXPECT_EQ(withoutTimestamp->serverTimestampUTC, 0);
}

TEST(MessageCatalogue, MessageLackingARequiredKeyFailsNamingFieldAndKey) {
    const BrasskeepTest::ScopedSession session(nullptr);
    // Each case leaves out exactly what its error names, and the text gives both the member and
    // its key. The message is matched to the letter.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] {
             // Code 15 is read as CraftCardResponse. Its key 0 is supplied, so key 1 is the first
             // one found missing.
             MessageCatalogue::ReadResponse(15, Dict({{0, std::int32_t{5600}}}));
         },
         "Recieved data does not contain required field: success(Code=1)"},
        {[] {
             ModifyDeckRequest request;
             Serializer::FromData(Dict({{0, std::int32_t{1}}, {250, std::int64_t{4}}}), request);
         },
         "Recieved data does not contain required field: deckCards(Code=1)"},
        {[] {
             // Class id 37 is UnitTurnEvent, whose own three keys are all present. Only the
             // inherited event id is missing.
             MessageCatalogue::ReadEvent(Dict({{0, std::int32_t{4}},
                                               {1, std::int32_t{-1}},
                                               {2, true},
                                               {Serializer::KEY_TYPE, std::int32_t{37}}}));
         },
         "Recieved data does not contain required field: id(Code=254)"},
        {[] {
             // Without a class id the event would be a bare one, but even that needs its id.
             MessageCatalogue::ReadEvent(Dict({{251, ObjectArray{}}}));
         },
         "Recieved data does not contain required field: id(Code=254)"},
        {[] {
             // The reverse of the case before the last: the event id is there, while the members
             // of UnitTurnEvent are not.
             MessageCatalogue::ReadEvent(
                 Dict({{254, std::int32_t{7}}, {Serializer::KEY_TYPE, std::int32_t{37}}}));
         },
         "Recieved data does not contain required field: unitId(Code=0)"},
    };
    for (const auto& [read, error] : cases) {
        EXPECT_EQ(ErrorOf(read), error);
    }
}

TEST(MessageCatalogue, EventWithoutClassIdIsABareEventOfItsId) {
    // Key 251 holds triggered events, a member that a bare event does not have. The key must not
    // disturb the read, and the id 18 inside it must not be mistaken for the event's own 17.
    const auto e = MessageCatalogue::ReadEvent(
        Dict({{254, std::int32_t{17}}, {251, ObjectArray{Dict({{254, std::int32_t{18}}})}}}));
    EXPECT_EQ(BrasskeepTest::TypeOf(*e), typeid(AbstractEvent));
    EXPECT_EQ(e->id, EventId::HeroRevived);

    // With class id 40 the same kind of bare data becomes an AbstractGameEvent. The class follows
    // from the class id and not from the event id.
    const auto game = MessageCatalogue::ReadEvent(
        Dict({{254, std::int32_t{20}}, {Serializer::KEY_TYPE, std::int32_t{40}}}));
    EXPECT_EQ(BrasskeepTest::TypeOf(*game), typeid(AbstractGameEvent));
    EXPECT_EQ(game->id, EventId::TurnTimerStarted);
}

TEST(MessageCatalogue, EventIdsAndClassIdsFollowTheTable) {
    struct Case {
        EventId id;
        const char* className;
        std::int32_t classId;
        bool game;
    };
    // The event id listed is the one an object has right after creation. The two base classes
    // stand for no particular event and both start as Deauthorized, until a reader or constructor
    // sets another id.
    const Case cases[] = {
        {EventId::GameReady, "GameReadyEvent", 25, false},
        {EventId::MessageFromServer, "MessageFromServerEvent", 27, false},
        {EventId::SpawnedUnit, "SpawnedUnitEvent", 31, true},
        {EventId::Spawn, "SpawnEvent", 32, true},
        {EventId::UnitTurn, "UnitTurnEvent", 37, true},
        {EventId::UnitChangedDirection, "UnitChangedDirectionEvent", 34, true},
        {EventId::CardUsed, "CardUsedEvent", 23, true},
        {EventId::CardsDropped, "CardsDroppedEvent", 22, true},
        {EventId::UnitPassedTurn, "UnitPassedTurnEvent", 36, true},
        {EventId::MissionCompleted, "MissionCompletedEvent", 28, false},
        {EventId::UnitDied, "UnitDiedEvent", 35, true},
        {EventId::RemoveStatus, "RemoveStatusEvent", 30, true},
        {EventId::OverwatchUsed, "OverwatchUsedEvent", 29, true},
        {EventId::GameEnded, "GameEndedEvent", 24, true},
        {EventId::KillUnits, "KillUnitsEvent", 26, true},
        {EventId::TurnTimeEnded, "TurnTimeEndedEvent", 33, true},
        {EventId::AchievementEvent, "AchievementEvent", 38, false},
        {EventId::Deauthorized, "AbstractEvent", 39, false},
        {EventId::Deauthorized, "AbstractGameEvent", 40, true},
    };
    for (const Case& c : cases) {
        const ClassInfo& info = Serializer::GetClassTypeById(c.classId);
        EXPECT_EQ(std::string(info.shortName), c.className);
        // Being a game event decides whether a class may stand in a list of triggered events; a
        // GameReadyEvent is turned away there in a later test.
        EXPECT_EQ(info.IsSubclassOf(AbstractGameEvent::StaticClassInfo()), c.game) << c.className;
        const std::unique_ptr<Serializable> created = info.create();
        // Creation goes through the class info, the way a reader that knows only the number would
        // do it. The static_cast relies on the table holding nothing but event classes.
        EXPECT_EQ(static_cast<const AbstractEvent&>(*created).id, c.id) << c.className;
    }
}

TEST(MessageCatalogue, BadEventParametersFailWithAClearError) {
    struct Case {
        const char* name;
        DataDictionary parameters;
        std::string error;
    };
    // Keys 254 and 255 carry the event id and the class id, and both must be exactly Int32. The
    // string "23" is refused although 23 is a known class, and an Int64 holding 9 is refused
    // although 9 would fit. These faults stop the read, because without the two ids there is no
    // telling what to build.
    const Case cases[] = {
        {"class id beyond the table", Dict({{254, std::int32_t{9}}, {255, std::int32_t{99}}}),
         "Serializer: Not found class for id 99"},
        {"negative class id", Dict({{254, std::int32_t{9}}, {255, std::int32_t{-1}}}),
         "Serializer: Not found class for id -1"},
        {"class id of another kind", Dict({{254, std::int32_t{9}}, {255, std::string("23")}}),
         "Serializer: Unexpected value type String, expected Int32"},
        {"event id of another kind", Dict({{254, std::string("9")}}),
         "Event id (key 254) is not an Int32: String"},
        {"event id too wide", Dict({{254, std::int64_t{9}}, {255, std::int32_t{36}}}),
         "Event id (key 254) is not an Int32: Int64"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { MessageCatalogue::ReadEvent(c.parameters); }), c.error) << c.name;
    }
}

TEST(MessageCatalogue, NestedValueOfTheWrongKindIsLoggedAndTheEventStillReads) {
    // Collects what the serializer logs during the reads, since the faults below do not show up as
    // exceptions.
    BrasskeepTest::CaptureLog log;
    struct Case {
        const char* name;
        DataDictionary parameters;
        std::string logged;
    };
    // Complete in itself: with its own key, event id and class id it would read without error at
    // the top level. Only the place where it is put makes it wrong.
    const DataDictionary gameEnded =
        Dict({{0, std::int32_t{1}}, {254, std::int32_t{16}}, {255, std::int32_t{24}}});
    // Also complete, but of a class that does not descend from AbstractGameEvent.
    const DataDictionary gameReady =
        Dict({{0, std::int32_t{6}}, {1, std::int32_t{0}}, {254, std::int32_t{1}}, {255, std::int32_t{25}}});
    // The nested value has a known class that does not fit the member in the first two cases, and
    // is no object array at all in the third. The logged text names the class received by its
    // short name and the expected one by its full name.
    const Case cases[] = {
        {"a game-ended event where a card use belongs",
         Dict({{0, gameEnded}, {254, std::int32_t{13}}, {255, std::int32_t{35}}}),
         "Serializer: Received class GameEndedEvent (id 24) where BrasskeepServer.Events.CardUsedEvent is "
         "expected"},
        {"a lobby event among the triggered events",
         Dict({{0, std::int32_t{4}},
               {1, std::int32_t{-1}},
               {2, false},
               {251, ObjectArray{gameReady}},
               {254, std::int32_t{7}},
               {255, std::int32_t{37}}}),
         "Serializer: Received class GameReadyEvent (id 25) where BrasskeepServer.Events.AbstractGameEvent "
         "is "
         "expected"},
        {"a number where the triggered events belong",
         Dict({{0, std::int32_t{1}},
               {251, std::int32_t{3}},
               {254, std::int32_t{16}},
               {255, std::int32_t{24}}}),
         "Serializer: Unexpected value type Int32, expected Object[]"},
    };
    for (const Case& c : cases) {
        // Empties the log before each case, so that the count of one below refers to this case
        // alone.
        log.Clear();
        const auto e = MessageCatalogue::ReadEvent(c.parameters);
        // Checked with ASSERT because the message on the next line reads the first entry.
        ASSERT_EQ(log.Errors().size(), 1u) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << log.Errors()[0];
        const auto* game = dynamic_cast<const AbstractGameEvent*>(e.get());
        ASSERT_NE(game, nullptr);
        // The member stays unset. In the second case the single misplaced event thus costs the
        // whole list, which is not even left as an empty one.
        EXPECT_FALSE(game->triggeredEvents.has_value()) << c.name;
    }
}

TEST(MessageCatalogue, PairArrayOfHostileLengthReadsWholePairsOnly) {
    BrasskeepTest::CaptureLog log;
    // The serialized form of one reward line, wrapped in an array because each key of the
    // dictionary leads to a list. The dereference relies on ToData having returned a dictionary,
    // which it does for an object with its members set.
    const ObjectArray lines{*Serializer::ToData(Line(5))};
    struct Case {
        const char* name;
        ObjectArray pairs;
        std::size_t entries;
        std::size_t errors;
    };
    // The pairs lie flat, key and value in turn. In the first case the third element is the key 7
    // without a value: it is dropped silently and the pair before it remains. In the second, the
    // repeated key 1001 is an error that is logged once and leaves no entries, not even the first
    // pair.
    const Case cases[] = {
        {"odd length", ObjectArray{std::int32_t{1001}, lines, std::int32_t{7}}, 1, 0},
        {"a key twice", ObjectArray{std::int32_t{1001}, lines, std::int32_t{1001}, lines}, 0, 1},
    };
    for (const Case& c : cases) {
        log.Clear();
        // The other keys hold values of the right kind for a GameReadyEvent, so whatever is logged
        // comes from the pair array under key 5.
        const auto e =
            MessageCatalogue::ReadEvent(Dict({{0, std::int32_t{6}},
                                              {1, std::int32_t{0}},
                                              {2, SimpleDictionary{DataKind::Int32, DataKind::Bool, {}}},
                                              {5, c.pairs},
                                              {254, std::int32_t{1}},
                                              {255, std::int32_t{25}}}));
        const auto& ready = dynamic_cast<const GameReadyEvent&>(*e);
        // An unset dictionary counts as zero entries, so the check does not tell unset from empty.
        EXPECT_EQ(ready.precalculatedChallengeRewards ? ready.precalculatedChallengeRewards->size() : 0u,
                  c.entries)
            << c.name;
        EXPECT_EQ(log.Errors().size(), c.errors) << c.name;
    }
    // The log is cleared only at the start of a pass, so after the loop it still holds the errors
    // of the last case. The case with the repeated key therefore has to stay last.
    EXPECT_TRUE(log.Contains("An item with the same key has already been added. Key: 1001"));
}

TEST(MessageCatalogue, ResponseValueOfTheWrongKindIsLoggedAndKeepsTheDefault) {
    BrasskeepTest::CaptureLog log;
    // Code 10 is read as UseCardResponse, and the string under key 1 stands where a number
    // belongs. The request id beside it is correct and must still arrive.
    const auto response = MessageCatalogue::ReadResponse(
        10, Dict({{1, std::string("4")}, {ProtocolKeys::KEY_REQUEST_UID, std::int64_t{3}}}));
    // The string "4" is not converted, so the member keeps its default 0. The dynamic_cast to a
    // reference would throw if the code had led to another class.
    EXPECT_EQ(dynamic_cast<const UseCardResponse&>(*response).actions, 0);
    EXPECT_EQ(response->requestUID, 3);
    ASSERT_EQ(log.Errors().size(), 1u);
    // The log names both class and field, which is the only trace of the lost value, as the
    // response itself looks as if the field had never been set.
    EXPECT_TRUE(log.Contains("class=UseCardResponse, field=actions"));
}

}  // namespace
}  // namespace BrasskeepServer
