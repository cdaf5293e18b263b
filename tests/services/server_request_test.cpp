/*
 * Drives the static ServerRequest facade from both ends: requests go in through Execute, answers
 * are handed in through HandleServerResponse, and the checks read what the recording client sent,
 * what the listener received and what was logged. Time has two sources, both moved by hand:
 * monotonicMs_ feeds the resends and the server clock, while the engine's frames feed the
 * watchdogs and the wake-up window. A test that has not called GoOnline runs without a networking
 * client. The facade's state is static, so the fixture resets it at the end of each test.
 */
#include "services/link/server_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/game_utils.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "tests/services/facade_fixture.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::RecordingNetworkClient;

class ServerRequestTest : public BrasskeepTest::FacadeTest {
  protected:
    // The base goes first, so its own teardown still meets the facade as the test left it; the
    // statics outlive the fixture object and are reset last.
    void TearDown() override {
        BrasskeepTest::FacadeTest::TearDown();
        ServerRequest::ResetSingletonState();
    }

    RecordingNetworkClient& GoOnline() { return FacadeTest::GoOnline<RecordingNetworkClient>(); }

    // Each argument steers a different part of HandleServerResponse: the code answers a wait, the
    // uid finds a pending entry, and the time sets the server clock when the call's second
    // argument is true.
    static AbstractResponse Answer(OperationCodes code, std::int64_t uid, std::int64_t serverTime) {
        AbstractResponse response(code, uid);
        response.serverTimestampUTC = serverTime;
        return response;
    }
};

TEST_F(ServerRequestTest, OfflineTheCallbackIsNotKeptAndTheResponseReachesOnlyTheListener) {
    bool called = false;
    auto request = std::make_unique<ReceiveADVRequest>();
    // Read before the move, since the request is given away to Execute; the uid is what ties the
    // answer back to it.
    const std::int64_t uid = request->requestUID;
    ServerRequest::Execute(std::move(request), [&called](const AbstractResponse&) { called = true; });
    RunQueue();
    EXPECT_FALSE(called);
    EXPECT_EQ(listener_.Lines(), std::vector<std::string>{"ReceiveADVResponse #" + std::to_string(uid)});
}

// The callback records how many responses the listener held when it ran, so the 0 proves the
// order. The first answer uses up the pending entry; the second, with the same uid, finds none and
// adds only to the listener's count of 2.
TEST_F(ServerRequestTest, OnlineTheCallbackRunsFirstAndADuplicateReachesOnlyTheListener) {
    RecordingNetworkClient& client = GoOnline();
    std::vector<std::string> order;
    auto request = std::make_unique<ShowSuggestionRequest>();
    const std::int64_t uid = request->requestUID;
    ServerRequest::Execute(std::move(request), [&](const AbstractResponse&) {
        order.push_back("callback, listener saw " + std::to_string(listener_.responses.size()));
    });
    EXPECT_EQ(client.sent, std::vector<std::int64_t>{uid});

    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, uid, 5000), true);
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, uid, 5000), true);
    EXPECT_EQ(order, std::vector<std::string>{"callback, listener saw 0"});
    EXPECT_EQ(listener_.responses.size(), 2u);
}

TEST_F(ServerRequestTest, OnlineALogEventGetsNoPendingEntryAndItsResponseOnlyMovesTheClock) {
    RecordingNetworkClient& client = GoOnline();
    auto request = std::make_unique<LogEventRequest>();
    const std::int64_t uid = request->requestUID;
    ServerRequest::Execute(std::move(request));
    ServerRequest::HandleServerResponse(Answer(OperationCodes::LogEvent, uid, 7000), true);
    monotonicMs_ += 5000;  // long past any resend period
    ServerRequest::UpdateLink();
    ServerRequest::UpdateLink();
    EXPECT_EQ(client.sent, std::vector<std::int64_t>{uid});
    EXPECT_TRUE(listener_.responses.empty());
    // The answer set the clock to 7000 although it reached no listener, and the 5000 ms of
    // monotonic time since then are added to give 12000.
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 7000 + 5000);
}

