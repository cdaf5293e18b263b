/*
 * Checks what the request base class does for its subclasses: drawing ids, carrying changed
 * preferences, going over the wire and turning execution into a response. ScopedSession sets the
 * account that requests see, or none, and ids start again from 1 under it. Building a request
 * draws an id and may take the account's pending preferences, so the order in which requests are
 * built is part of what each test expects. In-battle requests run against a FakeServerLogic that
 * records the calls made on it.
 */
#include "protocol/core/abstract_operation.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "tests/protocol/protocol_fixtures.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
using Keys = std::vector<std::uint8_t>;

// Lists the parameter keys in the order they are written, or nothing if there are no parameters.
// Callers pass temporaries, so each such call also builds a request, with the effects that has on
// ids and preferences.
Keys WireKeys(const AbstractOperation& request) {
    Keys keys;
    const OperationRequest wire = request.ToClientRequest();
    if (wire.parameters) {
        for (const DataEntry& e : wire.parameters->Entries()) {
            keys.push_back(e.key);
        }
    }
    return keys;
}

// A request whose own work answers with a response class of its own, or with none.
class AnsweringRequest final : public AbstractOperation {
  public:
    // The operation code matters for the silent case, where the error message names CraftCards.
    explicit AnsweringRequest(bool answer) : AbstractOperation(OperationCodes::CraftCards), answer_(answer) {}
    // Works by replacing the inherited response member. The new response is given no request id
    // here, so the base must fill it in afterwards.
    void ExecuteImpl() override {
        if (answer_) {
            response = std::make_unique<CraftCardResponse>(5600, true);
        } else {
            response.reset();
        }
    }

  private:
    bool answer_;
};

// Throws from its own work, to show that Execute lets the message through unchanged.
class FailingRequest final : public AbstractOperation {
  public:
    FailingRequest() : AbstractOperation(OperationCodes::StartGame) {}
    void ExecuteImpl() override { throw std::runtime_error("Selected armor is not unlocked: Scout"); }
};

TEST(AbstractOperation, RequestIdsStartAtOneAndAllRequestClassesShareTheCounter) {
    const BrasskeepTest::ScopedSession session(nullptr);
    const GetDailyRewardRequest first;
    const UseCardRequest second;
    const SyncGameRequest third;
    EXPECT_EQ(first.requestUID, 1);
    EXPECT_EQ(second.requestUID, 2);
    EXPECT_EQ(third.requestUID, 3);
    // Reading the next id also uses it up. After three requests it gives 4.
    EXPECT_EQ(AbstractOperation::GetNextUniqueRequestUID(), 4);
}

TEST(AbstractOperation, RequestIdsStayUniqueAcrossThreads) {
    const BrasskeepTest::ScopedSession session(nullptr);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // Sized before the threads start, and each thread appends to its own inner list, so the id
    // counter is the one thing they compete for.
    std::vector<std::vector<std::int64_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int k = 0; k < kPerThread; ++k) {
                drawn[static_cast<std::size_t>(t)].push_back(AbstractOperation::GetNextUniqueRequestUID());
            }
        });
    }
    // All threads must be finished before their lists are read.
    for (std::thread& t : threads) {
        t.join();
    }
    std::set<std::int64_t> ids;
    for (const auto& list : drawn) {
        ids.insert(list.begin(), list.end());
    }
    // A set drops duplicates, so 8000 members mean that no id was drawn twice. With a lowest of 1
    // and a highest of 8000, none was skipped either.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), kThreads * kPerThread);
}

TEST(AbstractOperation, RequestWithoutFieldsCarriesOnlyItsIdAndWhatTheSessionAdds) {
    AccountData account = BrasskeepTest::MakeTestAccount();
    const BrasskeepTest::ScopedSession session(&account);
    // Key 250 is the request id, which every request carries. Key 253 goes with ClientReadyRequest
    // and DropCardsRequest but not with this one.
    EXPECT_EQ(WireKeys(GetDailyRewardRequest()), (Keys{250}));
    EXPECT_EQ(WireKeys(ClientReadyRequest()), (Keys{253, 250}));

    account.SetPref(5, 1);
    // The first request built after a change takes the preferences under key 252. The second,
    // built straight after, finds nothing left to take.
    EXPECT_EQ(WireKeys(OpenBoosterRequest()), (Keys{252, 250}));
    EXPECT_EQ(WireKeys(OpenBoosterRequest()), (Keys{250}));
    account.SetPref(5, 2);
    EXPECT_EQ(WireKeys(DropCardsRequest()), (Keys{253, 252, 250}));
    EXPECT_EQ(WireKeys(DropCardsRequest()), (Keys{253, 250}));
}

