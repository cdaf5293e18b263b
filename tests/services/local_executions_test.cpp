/*
 * Runs requests through the offline path of the request facade and compares what comes out with
 * tables of expected results. A request goes into the local queue through ServerRequest::Execute,
 * simulated frames carry it out, and its answer reaches a listener while a failure ends up in the
 * captured log. The tests share ServerRequest's static account and the account file, so each test
 * that sends requests installs a fresh packaged account first. Two rules are checked throughout:
 * answering a request does not itself grant or charge anything, and account changes made by the
 * listener are saved once per request or undone if it throws.
 */
#include "services/link/local_executions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/account_game_utils.h"
#include "account/account_storage.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "services/link/server_request.h"
#include "tests/account/rating_counter_access.h"
#include "tests/services/facade_fixture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ScopedRandom;
using Rarity = GameData::CardData::Rarity;

// Builds a request of class R and lets the caller set its fields before it is handed over as the
// base type. The default filler is an empty std::function, and calling one of those throws, hence
// the test before the call. R cannot be deduced through the std::function parameter from a lambda,
// so callers name it.
template <class R>
std::unique_ptr<AbstractOperation> Make(const std::function<void(R&)>& fill = {}) {
    auto request = std::make_unique<R>();
    if (fill) {
        fill(*request);
    }
    return request;
}

// Views an answer as the concrete class a row expects. A mismatch throws with the name of the
// class that did arrive, so a check never reads through a null pointer and the test report says
// what came instead. The reference points into the listener's copy and is good only until the
// responses are cleared for the next row.
template <class R>
const R& As(const AbstractResponse& response) {
    const auto* typed = dynamic_cast<const R*>(&response);
    if (typed == nullptr) {
        throw std::runtime_error(std::string("the response is a ") + response.GetClassInfo().shortName);
    }
    return *typed;
}