// The request is passed by reference, and what becomes of the pointer shows the outcome: null when
// a new entry took ownership, still set when nothing was stored. A second registration under the
// same uid therefore changes neither the stored request nor its callback.
TEST_F(ServerRequestTest, AResendKeepsTheFirstSendsCallback) {
    std::vector<int> calls;
    std::unique_ptr<AbstractOperation> first = std::make_unique<ShowSuggestionRequest>();
    const std::int64_t uid = first->requestUID;
    ServerRequest::LocalSetOneTimeResponseListener([&](const AbstractResponse&) { calls.push_back(1); }, uid,
                                                   first);
    EXPECT_EQ(first, nullptr);  // the entry took it
    std::unique_ptr<AbstractOperation> again = std::make_unique<ShowSuggestionRequest>();
    ServerRequest::LocalSetOneTimeResponseListener([&](const AbstractResponse&) { calls.push_back(2); }, uid,
                                                   again);
    EXPECT_NE(again, nullptr);  // left with the caller
    // A uid of -1 makes no entry, so the answer carrying -1 below runs nothing and only the first
    // callback's 1 is recorded.
    std::unique_ptr<AbstractOperation> unregistered = std::make_unique<ShowSuggestionRequest>();
    ServerRequest::LocalSetOneTimeResponseListener([&](const AbstractResponse&) { calls.push_back(3); }, -1,
                                                   unregistered);
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, uid, 1), true);
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, -1, 1), true);
    EXPECT_EQ(calls, std::vector<int>{1});
}

// The countdown is the game parameter in milliseconds of the facade's monotonic clock; the codes
// that reconnect, log in, authorize or log an event are never sent again.
TEST_F(ServerRequestTest, PendingRequestsAreResentEveryRepeatPeriodOfMonotonicTime) {
    RecordingNetworkClient& client = GoOnline();
    const std::int64_t period = GameData::GameParameters::serverRequestRepeatPeriod;
    // With a period of 1 the step of period - 1 would be zero, and the check just before the due
    // time would prove nothing.
    ASSERT_GT(period, 1);
    struct Case {
        std::unique_ptr<AbstractOperation> request;
        // Counts the send made by Execute as well: 3 is that one plus a resend at each of the two
        // periods, 1 is that one alone.
        int sends;  // after two periods
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<ShowSuggestionRequest>(), 3});
    cases.push_back({std::make_unique<UseCardRequest>(), 3});
    cases.push_back({std::make_unique<ReconnectGameRequest>(), 1});
    cases.push_back({std::make_unique<AuthorizationRequest>(), 1});
    cases.push_back({std::make_unique<LoginRequest>(), 1});
    std::vector<std::int64_t> uids;
    for (Case& c : cases) {
        // Kept in the order of the cases, because the requests themselves are moved away on the
        // next line and the counts are later looked up by index.
        uids.push_back(c.request->requestUID);
        ServerRequest::Execute(std::move(c.request));
    }
    ServerRequest::UpdateLink();  // the first step only starts the clock
    // Taking a period of 1000 as an example, the updates fall at 0, 999, 1000 and 2000. Nothing is
    // due at the first two, so 5 sends stand; the two resendable requests go again at 1000 and at
    // 2000, which makes 7 and then 9.
    monotonicMs_ += period - 1;
    ServerRequest::UpdateLink();
    EXPECT_EQ(client.sent.size(), cases.size()) << "nothing is due before a whole period";
    monotonicMs_ += 1;
    ServerRequest::UpdateLink();
    monotonicMs_ += period;
    ServerRequest::UpdateLink();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(std::count(client.sent.begin(), client.sent.end(), uids[i]), cases[i].sends) << i;
    }
    // Every UpdateLink call above reached the client, including the two at which no request was
    // due.
    EXPECT_EQ(client.updates, 4);

    ServerRequest::ClearOneTimeResponseListener();
    // Ten periods would make any surviving entry overdue, so an unchanged count shows that the
    // entries were removed and not merely postponed.
    monotonicMs_ += 10 * period;
    const std::size_t before = client.sent.size();
    ServerRequest::UpdateLink();
    EXPECT_EQ(client.sent.size(), before) << "cleared entries are gone, callbacks and all";
}