TEST(AbstractOperation, ChangedPreferencesTravelOnceAsACopy) {
    AccountData account = BrasskeepTest::MakeTestAccount();
    const BrasskeepTest::ScopedSession session(&account);
    account.SetPref(5, 1);
    const UnlockAddonRequest carrying;
    ASSERT_TRUE(carrying.accountPrefs);
    EXPECT_EQ(*carrying.accountPrefs, account.prefs);
    EXPECT_EQ(carrying.accountPrefs->size(), 48u);

    account.SetPref(6, 1);  // after the request was built: its copy stays
    EXPECT_EQ((*carrying.accountPrefs)[6], 0);
    const auto wire = carrying.ToClientRequest();
    // The wire is written from the request's own copy, so it still holds 0 at index 6 although the
    // account now has 1 there.
    EXPECT_EQ(*wire.parameters->Find(252), DataValue(*carrying.accountPrefs));

    const UnlockAddonRequest next;  // takes the second change
    ASSERT_TRUE(next.accountPrefs);
    EXPECT_EQ((*next.accountPrefs)[6], 1);
    // Both changes have been taken by now, so a third request carries no preferences.
    EXPECT_FALSE(UnlockAddonRequest().accountPrefs);
}

TEST(AbstractOperation, AuthorizationNeverCarriesPreferencesAndLeavesThemForTheNextRequest) {
    AccountData account = BrasskeepTest::MakeTestAccount();
    const BrasskeepTest::ScopedSession session(&account);
    account.SetPref(5, 1);
    const AuthorizationRequest authorization;
    EXPECT_FALSE(authorization.accountPrefs);
    EXPECT_EQ(WireKeys(authorization), (Keys{0, 3, 4, 5, 8, 250}));
    // Authorization must leave the changed flag set as well as omit key 252. Otherwise the change
    // would be lost instead of going out with the next request.
    EXPECT_TRUE(account.IsPrefsChanged());
    EXPECT_TRUE(SelectUpgradesRequest().accountPrefs);
}

TEST(AbstractOperation, ExecuteAnswersAPlainResponseCarryingTheRequestId) {
    const BrasskeepTest::ScopedSession session(nullptr);
    // A fixed clock lets the timestamp be compared exactly.
    BrasskeepTest::ScopedClock clock(63'800'000'000'000);
    ConvertCashRequest request;
    const std::unique_ptr<AbstractResponse> response = request.ExecuteLocal();
    // Compares the exact type. A cast to the base would also accept a derived response.
    EXPECT_EQ(BrasskeepTest::TypeOf(*response), typeid(AbstractResponse));
    EXPECT_EQ(response->code, OperationCodes::ConvertCash);
    EXPECT_EQ(response->requestUID, request.requestUID);
    EXPECT_EQ(response->serverTimestampUTC, 63'800'000'000'000);
    EXPECT_FALSE(response->triggeredEvents);
}

TEST(AbstractOperation, OwnExecutionMayReplaceTheResponseWhichStillGetsTheRequestId) {
    const BrasskeepTest::ScopedSession session(nullptr);
    GetDailyRewardRequest earlier;  // so the request's id is not 1
    AnsweringRequest request(true);
    const std::unique_ptr<AbstractResponse> response = request.Execute();
    // A cast to a reference throws if the response has another class, so the lines below need no
    // null check.
    const auto& crafted = dynamic_cast<const CraftCardResponse&>(*response);
    EXPECT_EQ(crafted.cardId, 5600);
    EXPECT_EQ(crafted.requestUID, 2);

    // Leaving the response empty is an error that names the operation, not a null result handed to
    // the caller.
    AnsweringRequest silent(false);
    EXPECT_EQ(ErrorOf([&] { silent.Execute(); }), "Operation CraftCards left no response");
    FailingRequest failing;
    EXPECT_EQ(ErrorOf([&] { failing.Execute(); }), "Selected armor is not unlocked: Scout");
}