// Gives the text that a request without a local execution is expected to log: "SaveCardRequest"
// becomes "BrasskeepServer.Operations.SaveCardRequest is not implemented!". The main loop puts the
// class and code prefix in front of it.
std::string NotImplemented(std::string_view request) {
    return std::string("BrasskeepServer.Operations.") + std::string(request) + " is not implemented!";
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, and the packaged
// tables are loaded once for that suite.
class LocalExecutionsTest : public BrasskeepTest::FacadeTest {};

// Every request class, built, queued, copied through the wire form and executed offline without a
// battle: its response (or the logged failure), and the account afterwards, in memory and in its
// file, which no row may change. The account requests carry what their rule would refuse or apply
// (cards not owned, a price the account cannot pay): offline the client applies the rule on the
// device, so the local server answering it must not apply it a second time.
TEST_F(LocalExecutionsTest, EveryRequestClassOffline) {
    // The first common base card of the account's first craft group that has one.
    std::int32_t firstCommon = 0;
    // The cache entry is searched by craft group, in the order of the account's own groups. The
    // craft row scripts zeros for its first draws and expects this very card, so the search here
    // has to follow the same order as the crafting code.
    const auto& commons = AccountUtils::GetCardsByRarityCache()->at(0);
    const std::unique_ptr<AccountData> packaged = PackagedAccount();
    for (const std::int32_t group : packaged->craftGroups) {
        if (auto found = commons.find(group); found != commons.end() && !found->second.empty()) {
            firstCommon = found->second.front();
            break;
        }
    }
    // Zero marks that no group had a common card. Several rows below put this id into their
    // requests, so the test stops here instead of running them with an id that means nothing.
    ASSERT_NE(firstCommon, 0);
    // Read from the mission table so that the expected "To many mates" text follows the data. The
    // row that uses it selects three mates, so it holds only while mission 1 allows fewer than
    // three.
    const int mateLimit = GameUtils::GetMissionMatesCount(GameData::MissionsDB::Get(1));
    using Check = std::function<void(const AbstractResponse&)>;
    // One request and its expected outcome. The name serves only the failure trace, which lets a
    // class appear in several rows with different fields. An empty response means that nothing may
    // arrive, and the failure text is looked at only in that case.
    struct Row {
        std::string name;
        // A factory and not a ready request, so that each request is created inside its own row,
        // after the account has been replaced and the listener and log cleared.
        std::function<std::unique_ptr<AbstractOperation>()> make;
        std::string response;  // the class answered, or empty when the request fails
        std::string failure;   // the text logged after "<class> (code n) failed: "
        // Random results scripted for the frames in which the request runs, in the order in which
        // they are to be drawn.
        std::vector<int> draws;
        // Optional look at the fields of the answer, run after its class, code and id have been
        // compared. It is not called for rows that expect a failure.
        Check check;
    };
    using P = AccountData::PlayerUnits;
    const std::vector<Row> rows = {
        // In-battle requests, no battle.
        {"AbortGameRequest", [] { return Make<AbortGameRequest>(); }, "AbstractResponse", "", {}, {}},
        {"ChangeUnitDirectionRequest",
         [] { return Make<ChangeUnitDirectionRequest>(); },
         "",
         "ChangeUnitDirectionRequest: executed without a battle",
         {},
         {}},
        {"ClientReadyRequest", [] { return Make<ClientReadyRequest>(); }, "AbstractResponse", "", {}, {}},
        {"PlayerReadyForTurn",
         [] { return std::make_unique<PlayerReadyForTurn>(123); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"DropCardsRequest", [] { return Make<DropCardsRequest>(); }, "AbstractResponse", "", {}, {}},
        {"EndTurnRequest",
         [] { return Make<EndTurnRequest>(); },
         "",
         "EndTurnRequest: executed without a battle",
         {},
         {}},
        {"ReconnectGameRequest", [] { return Make<ReconnectGameRequest>(); }, "AbstractResponse", "", {}, {}},
        {"ReserveQteTimeRequest",
         [] { return Make<ReserveQteTimeRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"RestartGameRequest", [] { return Make<RestartGameRequest>(); }, "AbstractResponse", "", {}, {}},
        {"ReviveMainHeroRequest",
         [] { return Make<ReviveMainHeroRequest>(); },
         "",
         "Not in local game!",
         {},
         {}},
        {"UseCardRequest",
         [] { return Make<UseCardRequest>(); },
         "",
         "UseCardRequest: executed without a battle",
         {},
         {}},
        {"SyncGameRequest", [] { return Make<SyncGameRequest>(); }, "AbstractResponse", "", {}, {}},
        // The account and the lobby.
        {"AbortMatchMakingRequest",
         [] { return Make<AbortMatchMakingRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"AuthorizationRequest", [] { return Make<AuthorizationRequest>(); }, "AbstractResponse", "", {}, {}},
        {"ConvertCashRequest", [] { return Make<ConvertCashRequest>(); }, "AbstractResponse", "", {}, {}},
        {"CraftCardRequest",
         [] {
             return Make<CraftCardRequest>(
                 [](CraftCardRequest& r) { r.craftLevel = AccountUtils::CraftLevel::Level1; });
         },
         "CraftCardResponse",
         "",
         {0, 0, 999},
         [firstCommon](const AbstractResponse& r) {
             // Ties the scripted draws to the card found at the top: two draws of 0 are to lead to
             // the first fitting group and its first common card.
             EXPECT_EQ(As<CraftCardResponse>(r).cardId, firstCommon);
             EXPECT_TRUE(As<CraftCardResponse>(r).success);
         }},
        {"CraftCardRequest with the enhancer",
         [] { return Make<CraftCardRequest>([](CraftCardRequest& r) { r.useCraftEnhancer = true; }); },
         "CraftCardResponse",
         "",
         {0, 0},
         [](const AbstractResponse& r) { EXPECT_TRUE(As<CraftCardResponse>(r).success); }},
        {"DisassembleCardRequest",
         [firstCommon] {
             // Asks to take apart 1000 copies, yet a plain answer is expected and the account must
             // stay equal to its copy. A local server that checked ownership or removed cards here
             // would fail the row.
             return Make<DisassembleCardRequest>([firstCommon](DisassembleCardRequest& r) {
                 r.cardId = firstCommon;
                 r.count = 1000;
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"FinishMateRestRequest",
         [] {
             // The price is carried along but must have no effect: the row expects a plain answer,
             // and the account comparison in the loop would show any deduction.
             return Make<FinishMateRestRequest>([](FinishMateRestRequest& r) {
                 r.mate = P::Mate1;
                 r.userPrice = {1000000, 0, 0, 0, 0};
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        // A new account is offered the first day's reward: named, neither granted nor counted.
        {"GetDailyRewardRequest",
         [] { return Make<GetDailyRewardRequest>(); },
         "GetDailyRewardResponse",
         "",
         {},
         {}},
        {"LoginRequest", [] { return Make<LoginRequest>(); }, "", "", {}, {}},
        {"ModifyDeckRequest",
         [firstCommon] {
             return Make<ModifyDeckRequest>([firstCommon](ModifyDeckRequest& r) {
                 r.armorType = AccountData::ArmorType::Scout;
                 r.deckCards.Add(firstCommon, 40);
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"OpenBoosterRequest",
         [] { return Make<OpenBoosterRequest>(); },
         "OpenBoosterResponse",
         "",
         {0, 0, 0, 0, 0, 0, 0, 0},
         [](const AbstractResponse& r) {
             const std::vector<std::int32_t>& cards = As<OpenBoosterResponse>(r).cardIds;
             // An ASSERT in a lambda returns from the lambda only, so the loop still makes its
             // remaining comparisons for this row. It has to come before cards.back(), which is
             // undefined on an empty list.
             ASSERT_EQ(cards.size(), static_cast<std::size_t>(GameData::GameParameters::boosterCardsCount));
             // Leaves out the last card, which has a rule of its own: with the draws all 0 the
             // others come out common, and the last one must then be uncommon. Writing i + 1 <
             // size avoids the unsigned wrap that size - 1 would give for an empty list.
             for (std::size_t i = 0; i + 1 < cards.size(); ++i) {
                 EXPECT_EQ(GameData::CardsDB::Get(cards[i])->rarity, Rarity::Common);
             }
             EXPECT_EQ(GameData::CardsDB::Get(cards.back())->rarity, Rarity::Uncommon)
                 << "every card before it was common";
         }},
        {"RedeemPromoCodeRequest",
         [] { return Make<RedeemPromoCodeRequest>([](RedeemPromoCodeRequest& r) { r.promoCode = "GIFT"; }); },
         "RedeemPromoCodeResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             const auto& answer = As<RedeemPromoCodeResponse>(r);
             EXPECT_FALSE(answer.isValid);
             EXPECT_EQ(answer.redeemError, RedeemPromoCodeResponse::RedeemError::CodeIsInvalid);
             EXPECT_FALSE(answer.reward);
         }},
        {"SelectUpgradesRequest",
         [] {
             return Make<SelectUpgradesRequest>([](SelectUpgradesRequest& r) { r.upgradesIds = {1, 2, 3}; });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"StartGameRequest",
         [] { return Make<StartGameRequest>([](StartGameRequest& r) { r.missionId = 1; }); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"StartGameRequest with an invalid mate",
         [] {
             // The mission is a valid one, so the None entry among the mates is what the expected
             // failure text names. No scene may be loaded for it, as the list compared after the
             // loop shows.
             return Make<StartGameRequest>([](StartGameRequest& r) {
                 r.missionId = 1;
                 r.selectedMates = {P::None};
             });
         },
         "",
         "Invalid selected mate: None",
         {},
         {}},
        {"StartGameRequest with too many mates",
         [] {
             return Make<StartGameRequest>([](StartGameRequest& r) {
                 r.missionId = 1;
                 r.selectedMates = {P::Mate1, P::Mate2, P::Mate3};
             });
         },
         "",
         "To many mates selected: 3 > " + std::to_string(mateLimit),
         {},
         {}},
        {"StartGameRequest in PvP with the hero as a mate",
         [] {
             // Three mates again, as in the row before, but the expected failure names the hero
             // and not the count. Changing the order of the checks, or the limit used for PvP, can
             // therefore change which text is logged.
             return Make<StartGameRequest>([](StartGameRequest& r) {
                 r.missionId = 1;
                 r.isPvp = true;
                 r.selectedMates = {P::Mate1, P::Mate2, P::Hero};
             });
         },
         "",
         "Invalid selected mate: Hero",
         {},
         {}},
        {"UnlockAddonRequest",
         [] { return Make<UnlockAddonRequest>(); },
         "UnlockAddonResponse",
         "",
         {},
         [](const AbstractResponse& r) { EXPECT_FALSE(As<UnlockAddonResponse>(r).reward); }},
        {"UnlockArmorRequest",
         [] {
             return Make<UnlockArmorRequest>(
                 [](UnlockArmorRequest& r) { r.armorType = AccountData::ArmorType::Juggernaut; });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"UnlockUpgradeSlotRequest",
         [] {
             return Make<UnlockUpgradeSlotRequest>([](UnlockUpgradeSlotRequest& r) {
                 r.slotIndex = 2;
                 r.upgradeId = 1;
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"UpdateLegendaryPlaceRequest",
         [] { return Make<UpdateLegendaryPlaceRequest>(); },
         "UpdateLegendaryPlaceResponse",
         "",
         {1234},
         [](const AbstractResponse& r) {
             // The single scripted draw comes back unchanged as the place, which shows that the
             // offline answer is drawn at random and not read from the account.
             EXPECT_EQ(As<UpdateLegendaryPlaceResponse>(r).legendaryPlace, 1234);
         }},
        {"UpgradeCardsRequest",
         [firstCommon] {
             return Make<UpgradeCardsRequest>([firstCommon](UpgradeCardsRequest& r) {
                 r.cardId = firstCommon;
                 r.count = 5;
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"UpgradeMateRequest",
         [] {
             return Make<UpgradeMateRequest>([](UpgradeMateRequest& r) {
                 r.mate = AccountData::Mate::Mate2;
                 r.upgradeId = 1;
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"UpdateDiscountsRequest",
         [] { return Make<UpdateDiscountsRequest>(); },
         "UpdateDiscountsResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             const auto& data = As<UpdateDiscountsResponse>(r).discountsData;
             // Both levels are checked before they are dereferenced below; a missing one ends this
             // check instead of crashing the test program.
             ASSERT_TRUE(data && data->currentDiscounts);
             EXPECT_EQ(data->currentDiscounts->size(), 1u);
             EXPECT_EQ(*data->currentDiscounts->find(0), 50);
             // The end day is relative to the server day at the time of the check: if that is 500,
             // the discount must end on day 501.
             EXPECT_EQ(data->currentDiscountsEndDay, GameUtils::CurrentServerDay() + 1);
         }},
        {"ReceiveAchievementRequest",
         [] { return Make<ReceiveAchievementRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"ReceiveSuggestionRequest",
         [] { return Make<ReceiveSuggestionRequest>(); },
         "ReceiveSuggestionResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             const auto& offers = As<ReceiveSuggestionResponse>(r).suggestions;
             ASSERT_EQ(offers.size(), 1u);
             EXPECT_EQ(offers[0].strId, "suggestion.starter.pack");
             EXPECT_EQ(offers[0].rewardId, 2000);
             EXPECT_EQ(offers[0].expirationTimeSec, 60);
             EXPECT_EQ(offers[0].impressDelaySec, 1000);
             EXPECT_EQ(offers[0].discount, 0);
         }},
        {"ShowSuggestionRequest",
         [] { return Make<ShowSuggestionRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"LogEventRequest", [] { return Make<LogEventRequest>(); }, "", "", {}, {}},
        {"InfoEventsRequest",
         [] { return Make<InfoEventsRequest>(); },
         "InfoEventsResponse",
         "",
         {},
         [](const AbstractResponse& r) { EXPECT_TRUE(As<InfoEventsResponse>(r).infoEvents.empty()); }},
        {"ReceiveADVRequest",
         [] { return Make<ReceiveADVRequest>(); },
         "ReceiveADVResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             EXPECT_TRUE(As<ReceiveADVResponse>(r).show);
             EXPECT_EQ(As<ReceiveADVResponse>(r).minADVPeriodSeconds, 300);
         }},
        {"FinishCoolDownRequest",
         [] { return Make<FinishCoolDownRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"StartCoolDownRequest", [] { return Make<StartCoolDownRequest>(); }, "AbstractResponse", "", {}, {}},
        {"GetCoolDownRequest", [] { return Make<GetCoolDownRequest>(); }, "AbstractResponse", "", {}, {}},
        {"RewardedVideoRequest", [] { return Make<RewardedVideoRequest>(); }, "AbstractResponse", "", {}, {}},
        {"IncrementRatingCounterRequest",
         [] {
             return Make<IncrementRatingCounterRequest>([](IncrementRatingCounterRequest& r) {
                 // Adds one empty increment and fills it in place. The delta of 5 must not show up
                 // in the account afterwards, because the local server answers without counting.
                 r.increments.emplace_back();
                 r.increments.back().counterId = static_cast<std::int32_t>(AccountData::PlayerRating::Skulls);
                 r.increments.back().delta = 5;
             });
         },
         "AbstractResponse",
         "",
         {},
         {}},
        {"GetRatingByCounterRequest",
         [] { return Make<GetRatingByCounterRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"ClientIsAFKRequest", [] { return Make<ClientIsAFKRequest>(); }, "ClientIsAFKResponse", "", {}, {}},
        {"MarkSuggestionAsCompletedRequest",
         [] { return Make<MarkSuggestionAsCompletedRequest>(); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"SaveCardRequest",
         [] { return Make<SaveCardRequest>(); },
         "",
         NotImplemented("SaveCardRequest"),
         {},
         {}},
        {"UpdateSkullsModeStateRequest opening a box and starting the mission",
         [] {
             // Asks for a box, a mission start and the doubling all at once, to show that none of
             // them is acted on: the answer is expected to hold zeros, no start and no reward.
             return Make<UpdateSkullsModeStateRequest>([](UpdateSkullsModeStateRequest& r) {
                 r.rewardBox = 0;
                 r.startMission = true;
                 r.activateSkullsDouble = true;
             });
         },
         "UpdateSkullsModeStateResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             const auto& state = As<UpdateSkullsModeStateResponse>(r);
             // Gathers the eight counters in one vector so that a single comparison covers them
             // and a failure prints them together.
             EXPECT_EQ(std::vector<int>({state.skullsCount, state.boxesState, state.currentDifficulty,
                                         state.currentLaunch, state.pvpWins, state.lastDayOfSeason,
                                         state.bonusX2Count, state.bonusMultiplier}),
                       std::vector<int>(8, 0));
             EXPECT_FALSE(state.startMission);
             EXPECT_FALSE(state.reward);
         }},
        {"GetRewardByIdRequest",
         [] { return Make<GetRewardByIdRequest>([](GetRewardByIdRequest& r) { r.rewardId = 3; }); },
         "GetRewardByIdResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             // The expected reward is worked out from the current account, which the loop has
             // replaced for this row. Requiring its cash first keeps the comparison below from
             // passing with both sides empty.
             const std::optional<CashAndCardsReward> expected =
                 AccountGameUtils::GetReward(3, *ServerRequest::account);
             ASSERT_TRUE(expected && expected->cash);
             EXPECT_EQ(As<GetRewardByIdResponse>(r).reward.cash, expected->cash);
         }},
        {"GetRewardByIdRequest with no reward",
         [] { return Make<GetRewardByIdRequest>([](GetRewardByIdRequest& r) { r.rewardId = -1; }); },
         "AbstractResponse",
         "",
         {},
         {}},
        {"GetPendingRewardsRequest",
         [] { return Make<GetPendingRewardsRequest>(); },
         "GetPendingRewardsResponse",
         "",
         {},
         [](const AbstractResponse& r) {
             EXPECT_FALSE(As<GetPendingRewardsResponse>(r).hasPendingRewards);
             EXPECT_FALSE(As<GetPendingRewardsResponse>(r).rewards);
         }},
        {"PurchaseRatingCounterRequest",
         [] {
             return Make<PurchaseRatingCounterRequest>(
                 [](PurchaseRatingCounterRequest& r) { r.rating = AccountData::PlayerRating::Skulls; });
         },
         "AbstractResponse",
         "",
         {},
         {}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from its own packaged account, and the save that follows gives the file
        // known bytes. That write belongs to the preparation and is not among the saves expected
        // to number 0 at the end of the row.
        ServerRequest::account = PackagedAccount();
        Utils::SaveAccount(*ServerRequest::account, false, true);
        const std::optional<std::vector<std::uint8_t>> fileBefore = FileBytes(Utils::ACCOUNT_FILE_NAME);
        ASSERT_TRUE(fileBefore);
        // A copy by value, so a change made through ServerRequest::account cannot reach it and
        // hide itself.
        const AccountData before = *ServerRequest::account;
        listener_.responses.clear();
        log_.Clear();

        std::unique_ptr<AbstractOperation> request = row.make();
        // The prefix of a logged failure, for example "ShowSuggestionRequest (code 35) failed: ".
        // It is built here, together with the id and the code, because Execute takes the request
        // over and the pointer is empty afterwards.
        const std::string what = std::string(request->GetClassInfo().shortName) + " (code " +
                                 std::to_string(static_cast<int>(request->operationCode)) + ") failed: ";
        const std::int64_t uid = request->requestUID;
        const OperationCodes code = request->operationCode;
        ServerRequest::Execute(std::move(request));
        // Execute only queues offline; the work waits for a frame. A count of exactly 1 also
        // relies on the row before having emptied the queue.
        EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u);
        {
            // The scripted draws live only in this block, so they serve the request under test and
            // not whatever RunQueue carries out later.
            ScopedRandom random;
            for (int draw : row.draws) {
                random.Push({draw});
            }
            Frames(3);
        }

        if (row.response.empty()) {
            EXPECT_TRUE(listener_.responses.empty());
            // LogEvent is the one unanswered request that need not log a failure. Login's row
            // leaves the failure text empty, so for it only the prefix with class and code is
            // looked for.
            if (code != OperationCodes::LogEvent) {
                EXPECT_TRUE(log_.Contains(what + row.failure)) << testing::PrintToString(log_.Errors());
            }
        } else {
            ASSERT_FALSE(listener_.responses.empty());
            const AbstractResponse& response = *listener_.responses.front();
            // Compares the exact class name. A cast to AbstractResponse would accept any derived
            // answer, so it could not tell a plain answer from one that carries a payload.
            EXPECT_EQ(response.GetClassInfo().shortName, row.response);
            EXPECT_EQ(response.code, code);
            // The answer must carry the id of the request that caused it, which is taken before
            // the request is moved away.
            EXPECT_EQ(response.requestUID, uid);
            if (row.check) {
                row.check(response);
            }
        }
        // Has to come before the account comparisons, so that follow-up requests are covered by
        // them too, and before the next row, which expects to find only its own request in the
        // queue.
        RunQueue();  // what a restart queued
        EXPECT_TRUE(*ServerRequest::account == before);
        EXPECT_EQ(FileBytes(Utils::ACCOUNT_FILE_NAME), fileBefore);
        EXPECT_EQ(AccountSaves(), 0);
    }
    // The list is not cleared between rows, so it also shows that no other row loads a scene,
    // including the three refused starts and the skulls request with startMission set.
    EXPECT_EQ(loadedScenes_, (std::vector<std::string>{"foundry_gate", "foundry_gate", "foundry_gate"}))
        << "the ready and the restart without a battle reload the level, the start loads the mission's";
}

// Asks the dispatch table directly, without running anything. It complements the rows above, in
// which Login and SaveCard are expected to fail.
TEST_F(LocalExecutionsTest, OnlyLoginAndSaveCardHaveNoLocalExecution) {
    std::vector<OperationCodes> missing;
    // Walks the numeric codes from 0 up to and including PurchaseRatingCounter. A code numbered
    // higher is not visited, so adding one means moving this bound.
    for (int code = 0; code <= static_cast<int>(OperationCodes::PurchaseRatingCounter); ++code) {
        if (LocalExecutions::KindOf(static_cast<OperationCodes>(code)) ==
            LocalExecutions::Kind::NotImplemented) {
            missing.push_back(static_cast<OperationCodes>(code));
        }
    }
    // Codes are collected in ascending order, so the expected list has to name Login before
    // SaveCard.
    EXPECT_EQ(missing, (std::vector<OperationCodes>{OperationCodes::Login, OperationCodes::SaveCard}));
}

// The daily reward offline is named, not granted: the device grants it and counts it as taken.
TEST_F(LocalExecutionsTest, TheDailyRewardIsOnlyNamedAndAMissedDayRestartsTheSeason) {
    constexpr std::int32_t today = 500;
    // Responses carry the game clock, which the server clock then follows: both stand on the day.
    BrasskeepTest::ScopedClock clock(BrasskeepTest::DayStart(today));
    // Has to follow the clock change: the response is created on day 500 and carries that time
    // along. Created earlier, it would leave the server day apart from the one the cases count
    // from.
    ServerRequest::HandleServerResponse(AbstractResponse(OperationCodes::ShowSuggestion, 0), true);
    using Rating = AccountData::PlayerRating;
    // The state before the request and the answer it should bring. The day is written to the login
    // sequence counter, always in season 0.
    struct Case {
        std::string name;
        std::int32_t lastRewardDay;
        std::int32_t day;
        std::string response;
        std::int32_t rewardId;  // the reward named by a daily-reward response
        bool restarted;         // the season starts over at its first day
    };
    // With today at 500 the last rewards lie on days 499, 500 and 498. The expected ids fit 61
    // plus the sequence length: a length of 2 names 63, while the missed day sets the length of 3
    // back to 0 and names 61. The reward id of the "taken today" case is not read.
    const std::vector<Case> cases = {
        {"due since yesterday", today - 1, 2, "GetDailyRewardResponse", 63, false},
        {"taken today", today, 2, "AbstractResponse", 0, false},
        {"a day missed", today - 2, 3, "GetDailyRewardResponse", 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRequest::account = PackagedAccount();
        // The reference is used again after the queue has run, so the test relies on
        // ServerRequest::account still owning the same object then.
        AccountData& account = *ServerRequest::account;
        BrasskeepTest::SetCounter(account, Rating::LoginRewardSeason, 0);
        BrasskeepTest::SetCounter(account, Rating::LoginSequenseLength, c.day);
        BrasskeepTest::SetCounter(account, Rating::LastRewardDay, c.lastRewardDay);
        Utils::SaveAccount(account, false, true);
        const std::optional<std::vector<std::uint8_t>> fileBefore = FileBytes(Utils::ACCOUNT_FILE_NAME);
        const AccountData before = account;
        // Starts as an exact copy and differs only when the season restarts, and then only in the
        // sequence length. The last reward day stays as it was, since taking the reward is not
        // counted here.
        AccountData expected = before;
        if (c.restarted) {
            BrasskeepTest::SetCounter(expected, Rating::LoginSequenseLength, 0);
        }
        listener_.responses.clear();
        log_.Clear();

        ServerRequest::Execute(std::make_unique<GetDailyRewardRequest>());
        RunQueue();

        ASSERT_EQ(listener_.responses.size(), 1u) << testing::PrintToString(log_.Errors());
        const AbstractResponse& response = *listener_.responses.front();
        EXPECT_EQ(response.GetClassInfo().shortName, c.response);
        // The "taken today" case gets a plain answer and skips this block. A missing daily reward
        // cannot slip through that way, because the class name has already been compared.
        if (const auto* daily = dynamic_cast<const GetDailyRewardResponse*>(&response)) {
            // Worked out from the copy taken before the request, so that nothing the request does
            // to the account can influence the expected reward.
            const std::optional<CashAndCardsReward> named = AccountGameUtils::GetReward(c.rewardId, before);
            ASSERT_TRUE(named);
            EXPECT_EQ(daily->reward, named);
            EXPECT_EQ(std::vector<int>({daily->nextRewardDay, daily->lastRewardDay, daily->nextRewardSeason}),
                      std::vector<int>(3, 0));
        }
        EXPECT_TRUE(account == expected) << "neither granted nor counted as taken here";
        // The account file holds no rating counters, so a restarted season writes nothing.
        EXPECT_EQ(FileBytes(Utils::ACCOUNT_FILE_NAME), fileBefore);
        EXPECT_EQ(AccountSaves(), 0);
    }
}

// Offline the account changes on the device: whoever changes it while a request runs (the battle
// driver on an event, the lobby on a response) has it saved once, after the request; a failure
// in the handling puts the account back and writes nothing.
class AccountChangingListener final : public IPhotonListener {
  public:
    explicit AccountChangingListener(bool fail) : fail_(fail) {}
    void OnServerEvent(const std::shared_ptr<AbstractEvent>&) override {}
    void OnServerResponse(const AbstractResponse&) override {
        // Both fields change before the possible throw, so a failing listener leaves a
        // half-handled account behind and there is something to put back.
        ServerRequest::account->heroExperience += 10;
        ServerRequest::account->level += 1;
        if (fail_) {
            throw std::runtime_error("the lobby could not show it");
        }
    }
    void OnPhotonStateChanged(PhotonClientState) override {}

  private:
    // Whether the listener throws once it has changed the account.
    bool fail_;
};

// Runs two equal requests, the first with a listener that throws and the second with one that does
// not. No account file is written beforehand, so the mere existence of the file shows that a save
// took place.
TEST_F(LocalExecutionsTest, AChangedAccountIsSavedOncePerRequestAndAFailedOneIsPutBack) {
    ServerRequest::account = PackagedAccount();
    const AccountData start = *ServerRequest::account;

    AccountChangingListener failing(true);
    ServerRequest::SetPhotonListener(&failing);
    ServerRequest::Execute(std::make_unique<ShowSuggestionRequest>());
    ServerRequest::Execute(std::make_unique<ShowSuggestionRequest>());
    // Three frames complete only the first of the two requests; the second stays queued and runs
    // in the single frame further down, after the listener has been exchanged.
    Frames(3);
    EXPECT_TRUE(*ServerRequest::account == start);
    EXPECT_FALSE(FileBytes(Utils::ACCOUNT_FILE_NAME));
    EXPECT_TRUE(log_.Contains("ShowSuggestionRequest (code 35) failed: the lobby could not show it"));
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u) << "the second waits for the next frame";

    AccountChangingListener changing(false);
    ServerRequest::SetPhotonListener(&changing);
    Frames(1);
    // Two fields changed during the request, but only one write may follow, and the failed request
    // before it must have added none.
    EXPECT_EQ(AccountSaves(), 1);
    // Also proves the undo: had the failed request kept its change, the level would now be start +
    // 2.
    EXPECT_EQ(ServerRequest::account->level, start.level + 1);
    // Serializes the account in memory and expects the file to hold exactly these bytes, so the
    // save must have come after the listener's change.
    BinaryWriter expected;
    ServerRequest::account->Write(expected);
    EXPECT_EQ(FileBytes(Utils::ACCOUNT_FILE_NAME), expected.Bytes());
    // Both listeners are locals of this test. Handing the facade back to the fixture's listener
    // keeps it from holding a pointer to a destroyed object when the fixture is torn down.
    ServerRequest::SetPhotonListener(&listener_);
}

}  // namespace
}  // namespace BrasskeepServer