// The clock is the last server time plus the monotonic time passed since it arrived. Before the
// first server time it stays at 0, however far the monotonic clock has moved.
TEST_F(ServerRequestTest, TheServerClockTakesEveryServerTimeEarlierOrLaterAndRunsOnBetween) {
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 0);
    monotonicMs_ = 400;
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 0) << "nothing to run on before a response";

    // This anchors 90'000 at a monotonic 400, so those earlier 400 ms are not added to later
    // readings.
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, 1, 90'000), true);
    // Reading on each frame checks that a reading does not move the anchor: the offsets are 16, 32
    // and 48, ending at 90'048.
    for (int frame = 1; frame <= 3; ++frame) {
        monotonicMs_ += 16;
        EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 90'000 + 16 * frame);
    }
    EXPECT_EQ(GameUtils::CurrentServerTime(), 90'048) << "the game clock reads the facade's";

    // The false argument says that the response has no server time, so its 10 must be ignored. The
    // next answer's 80'000 is also behind the clock but is taken, because there the argument is
    // true.
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, 2, 10), false);
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 90'048) << "no server time, no move";
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, 3, 80'000), true);
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 80'000)
        << "the server corrects a clock that ran ahead";
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, 4, 200'000), true);
    monotonicMs_ += 1;
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 200'001);
}

TEST_F(ServerRequestTest, PauseStopsSendingAndAPvpPauseTellsTheServerOncePerPause) {
    // Without a networking client these queries give plain defaults instead of failing.
    EXPECT_FALSE(ServerRequest::CanSendRequest());
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::None);
    EXPECT_EQ(ServerRequest::GetPing(), 0);

    RecordingNetworkClient& client = GoOnline();
    client.authorized = true;
    EXPECT_TRUE(ServerRequest::CanSendRequest());
    EXPECT_EQ(ServerRequest::GetPing(), 40);

    // Both flags are set to show which one wins: the tutorial flag silences the pause even in a
    // PvP battle.
    ServerRequest::isTutorial = true;
    ServerRequest::isPvp = true;
    ServerRequest::DebugSetPause(true);
    EXPECT_FALSE(ServerRequest::CanSendRequest()) << "paused, though connected and authorized";
    EXPECT_TRUE(client.sent.empty()) << "a tutorial's pause sends nothing";
    ServerRequest::DebugSetPause(false);

    ServerRequest::isTutorial = false;
    // Pause, resume, pause gives two messages, one for each pause; the resume between them sends
    // nothing but lets the second pause count as a new one.
    ServerRequest::DebugSetPause(true);
    ServerRequest::DebugSetPause(false);
    ServerRequest::DebugSetPause(true);
    EXPECT_EQ(client.sent.size(), 2u);

    // Outside PvP a further resume and pause leave the count at 2, though sending was possible
    // before the pause.
    ServerRequest::isPvp = false;
    ServerRequest::DebugSetPause(false);
    ServerRequest::DebugSetPause(true);
    EXPECT_EQ(client.sent.size(), 2u);
}

// Three things must hold before a pause marks the device: a client exists, no tutorial is running,
// and the facade is told of the pause. The mark then stays until five seconds after the latest
// resume.
TEST_F(ServerRequestTest, AResumeMarksTheDeviceAwakeningForFiveSecondsFromTheLastResume) {
    ServerRequest::DebugSetPause(true);
    EXPECT_FALSE(deviceWakeupFromSleep_) << "no networking client: nothing to wake";
    GoOnline();
    ServerRequest::isTutorial = true;
    ServerRequest::DebugSetPause(true);
    EXPECT_FALSE(deviceWakeupFromSleep_) << "a tutorial's pause leaves the device alone";
    ServerRequest::isTutorial = false;

    ServerRequest::DebugSetPause(true);
    EXPECT_EQ(deviceWakeupFromSleep_, true);
    ServerRequest::DebugSetPause(false);
    engine_->StepFrames(3, 1.0f);
    EXPECT_EQ(deviceWakeupFromSleep_, true);
    ServerRequest::DebugSetPause(false);  // the window starts again
    // Seven seconds have now passed since the first resume but only four since the second, so the
    // mark must still stand; the two further seconds make six and end it.
    engine_->StepFrames(4, 1.0f);
    EXPECT_EQ(deviceWakeupFromSleep_, true);
    engine_->StepFrames(2, 1.0f);
    EXPECT_EQ(deviceWakeupFromSleep_, false);
}