TEST(AbstractOperation, InBattleRequestTakesTheBattlesPendingEventsIntoItsResponse) {
    const BrasskeepTest::ScopedSession session(nullptr);
    BrasskeepTest::FakeServerLogic logic;
    const auto kill = std::make_shared<KillUnitsEvent>(7, true);
    // Events waiting in the battle, which the request is expected to collect after doing its own
    // work.
    logic.pending = std::vector<std::shared_ptr<AbstractGameEvent>>{kill};
    EndTurnRequest request;
    const auto response = request.Execute(logic);
    EXPECT_EQ(request.serverLogic, &logic);
    ASSERT_TRUE(response->triggeredEvents);
    ASSERT_EQ(response->triggeredEvents->size(), 1u);
    EXPECT_EQ((*response->triggeredEvents)[0], kill);  // the very object, not a copy
    EXPECT_EQ(response->requestUID, request.requestUID);
    // The order matters: the turn ends first, then delayed events are processed, and the list is
    // cleared last. Clearing earlier would lose events caused by the turn's end.
    EXPECT_EQ(logic.calls, (std::vector<std::string>{"EndTurn 0 false", "ProcessDelayedEvents",
                                                     "ClearDelayedEvents true"}));

    // Nothing under way but nothing collected either: no triggered events.
    BrasskeepTest::FakeServerLogic idle;
    // With nothing pending, triggeredEvents stays unset rather than becoming an empty list.
    EXPECT_FALSE(ReviveMainHeroRequest().Execute(idle)->triggeredEvents);
    EXPECT_EQ(idle.calls.size(), 2u);
}

TEST(AbstractOperation, AbortLeavesTheBattlesPendingEventsAlone) {
    const BrasskeepTest::ScopedSession session(nullptr);
    BrasskeepTest::FakeServerLogic logic;
    logic.pending = std::vector<std::shared_ptr<AbstractGameEvent>>{std::make_shared<GameEndedEvent>(1)};
    AbortGameRequest abort;
    const auto response = abort.Execute(logic);
    EXPECT_FALSE(response->triggeredEvents);
    // Aborting makes no call on the battle at all, so the pending events remain there for whoever
    // asks next.
    EXPECT_TRUE(logic.calls.empty());
    EXPECT_TRUE(logic.pending);
}

TEST(AbstractOperation, LocalCopyIsAFreshObjectOfTheSameClassThatUsesUpAnId) {
    AccountData account = BrasskeepTest::MakeTestAccount();
    const BrasskeepTest::ScopedSession session(&account);
    // Set before the request is built, so the request takes the preferences and the copy has some
    // to receive.
    account.SetPref(3, 9);
    UseCardRequest request;
    request.cardIndex = 2;
    request.targetCellI = 4;
    request.unitTurnIndex = 6;
    const std::unique_ptr<AbstractOperation> copy = request.CopyThroughWire();
    // Must hold before the static_cast below, which does no check of its own.
    ASSERT_EQ(BrasskeepTest::TypeOf(*copy), typeid(UseCardRequest));
    const auto& used = static_cast<const UseCardRequest&>(*copy);
    // The copy ends up with the original's id, read from the wire, and not with the one drawn when
    // it was constructed.
    EXPECT_EQ(used.requestUID, 1);
    EXPECT_EQ(used.cardIndex, 2);
    EXPECT_EQ(used.targetCellI, 4);
    EXPECT_EQ(used.unitTurnIndex, 6);
    EXPECT_EQ(used.accountPrefs, request.accountPrefs);
    EXPECT_NE(&used, &request);
    // The original drew 1 and the copy drew 2 before it was overwritten, so the next request gets
    // 3.
    EXPECT_EQ(GetCoolDownRequest().requestUID, 3);
}

}  // namespace
}  // namespace BrasskeepServer