// A pause ends the last resume's window, and the window is real time, whatever the game's speed.
TEST_F(ServerRequestTest, TheDeviceStaysAwakeningWhilePausedAndForFiveRealSecondsAfter) {
    GoOnline();
    ServerRequest::DebugSetPause(true);
    ServerRequest::DebugSetPause(false);
    engine_->StepFrames(3, 1.0f);
    ServerRequest::DebugSetPause(true);
    // Six seconds after the resume its five-second window would have run out, but the pause at
    // three seconds cancelled it.
    engine_->StepFrames(3, 1.0f);
    EXPECT_EQ(deviceWakeupFromSleep_, true) << "the first resume's window ended with the pause";

    // At half speed the six seconds stepped below are only three of game time, so a window
    // measured in game time would still be open at the last check.
    engine_->time().SetTimeScale(0.5f);
    ServerRequest::DebugSetPause(false);
    engine_->StepFrames(4, 1.0f);
    EXPECT_EQ(deviceWakeupFromSleep_, true);
    engine_->StepFrames(2, 1.0f);
    EXPECT_EQ(deviceWakeupFromSleep_, false) << "five seconds of real time, not of game time";
}

// The first wait's watchdog, its wait answered, must not end a later wait before its own time.
TEST_F(ServerRequestTest, EachWaitHasItsOwnWatchdog) {
    RecordingNetworkClient& client = GoOnline();
    // The parameter is in milliseconds and the engine steps in seconds.
    const float block = static_cast<float>(GameData::GameParameters::applicationBlockTime) / 1000.0f;
    ServerRequest::WaitForResponse(OperationCodes::ReconnectGame, "First");
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ReconnectGame, 1, 1), true);
    // In units of the block time, the first wait would expire at 1.0 and the second, begun at 0.5,
    // at 1.5. The check at 1.1 lies past the first limit and before the second; the last step
    // reaches 1.6 and lets the second expire.
    engine_->StepFrames(1, block * 0.5f);
    ServerRequest::WaitForResponse(OperationCodes::ReconnectGame, "Second");
    engine_->StepFrames(1, block * 0.6f);
    EXPECT_TRUE(loadedScenes_.empty());
    EXPECT_TRUE(ServerRequest::IsWaitingForResponse());
    EXPECT_EQ(client.state, PhotonClientState::Connected);
    engine_->StepFrames(1, block * 0.5f);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
}

// A reconnect's authorization is answered to the networking client alone: an entry for it would
// never be matched, one more after each reconnect.
TEST_F(ServerRequestTest, OnlyAFirstAuthorizationGetsAPendingEntry) {
    RecordingNetworkClient& client = GoOnline();
    // Two reconnects come before the first authorization, so any entry left by them would push the
    // final count above 1. All three are still sent.
    for (const bool reconnecting : {true, true, false}) {
        auto request = std::make_unique<AuthorizationRequest>();
        request->isRecconecting = reconnecting;
        ServerRequest::Execute(std::move(request));
    }
    EXPECT_EQ(client.sent.size(), 3u);
    EXPECT_EQ(ServerRequest::PendingRequests(), 1u);
}

// A wait is matched by operation code alone: the uids 8 and 9 belong to no request sent here, yet
// the second answer ends the wait.
TEST_F(ServerRequestTest, TheWatchdogLeavesForTheConnectionSceneUnlessItsResponseArrives) {
    RecordingNetworkClient& client = GoOnline();
    const float block = static_cast<float>(GameData::GameParameters::applicationBlockTime) / 1000.0f;
    ServerRequest::WaitForResponse(OperationCodes::ReconnectGame, "Reconnect");
    EXPECT_TRUE(log_.Contains("Reconnect:ReconnectGame: waiting for response from server..."));
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ShowSuggestion, 8, 1), true);
    EXPECT_TRUE(ServerRequest::IsWaitingForResponse()) << "another code does not answer it";
    ServerRequest::HandleServerResponse(Answer(OperationCodes::ReconnectGame, 9, 1), true);
    // Four half blocks run to twice the limit, so a watchdog that had outlived its answer would
    // have fired by now.
    engine_->StepFrames(4, block / 2);
    EXPECT_TRUE(loadedScenes_.empty());
    EXPECT_EQ(client.state, PhotonClientState::Connected);

    ServerRequest::WaitForResponse(OperationCodes::ReconnectGame, "Reconnect");
    // The steps stop at 0.9 and then 1.1 of the limit, one on each side of it. Expiry does three
    // things together: it loads the connection scene, disconnects the client and ends the wait.
    engine_->StepFrames(1, block * 0.9f);
    EXPECT_TRUE(loadedScenes_.empty());
    engine_->StepFrames(1, block * 0.2f);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
    EXPECT_EQ(client.state, PhotonClientState::Disconnected);
    EXPECT_FALSE(ServerRequest::IsWaitingForResponse());
}

TEST_F(ServerRequestTest, StateChangesAndEventsReachTheListenerWhenThereIsOne) {
    // The listener is set through a static call, so this local object reports to the one that the
    // fixture registered.
    ServerRequest facade;
    facade.OnPhotonStateChanged(PhotonClientState::Authorized);
    EXPECT_EQ(listener_.states, std::vector<PhotonClientState>{PhotonClientState::Authorized});
    EXPECT_TRUE(log_.Contains("OnPhotonStateChanged: Authorized"));

    // With no listener a state change is only logged and an event is dropped without a crash; the
    // old listener still exists, so its counts show that nothing more reached it.
    ServerRequest::SetPhotonListener(nullptr);
    facade.OnPhotonStateChanged(PhotonClientState::Disconnected);
    facade.OnServerEvent(std::make_shared<AbstractEvent>());
    EXPECT_TRUE(log_.Contains("No listener to handle status change"));
    EXPECT_EQ(listener_.states.size(), 1u);
    EXPECT_TRUE(listener_.events.empty());
}

// Random comes from the session's random number and SkullsMultiplier from the account's ratings,
// while the other two parameters tested give 0. A missing account, a missing discount table and an
// unlisted discount key also give 0.
TEST_F(ServerRequestTest, LevelSpecialParametersAndDiscountsComeFromTheSession) {
    using P = LevelData::SpecialParameters;
    ServerRequest::randomNumber = 417;
    EXPECT_EQ(ServerRequest::GetLevelSpecialParameter(P::SkullsMultiplier), 0) << "no account";
    ServerRequest::account = std::make_unique<AccountData>();
    // The ratings are indexed by the enumerator's number, hence the cast.
    ServerRequest::account->ratings[static_cast<std::size_t>(AccountData::PlayerRating::SkullsMultiplier)] =
        3;
    const struct {
        P parameter;
        std::int32_t value;
    } cases[] = {{P::Random, 417}, {P::Difficulty, 0}, {P::EnemiesCount, 0}, {P::SkullsMultiplier, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(ServerRequest::GetLevelSpecialParameter(c.parameter), c.value)
            << static_cast<int>(c.parameter);
    }

    EXPECT_EQ(ServerRequest::GetDiscount(0), 0) << "no table";
    ServerRequest::currentDiscounts = OrderedMap<std::int32_t, std::int32_t>{{0, 50}};
    EXPECT_EQ(ServerRequest::GetDiscount(0), 50);
    EXPECT_EQ(ServerRequest::GetDiscount(1), 0);
}

}  // namespace
}  // namespace BrasskeepServer
