// The networking client on its own, its peer replaced by a scripted one whose callbacks the tests
// make; each callback takes one frame (Update) to run, as on the network thread.

#include "services/link/photon_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/serializer/wire_bytes.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/responses/account_responses.h"
#include "tests/services/facade_fixture.h"
#include "tests/services/scripted_peer.h"
#include "tests/support/fixed_clock.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using Platform::Net::StatusCode;
using State = PhotonClientState;

// Fixture for one client built without its own network thread. A test plays the network: it calls
// the newest scripted peer's listener, the client queues that callback, and one Update runs it.
// The results show in the client's state, in what the peer recorded, in what the listener received
// and in the hooks' records below.
class PhotonClientTest : public FacadeTest {
  protected:
    // Some tests also call this by hand after TearDown to get a fresh client for each case of a
    // table, so anything a case may leave behind has to be cleared here or in TearDown.
    void SetUp() override {
        FacadeTest::SetUp();
        // Tests that go through several clients start each one afresh.
        loadedScenes_.clear();
        listener_.responses.clear();
        listener_.events.clear();
        listener_.states.clear();
        peers_.clear();
        // SetHooks returns the hooks it replaces; they are kept so that TearDown can put them
        // back. The lambdas capture this fixture, so they must not stay installed after it is
        // gone. In lobbyGameReady the increment runs only when lobby_ is true, so lobbyCalls_
        // counts just the events the lobby took.
        previousHooks_ = PhotonClient::SetHooks({
            .loadedSceneName = [this] { return sceneName_; },
            .loadConnectionScene = [this] { loadedScenes_.push_back("<connection>"); },
            .loadScene = [this](const std::string& scene) { loadedScenes_.push_back(scene); },
            .lobbyGameReady = [this](const GameReadyEvent&) { return lobby_ && ++lobbyCalls_ > 0; },
            .canShowMessageBox = [this] { return canShow_; },
            .showMessageBox = [this](const std::string& text) { shown_.push_back(text); },
        });
        // The last argument turns the client's network thread off, so callbacks come only from the
        // test. The constructor already makes a first peer, which is why Peer() works before any
        // Connect.
        client_ = std::make_unique<PhotonClient>(listener_, ScriptedPeers(peers_), false);
    }
    void TearDown() override {
        // The client goes first, while the hooks it may call and the listener it refers to still
        // exist; only then are the earlier hooks restored.
        client_.reset();
        PhotonClient::SetHooks(std::move(previousHooks_));
        FacadeTest::TearDown();
    }

    // The newest peer. Connect may replace the peer, so fetch it again after each Connect instead
    // of keeping the reference.
    ScriptedPeer& Peer() { return *peers_.back(); }
    // The callback alone changes nothing yet; the Update that follows runs it. That one Update is
    // enough only if nothing else is queued before it, since each frame takes one callback.
    void Status(StatusCode code) {
        Peer().listener.OnStatusChanged(code);
        client_->Update();
    }
    void Respond(OperationCodes code, std::int16_t returnCode, Platform::Net::Bytes parameters = {}) {
        Peer().listener.OnOperationResponse({.code = static_cast<std::uint8_t>(code),
                                             .returnCode = returnCode,
                                             .parameters = std::move(parameters)});
        client_->Update();
    }
    // Writes the event with the catalogue as a server would. The outer code stays 0 because the
    // event's id travels inside the parameters.
    void Event(const AbstractEvent& e) {
        Peer().listener.OnEvent({.code = 0, .parameters = WireBytes::Write(MessageCatalogue::WriteEvent(e))});
        client_->Update();
    }
    // Callers often pass a temporary, which dies when the statement ends, while the client may
    // still resend or hold that request later.
    void Execute(const AbstractOperation& request) { client_->ExecuteRequest(request); }
    static std::unique_ptr<AuthorizationRequest> Authorization(bool reconnecting) {
        auto request = std::make_unique<AuthorizationRequest>();
        request->isRecconecting = reconnecting;
        return request;
    }

    // Drives the client into `state` through the peer, as a connection would.
    void Reach(State state) {
        // A new client is already in None, so there is nothing to drive.
        if (state == State::None) {
            return;
        }
        // Disconnect has to be asked for before the status arrives; the same status without the
        // request would end in ConnectionError.
        if (state == State::Disconnected) {
            client_->Connect("127.0.0.1:5055", true);
            client_->Disconnect();
            Status(StatusCode::Disconnected);
            return;
        }
        client_->Connect("127.0.0.1:5055", true);
        // A timeout before Connected is enough to break the link, so a test starting from here has
        // sent no request on this peer.
        if (state == State::ConnectionError) {
            Status(StatusCode::Timeout);
            return;
        }
        if (state == State::Connecting) {
            return;
        }
        // From here each state builds on the one before: Authorized passes through Connecting,
        // Connected and EncryptionEstablished in turn.
        Status(StatusCode::Connected);
        if (state == State::Connected) {
            return;
        }
        Status(StatusCode::EncryptionEstablished);
        if (state == State::Authorized) {
            // Reaching Authorized leaves traces that later counts include: one entry in the peer's
            // sent list and one response at the listener.
            Execute(*Authorization(false));
            Respond(OperationCodes::Authorize, 0);
        }
    }

    std::unique_ptr<PhotonClient> client_;
    // Pointers to the peers the clients own, newest last. An older entry may point to a peer that
    // was already replaced, so only the last one is used, along with the size.
    std::vector<ScriptedPeer*> peers_;
    PhotonClientHooks previousHooks_;
    // SetUp does not reset this field or the ones below it, so a test that calls SetUp again keeps
    // their values from the case before.
    bool lobby_ = false;
    int lobbyCalls_ = 0;
    bool canShow_ = true;
    std::vector<std::string> shown_;
};

// Runs 20 statuses against 7 starting states, 140 cases, each on a fresh client.
TEST_F(PhotonClientTest, EveryStatusCodeInEveryState) {
    // Columns: None, Connecting, Connected, EncryptionEstablished, Authorized, ConnectionError,
    // Disconnected. ConnectionFailed is never set by the client, so no row starts there.
    const State states[] = {
        State::None,       State::Connecting,      State::Connected,   State::EncryptionEstablished,
        State::Authorized, State::ConnectionError, State::Disconnected};
    // One letter per state keeps a row readable beside its column. C is Connected, so Connecting
    // is G, and X marks ConnectionError.
    constexpr State N = State::None, C = State::Connected, E = State::EncryptionEstablished,
                    A = State::Authorized, X = State::ConnectionError, G = State::Connecting,
                    D = State::Disconnected;
    // after[i] is the state expected when the status arrives in states[i], so the order of the two
    // arrays must stay the same.
    struct Row {
        StatusCode status;
        State after[7];
    };
    // The rows fall into three groups. Connected and EncryptionEstablished set their state from
    // anywhere, the six queue warnings change nothing, and the rest end in error, a number with no
    // named status included. SendError fails even in Authorized because only the authorization was
    // sent, and that is not resent. Disconnected fails even in the last column because Reach has
    // already used up the requested disconnect.
    const Row rows[] = {
        {StatusCode::Connected, {C, C, C, C, C, C, C}},
        {StatusCode::EncryptionEstablished, {E, E, E, E, E, E, E}},
        {StatusCode::QueueOutgoingReliableWarning, {N, G, C, E, A, X, D}},
        {StatusCode::QueueOutgoingUnreliableWarning, {N, G, C, E, A, X, D}},
        {StatusCode::QueueOutgoingAcksWarning, {N, G, C, E, A, X, D}},
        {StatusCode::QueueIncomingReliableWarning, {N, G, C, E, A, X, D}},
        {StatusCode::QueueIncomingUnreliableWarning, {N, G, C, E, A, X, D}},
        {StatusCode::QueueSentWarning, {N, G, C, E, A, X, D}},
        {StatusCode::SendError, {X, X, X, X, X, X, X}},
        {StatusCode::Disconnected, {X, X, X, X, X, X, X}},
        {StatusCode::Timeout, {X, X, X, X, X, X, X}},
        {StatusCode::DisconnectedByServer, {X, X, X, X, X, X, X}},
        {StatusCode::DisconnectedByServerUserLimit, {X, X, X, X, X, X, X}},
        {StatusCode::DisconnectedByServerLogic, {X, X, X, X, X, X, X}},
        {StatusCode::ConnectFailed, {X, X, X, X, X, X, X}},
        {StatusCode::ConnectRefused, {X, X, X, X, X, X, X}},
        {StatusCode::Exception, {X, X, X, X, X, X, X}},
        {StatusCode::ReceiveException, {X, X, X, X, X, X, X}},
        {StatusCode::EncryptionFailed, {X, X, X, X, X, X, X}},
        {static_cast<StatusCode>(1099), {X, X, X, X, X, X, X}},
    };
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < std::size(states); ++column) {
            // Without a fresh client the state, flags and last request of one cell would leak into
            // the next.
            TearDown();
            SetUp();
            Reach(states[column]);
            // An assertion and not an expectation: if Reach missed its state, the result of the
            // status would say nothing about this cell.
            ASSERT_EQ(client_->GetState(), states[column]);
            Status(row.status);
            EXPECT_EQ(client_->GetState(), row.after[column])
                << static_cast<int>(row.status) << " in " << EnumName(states[column]);
        }
    }
}

TEST_F(PhotonClientTest, ARequestedDisconnectEndsDisconnectedAndAnyOtherInError) {
    Reach(State::Authorized);
    // The peer is told at once, before any Update, but the state changes only when the peer's
    // Disconnected status has been run.
    client_->Disconnect();
    EXPECT_EQ(Peer().disconnects, 1);
    Status(StatusCode::Disconnected);
    EXPECT_EQ(client_->GetState(), State::Disconnected);
    // The flag was for that one disconnect only.
    Reach(State::EncryptionEstablished);
    // The same status as above, this time without a Disconnect call, so it counts as a broken
    // link.
    Status(StatusCode::Disconnected);
    EXPECT_EQ(client_->GetState(), State::ConnectionError);
}

TEST_F(PhotonClientTest, ConnectPicksTheApplicationOfItsTransportAndStartsTheExchange) {
    // False selects UDP and the game server's application; the later Connect with true selects the
    // login server's.
    client_->Connect("10.0.0.1:4530", false);
    EXPECT_EQ(Peer().transport, Platform::Net::Transport::Udp);
    EXPECT_EQ(Peer().applicationName, "BrasskeepServer");
    // The client answers Connected by asking the peer to start encryption, with no call from
    // outside.
    Status(StatusCode::Connected);
    EXPECT_EQ(Peer().encryptionStarts, 1);
    EXPECT_EQ(client_->GetPing(), 250);

    // Connected and Authorized keep their connection; EncryptionEstablished makes a new one.
    const std::size_t made = peers_.size();
    // In Connected this call is ignored: no peer is made, and the new address and transport have
    // no effect.
    client_->Connect("10.0.0.1:4531", true);
    EXPECT_EQ(peers_.size(), made);
    Status(StatusCode::EncryptionEstablished);
    client_->Connect("10.0.0.1:4531", true);
    EXPECT_EQ(peers_.size(), made + 1);
    EXPECT_EQ(Peer().applicationName, "BrasskeepLoginServer");
    EXPECT_EQ(client_->GetState(), State::Connecting);

    // An empty address fails inside Connect itself. The state is checked without an Update, so no
    // callback from a peer is involved.
    client_->Connect("", true);
    EXPECT_EQ(client_->GetState(), State::ConnectionError);
    EXPECT_TRUE(log_.Contains("Invalid server adress: "));
}

TEST_F(PhotonClientTest, SendErrorsResendTheLastRequestThreeTimesThenHoldIt) {
    Reach(State::Authorized);
    Execute(GetDailyRewardRequest());
    ASSERT_EQ(Peer().sent.size(), 2u);  // the authorization, then the request
    // Attempts are logged from 0. The two requests already sent grow to 3, 4 and 5 over the three
    // resends, and the state stays Authorized throughout.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Status(StatusCode::SendError);
        EXPECT_TRUE(log_.Contains("SendRequestAttempts = " + std::to_string(attempt)));
        EXPECT_EQ(client_->GetState(), State::Authorized);
    }
    EXPECT_EQ(Peer().sent.size(), 5u);
    // The fourth error finds the resends used up: nothing more is sent, the link counts as broken
    // and the request is kept for the next connection.
    Status(StatusCode::SendError);
    EXPECT_EQ(Peer().sent.size(), 5u);
    EXPECT_EQ(client_->GetState(), State::ConnectionError);

    // The held request goes out once when a reconnect's authorization succeeds.
    const std::size_t responses = listener_.responses.size();
    client_->Connect("127.0.0.1:5055", true);
    Status(StatusCode::Connected);
    Status(StatusCode::EncryptionEstablished);
    // The request must be marked as reconnecting; its successful answer is what releases the held
    // request.
    Execute(*Authorization(true));
    Respond(OperationCodes::Authorize, 0);
    // A new peer starts with an empty list, so it shows exactly the authorization and then the
    // held request, once and in that order.
    EXPECT_EQ(Peer().sent,
              (std::vector<std::uint8_t>{13, static_cast<std::uint8_t>(OperationCodes::GetDailyReward)}));
    EXPECT_EQ(client_->GetState(), State::Authorized);
    EXPECT_EQ(listener_.responses.size(), responses);  // the reconnect's answer is the client's own
}

// Two of the three resends are used before the response. Without a reset the next error would log
// attempt 2 instead of 0.
TEST_F(PhotonClientTest, AResponseResetsTheResendCount) {
    Reach(State::Authorized);
    Execute(GetDailyRewardRequest());
    Status(StatusCode::SendError);
    Status(StatusCode::SendError);
    Respond(OperationCodes::GetDailyReward, 0);
    Execute(GetDailyRewardRequest());
    // The first error of this test already logged attempt 0, so the old lines must go or the check
    // would pass on them.
    log_.Clear();
    Status(StatusCode::SendError);
    EXPECT_TRUE(log_.Contains("SendRequestAttempts = 0"));
}

// Both requests are sent, but neither is remembered for a resend, so the first send error breaks
// the link at once instead of after three retries.
TEST_F(PhotonClientTest, LoginAndAuthorizationAreNeverTheLastRequest) {
    Reach(State::EncryptionEstablished);
    Execute(LoginRequest());
    Execute(*Authorization(false));
    Status(StatusCode::SendError);
    EXPECT_EQ(Peer().sent.size(), 2u);  // nothing to resend
    EXPECT_EQ(client_->GetState(), State::ConnectionError);
}

// There is room for one held request. The first fills it without touching the peer; a second,
// different one makes the client ask for a disconnect, so the status that follows ends in
// Disconnected and not in ConnectionError.
TEST_F(PhotonClientTest, WhileDownTheFirstRequestIsHeldAndTheSecondGivesTheLinkUp) {
    Reach(State::ConnectionError);
    Execute(GetDailyRewardRequest());
    EXPECT_TRUE(Peer().sent.empty());
    EXPECT_EQ(Peer().disconnects, 0);
    Execute(GetDailyRewardRequest());
    EXPECT_EQ(Peer().disconnects, 1);
    Status(StatusCode::Disconnected);
    EXPECT_EQ(client_->GetState(), State::Disconnected);
}

TEST_F(PhotonClientTest, TheHeldRequestResentWhileDownIsStillOneRequest) {
    // Held from the last request when the link broke, and as the first one sent while down.
    for (const bool sentBefore : {true, false}) {
        TearDown();
        SetUp();
        // One named request, so every Execute of it below carries the same requestUID.
        const GetDailyRewardRequest held;
        if (sentBefore) {
            Reach(State::Authorized);
            Execute(held);
            // The timeout turns the last request sent into the held one, so the slot is filled
            // without an Execute while down.
            Status(StatusCode::Timeout);
        } else {
            Reach(State::ConnectionError);
            Execute(held);
        }
        Execute(held);  // the facade's resend countdown
        Execute(held);
        EXPECT_EQ(Peer().disconnects, 0) << sentBefore;
        // A new request with its own uid is what counts as the second one and gives the link up.
        Execute(GetDailyRewardRequest());
        EXPECT_EQ(Peer().disconnects, 1) << sentBefore;
    }
}

TEST_F(PhotonClientTest, AnAuthorizationIsNeverHeld) {
    Reach(State::ConnectionError);
    // This request is dropped and leaves the slot free, so the next one is the first to be held
    // and no disconnect follows.
    Execute(*Authorization(false));
    // Had it been held, this one would give the link up.
    Execute(GetDailyRewardRequest());
    EXPECT_EQ(Peer().disconnects, 0);
}

// Each case breaks the link with a request held, reconnects, and answers the reconnecting
// authorization with its return code. Only 0 sends the held request and reaches Authorized; 1 and
// 2 alike drop the connection.
TEST_F(PhotonClientTest, AReconnectsAuthorizationAuthorizesOnlyOnSuccess) {
    struct Case {
        std::int16_t returnCode;
        State state;
        bool heldSent;
        bool dropped;
    };
    const Case cases[] = {
        {0, State::Authorized, true, false},
        {2, State::Disconnected, false, true},
        {1, State::Disconnected, false, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Reach(State::Authorized);
        Execute(GetDailyRewardRequest());
        Status(StatusCode::Timeout);  // the request is held
        client_->Connect("127.0.0.1:5055", true);
        Status(StatusCode::Connected);
        Status(StatusCode::EncryptionEstablished);
        Execute(*Authorization(true));
        Respond(OperationCodes::Authorize, c.returnCode);
        // Counts the new peer's list only: 2 is the authorization and the held request, 1 is the
        // authorization alone.
        EXPECT_EQ(Peer().sent.size(), c.heldSent ? 2u : 1u) << c.returnCode;
        EXPECT_EQ(Peer().disconnects, c.dropped ? 1 : 0) << c.returnCode;
        if (c.dropped) {
            // The peer's report is still needed to finish the disconnect the client asked for;
            // only then is the state Disconnected.
            Status(StatusCode::Disconnected);
            EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
        }
        EXPECT_EQ(client_->GetState(), c.state) << c.returnCode;
    }
}

TEST_F(PhotonClientTest, ConnectEndsAReconnectUnderWay) {
    Reach(State::EncryptionEstablished);
    // Starts a reconnect that never gets its answer. The timeout then breaks the link with the
    // reconnect still marked as under way, and Connect has to clear that mark.
    Execute(*Authorization(true));
    Status(StatusCode::Timeout);
    client_->Connect("127.0.0.1:5055", true);
    Status(StatusCode::Connected);
    Status(StatusCode::EncryptionEstablished);
    // Without the mend the reconnect flag would hold this request instead of sending it.
    Execute(GetDailyRewardRequest());
    EXPECT_EQ(Peer().sent,
              std::vector<std::uint8_t>{static_cast<std::uint8_t>(OperationCodes::GetDailyReward)});
}

TEST_F(PhotonClientTest, AFailedOrUnreadableResponseDropsTheConnectionAndReturnsToTheConnectionScene) {
    DataDictionary wrongKind;
    // This dictionary decodes well, but its request uid is a string where a number is expected, so
    // the failure comes one step later than for bytes that do not decode at all.
    wrongKind.Set(AbstractOperation::KEY_REQUEST_UID, std::string("not a number"));
    struct Case {
        const char* name;
        std::int16_t returnCode;
        Platform::Net::Bytes parameters;
    };
    // One case for each stage at which an answer can fail: its return code, the decoding of its
    // bytes, and the reading of its fields.
    const Case cases[] = {
        {"refused", 3, {}},
        {"undecodable", 0, {0xFF, 0x01}},
        {"unreadable", 0, WireBytes::Write(wrongKind)},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Reach(State::Authorized);
        // An answer that cannot be read fails like a refusal: no pending entry stays to be resent.
        bool called = false;
        std::unique_ptr<AbstractOperation> pending = std::make_unique<GetDailyRewardRequest>();
        const std::int64_t uid = pending->requestUID;
        // Registers a pending request with a callback, so the test can tell an entry that was
        // removed from one that was answered.
        ServerRequest::LocalSetOneTimeResponseListener([&called](const AbstractResponse&) { called = true; },
                                                       uid, pending);
        Respond(OperationCodes::GetDailyReward, c.returnCode, c.parameters);
        EXPECT_EQ(ServerRequest::PendingRequests(), 0u) << c.name;
        EXPECT_FALSE(called) << c.name;
        EXPECT_EQ(listener_.responses.size(), 1u) << c.name;  // the authorization's alone
        EXPECT_EQ(Peer().disconnects, 1) << c.name;
        Status(StatusCode::Disconnected);
        EXPECT_EQ(client_->GetState(), State::Disconnected) << c.name;
        EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"}) << c.name;
    }
    // Already there: nothing is loaded again.
    TearDown();
    SetUp();
    sceneName_ = "ConnectionScene";
    Reach(State::Authorized);
    Respond(OperationCodes::GetDailyReward, 1);
    Status(StatusCode::Disconnected);
    EXPECT_TRUE(loadedScenes_.empty());
}

// The authorization's answer is responses[0], so this one is responses[1]. Its uid of 77 comes out
// of the parameters, and it reaches the listener though no request with that uid was sent.
TEST_F(PhotonClientTest, AGoodResponseReachesTheListener) {
    Reach(State::Authorized);
    DataDictionary parameters;
    parameters.Set(AbstractOperation::KEY_REQUEST_UID, std::int64_t{77});
    parameters.Set(0, std::int32_t{12});  // the next reward day
    Respond(OperationCodes::GetDailyReward, 0, WireBytes::Write(parameters));
    ASSERT_EQ(listener_.responses.size(), 2u);
    EXPECT_EQ(listener_.responses[1]->requestUID, 77);
    EXPECT_EQ(Peer().disconnects, 0);
}

// A listener's own failure on an answer that was read is not the link's.
TEST_F(PhotonClientTest, AListenerThatThrowsOnAReadAnswerIsLoggedAndTheLinkStays) {
    class Throwing final : public IPhotonListener {
      public:
        void OnServerEvent(const std::shared_ptr<AbstractEvent>&) override {}
        void OnServerResponse(const AbstractResponse&) override {
            throw std::runtime_error("listener broke");
        }
        void OnPhotonStateChanged(PhotonClientState) override {}
    } throwing;
    // This client has a listener of its own, so it needs its own peer list; the fixture's client
    // stays unused. No Connect is made, since the peer from the constructor can already deliver a
    // response.
    std::vector<ScriptedPeer*> peers;
    PhotonClient client(throwing, ScriptedPeers(peers), false);
    std::unique_ptr<AbstractOperation> pending = std::make_unique<GetDailyRewardRequest>();
    // An entry that must survive. A failed or unreadable answer would remove it and disconnect, so
    // one entry left and no disconnect show that the listener's exception took another path.
    ServerRequest::LocalSetOneTimeResponseListener({}, pending->requestUID, pending);
    DataDictionary parameters;
    parameters.Set(AbstractOperation::KEY_REQUEST_UID, std::int64_t{77});
    parameters.Set(0, std::int32_t{12});
    peers.back()->listener.OnOperationResponse(
        {.code = static_cast<std::uint8_t>(OperationCodes::GetDailyReward),
         .returnCode = 0,
         .parameters = WireBytes::Write(parameters)});
    client.Update();
    EXPECT_EQ(peers.back()->disconnects, 0);
    EXPECT_TRUE(log_.Contains("listener broke"));
    EXPECT_EQ(ServerRequest::PendingRequests(), 1u);
}

// The facade's server clock moves only on the server's time; a login channel answer carries none.
TEST_F(PhotonClientTest, OnlyAResponseHoldingTheServersTimeMovesTheFacadesClock) {
    // The device clock is far from the server times used here, so a time taken from the device
    // could not pass for 0 or 123456.
    const ScopedClock deviceAhead(63'900'000'000'000);
    // Here the facade itself is the client's listener, because its clock is what is being checked.
    ServerRequest facade;
    std::vector<ScriptedPeer*> peers;
    PhotonClient client(facade, ScriptedPeers(peers), false);
    const auto respond = [&](const DataDictionary& parameters) {
        peers.back()->listener.OnOperationResponse(
            {.code = static_cast<std::uint8_t>(OperationCodes::GetDailyReward),
             .returnCode = 0,
             .parameters = WireBytes::Write(parameters)});
        client.Update();
    };
    DataDictionary parameters;
    parameters.Set(AbstractOperation::KEY_REQUEST_UID, std::int64_t{5});
    parameters.Set(0, std::int32_t{12});
    respond(parameters);
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 0) << "no key 249, no move";
    // The same answer again, now with the server's time added, so the timestamp is the only
    // difference between 0 and 123456.
    parameters.Set(AbstractOperation::KEY_SERVER_TIMESTAMP_UTC, std::int64_t{123'456});
    respond(parameters);
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 123'456);

    const GetDailyRewardRequest request;
    client.ExecuteRequest(request);  // held, and recorded for a generic answer
    // A generic success answer names only the request's uid. It is turned into a response without
    // a time, and the clock has to stay at 123456.
    peers.back()->listener.OnEvent(LoginChannelEvent(BrasskeepCommon::SuccessResponse(request.requestUID)));
    client.Update();
    EXPECT_EQ(ServerRequest::GetCurrentServerTimeInMillisUTC(), 123'456);
}

// Giving the link up while it is down disconnects a peer that reports nothing; the next link's
// first break is a real one, which the connection flow rebuilds.
TEST_F(PhotonClientTest, ALinkGivenUpWhileDownStillBreaksForRealOnTheNextConnection) {
    // The second request asks the peer to disconnect, but no status ever comes to use up that
    // request. If the mark outlived Connect, the later timeout would be taken for the requested
    // disconnect and end in Disconnected.
    Reach(State::ConnectionError);
    Execute(GetDailyRewardRequest());
    Execute(GetDailyRewardRequest());
    client_->Connect("127.0.0.1:5055", true);
    Status(StatusCode::Connected);
    Status(StatusCode::EncryptionEstablished);
    Status(StatusCode::Timeout);
    EXPECT_EQ(client_->GetState(), State::ConnectionError);
}

// The refused answer asks for a return to the connection scene, which is already loaded, so
// nothing is loaded. That wish must end there: if it stayed set, the timeout after the change to
// the lobby would load the scene.
TEST_F(PhotonClientTest, AFailureInTheConnectionSceneDoesNotThrowALaterBreakBackToIt) {
    sceneName_ = "ConnectionScene";
    Reach(State::Authorized);
    Respond(OperationCodes::GetDailyReward, 1);
    Status(StatusCode::Disconnected);
    EXPECT_TRUE(loadedScenes_.empty());
    sceneName_ = "Lobby";
    client_->Connect("127.0.0.1:5055", true);
    Status(StatusCode::Connected);
    Status(StatusCode::EncryptionEstablished);
    Status(StatusCode::Timeout);
    EXPECT_TRUE(loadedScenes_.empty()) << "a break in the lobby is the connection flow's to rebuild";
}

TEST_F(PhotonClientTest, EachGameReadyEventSetsThePvpFlag) {
    GameReadyEvent rated;
    rated.missionId = GameData::MissionsDB::GetAll().front()->id;
    rated.opponentData = GameReadyEvent::OpponentData();
    // A copy without opponent data, the only difference between the two events, so the flag must
    // follow from that field. The rated event is handled first because a flag that is never
    // cleared would pass in the other order.
    GameReadyEvent campaign = rated;
    campaign.opponentData.reset();
    PhotonClient::HandleGameReadyEvent(rated);
    EXPECT_TRUE(ServerRequest::isPvp);
    PhotonClient::HandleGameReadyEvent(campaign);
    EXPECT_FALSE(ServerRequest::isPvp) << "a campaign battle after a rated one";
}

// An answer takes the converter's pair with it, so a late error for its request (a resend's, say)
// is dropped with a warning instead of failing the link.
TEST_F(PhotonClientTest, ALateErrorForAnAnsweredRequestIsDroppedAndTheLinkStays) {
    // The converter's record of sent requests is shared between clients, so pairs left by earlier
    // tests are cleared first.
    ProtocolConverter::ResetForTests();
    Reach(State::Authorized);
    const GetDailyRewardRequest request;
    Execute(request);
    DataDictionary parameters;
    parameters.Set(AbstractOperation::KEY_REQUEST_UID, request.requestUID);
    parameters.Set(0, std::int32_t{12});
    // Answering the request removes its pair. An error for a request still recorded would instead
    // be a failed response and disconnect.
    Respond(OperationCodes::GetDailyReward, 0, WireBytes::Write(parameters));
    Peer().listener.OnEvent(LoginChannelEvent(BrasskeepCommon::ErrorResponse(request.requestUID, "late")));
    client_->Update();
    EXPECT_EQ(Peer().disconnects, 0);
    EXPECT_TRUE(log_.Contains("already answered"));
}

TEST_F(PhotonClientTest, AnUndecodableEventIsDroppedAlone) {
    Reach(State::Authorized);
    DataDictionary noId;
    noId.Set(3, std::int32_t{1});
    // The first set of bytes does not decode; the second decodes but has no event id. Each costs
    // one logged error and nothing else.
    for (const Platform::Net::Bytes& parameters : {Platform::Net::Bytes{0xFF}, WireBytes::Write(noId)}) {
        Peer().listener.OnEvent({.code = 0, .parameters = parameters});
        client_->Update();
    }
    EXPECT_TRUE(listener_.events.empty());
    EXPECT_EQ(Peer().disconnects, 0);
    EXPECT_EQ(client_->GetState(), State::Authorized);
    EXPECT_EQ(log_.Errors().size(), 2u);
}

// The id the client dispatches on and the class it builds come from two keys; an event with the
// id of a game-ready or server message but another class was once taken for one.
TEST_F(PhotonClientTest, AnEventOfAnotherClassThanItsIdIsDroppedAlone) {
    Reach(State::Authorized);
    for (const EventId id : {EventId::GameReady, EventId::MessageFromServer}) {
        // The plain base class is written under an id that promises a derived one. The checks
        // below show that neither the scene nor the message handler ran and that the listener got
        // nothing.
        Event(AbstractEvent(id));
    }
    EXPECT_TRUE(listener_.events.empty());
    EXPECT_TRUE(loadedScenes_.empty());
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(log_.Errors().size(), 2u);
    EXPECT_EQ(client_->GetState(), State::Authorized);
}

TEST_F(PhotonClientTest, EventsForTheWholeApplicationStayWithTheClient) {
    Reach(State::Authorized);
    // The connection is kept and only the authorization is lost, so the client falls back one step
    // and a new authorization could follow on the same link.
    Event(AbstractEvent(EventId::Deauthorized));
    EXPECT_EQ(client_->GetState(), State::EncryptionEstablished);
    EXPECT_EQ(listener_.states.back(), State::Authorized);  // the listener was not told
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});

    Event(AchievementEvent());
    EXPECT_TRUE(listener_.events.empty());

    GameReadyEvent ready;
    ready.missionId = GameData::MissionsDB::GetAll().front()->id;
    ready.team = 2;
    ready.randomNumber = 41;
    const GameReadyEvent::OpponentData opponent;
    ready.opponentData = opponent;
    // When the lobby does not take the event, the client loads one scene itself; when it does, the
    // client loads none. The battle's values are stored in the facade either way.
    for (const bool lobby : {false, true}) {
        lobby_ = lobby;
        loadedScenes_.clear();
        Event(ready);
        EXPECT_EQ(ServerRequest::receivedTeam, 2);
        EXPECT_EQ(ServerRequest::randomNumber, 41);
        EXPECT_TRUE(ServerRequest::isPvp);
        EXPECT_EQ(loadedScenes_.size(), lobby ? 0u : 1u);
    }
    // The first round does not count, because the hook increments only while lobby_ is true.
    EXPECT_EQ(lobbyCalls_, 1);
    EXPECT_TRUE(listener_.events.empty());

    MessageFromServerEvent message;
    message.messageType = MessageFromServerEvent::MessageType::SystemMessage;
    message.systemMessage = "Back at noon";
    // Unlike the events above, a server message is shown and also passed on, so it is the first
    // event the listener receives.
    Event(message);
    EXPECT_EQ(shown_, std::vector<std::string>{"Back at noon"});
    ASSERT_EQ(listener_.events.size(), 1u);
    EXPECT_EQ(listener_.events[0]->id, EventId::MessageFromServer);
}

TEST_F(PhotonClientTest, AServerMessageWaitsForAFreeMessageBoxAndOnlyTheLastOneIsShown) {
    Reach(State::Authorized);
    canShow_ = false;
    MessageFromServerEvent first;
    first.messageType = MessageFromServerEvent::MessageType::SystemMessage;
    first.systemMessage = "first";
    MessageFromServerEvent second = first;
    second.systemMessage = "second";
    Event(first);
    Event(second);
    // A frame with no new callback still checks for a waiting message, which must stay unshown
    // while the box is taken.
    client_->Update();
    EXPECT_TRUE(shown_.empty());
    canShow_ = true;
    client_->Update();
    // One frame more than needed, to show that the message is cleared once shown and does not
    // appear twice.
    client_->Update();
    EXPECT_EQ(shown_, std::vector<std::string>{"second"});
}

TEST_F(PhotonClientTest, AServerMessageOfAnUnknownTypeShowsItsNumber) {
    Reach(State::Authorized);
    MessageFromServerEvent message;
    // A number outside the named types, as a server could send. The text must carry the number,
    // the data and the system message, which is empty here.
    message.messageType = static_cast<MessageFromServerEvent::MessageType>(7);
    message.data = 3;
    Event(message);
    EXPECT_EQ(shown_, std::vector<std::string>{"Unhandled server message: 7, data=3, systemMessage="});
}

TEST_F(PhotonClientTest, TenCallbacksTakeTenFrames) {
    Reach(State::Authorized);
    for (int i = 0; i < 10; ++i) {
        // All ten callbacks are queued before the first Update. After frame 3, for example, the
        // listener must have exactly 3 events: running them all at once or skipping a frame would
        // both fail.
        Peer().listener.OnEvent({.code = 0,
                                 .parameters = WireBytes::Write(MessageCatalogue::WriteEvent(
                                     AbstractEvent(EventId::MissionCompleted)))});
    }
    for (std::size_t frame = 1; frame <= 10; ++frame) {
        client_->Update();
        EXPECT_EQ(listener_.events.size(), frame);
    }
}

TEST_F(PhotonClientTest, AServerThatSendsMoreThanTheMainThreadTakesEndsTheConnection) {
    Reach(State::Authorized);
    DataDictionary big;
    big.Set(3, std::vector<std::uint8_t>(1024 * 1024, 0x42));
    const Platform::Net::Bytes parameters = WireBytes::Write(big);
    constexpr std::size_t kSent = 40;  // MiB, more than twice the bound
    // No Update runs in this loop, so the queue can only grow until the client stops taking events
    // in.
    for (std::size_t i = 0; i < kSent; ++i) {
        Peer().listener.OnEvent({.code = 0, .parameters = parameters});
    }
    // The queue may pass the bound by at most one payload.
    EXPECT_LE(client_->QueuedActions() * parameters.size(),
              PhotonClient::MAX_QUEUED_BYTES + parameters.size());
    // Runs what was queued. The frame limit keeps the test from looping forever if the queue never
    // empties.
    for (std::size_t frame = 0; frame < kSent && client_->QueuedActions() > 0; ++frame) {
        client_->Update();
    }
    // Many events arrive over the bound, but the connection is dropped once.
    EXPECT_EQ(Peer().disconnects, 1);
    const std::vector<std::string> errors = log_.Errors();
    // Searched for among all errors, because the queued events have no id and are logged as errors
    // of their own.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
        return line.find("more than the client takes in") != std::string::npos;
    }));
    Status(StatusCode::Disconnected);
    EXPECT_EQ(client_->GetState(), State::Disconnected);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
}

TEST_F(PhotonClientTest, LoginChannelAnswersAreHandledAsResponses) {
    using BrasskeepCommon::ErrorResponse;
    using BrasskeepCommon::SuccessResponse;
    namespace Login = BrasskeepCommon::Login;
    ProtocolConverter::ResetForTests();

    // A login answer reaches the listener as the login response.
    Reach(State::EncryptionEstablished);
    Peer().listener.OnEvent(
        LoginChannelEvent(Login::LoginResponse(0, Login::LoginError::None, "127.0.0.1:6000")));
    client_->Update();
    ASSERT_EQ(listener_.responses.size(), 1u);
    // The cast to a reference throws if the client built another response class, so it checks the
    // type as well.
    const auto& login = dynamic_cast<const Operations::LoginResponse&>(*listener_.responses[0]);
    EXPECT_EQ(login.gameServerAdress, "127.0.0.1:6000");

    // Every request sent is recorded, so a generic answer finds its code.
    const GetDailyRewardRequest answered;
    Execute(answered);
    // The answer holds only the uid. The code GetDailyReward that is checked below is looked up
    // from the record Execute made.
    Peer().listener.OnEvent(LoginChannelEvent(SuccessResponse(answered.requestUID)));
    client_->Update();
    ASSERT_EQ(listener_.responses.size(), 2u);
    EXPECT_EQ(listener_.responses[1]->code, OperationCodes::GetDailyReward);
    EXPECT_EQ(listener_.responses[1]->requestUID, answered.requestUID);

    // An error answer is a failed response; one for an unknown request is dropped alone.
    Peer().listener.OnEvent(LoginChannelEvent(ErrorResponse(answered.requestUID + 1000, "no such request")));
    client_->Update();
    EXPECT_EQ(Peer().disconnects, 0);
    const GetDailyRewardRequest refused;
    Execute(refused);
    // The uid is on record this time, so the error becomes a failed response: the listener still
    // has two responses and the peer is told to disconnect.
    Peer().listener.OnEvent(LoginChannelEvent(ErrorResponse(refused.requestUID, "refused")));
    client_->Update();
    EXPECT_EQ(listener_.responses.size(), 2u);
    EXPECT_EQ(Peer().disconnects, 1);
}

// The peer of a broken link reports nothing more, so no Status is made here. The client has to
// reach Disconnected by itself on the next Update and tell the listener.
TEST_F(PhotonClientTest, ADisconnectAskedForOnABrokenLinkIsReported) {
    Reach(State::ConnectionError);
    client_->Disconnect();
    client_->Update();
    EXPECT_EQ(client_->GetState(), State::Disconnected);
    EXPECT_EQ(listener_.states.back(), State::Disconnected);
}

// A network thread waiting on its peer: a Connect wakes the wait on the peer it replaces, and the
// client's end wakes the current one, so neither waits out the service period.
TEST_F(PhotonClientTest, AConnectAndTheClientsEndWakeTheNetworkThreadsWait) {
    using namespace std::chrono_literals;
    // State shared by the test and the client's network thread. Everything in it is read and
    // written under the mutex, and changed is notified on each new wait and each wake.
    struct Wakes {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<int> woken;     // by peer, in creation order
        std::vector<int> waiting;   // waits begun, by peer
        std::vector<bool> pending;  // a wake not yet taken by a wait
    };
    // A peer that does nothing but wait and be woken, so the time a wait takes depends only on the
    // client's calls to Wake.
    class WaitingPeer final : public Platform::Net::IPeer {
      public:
        WaitingPeer(Wakes& wakes, std::size_t index) : wakes_(wakes), index_(index) {}
        bool Connect(const std::string&, const std::string&) override { return true; }
        bool EstablishEncryption() override { return true; }
        bool SendOperation(const Platform::Net::OperationRequest&, std::uint8_t) override { return true; }
        void Disconnect() override {}
        int PingInterval() const override { return 0; }
        void Service() override {}
        // Only a Wake ends it, however long the period.
        void Wait(std::chrono::milliseconds) override {
            std::unique_lock lock(wakes_.mutex);
            ++wakes_.waiting[index_];
            wakes_.changed.notify_all();
            // The predicate is checked before sleeping, so a wake that came before the wait is not
            // lost. The period passed in is ignored; the 5 seconds only keep a missed wake from
            // hanging the test.
            wakes_.changed.wait_for(lock, 5s, [&] { return wakes_.pending[index_]; });
            wakes_.pending[index_] = false;
        }
        void Wake() override {
            const std::lock_guard lock(wakes_.mutex);
            ++wakes_.woken[index_];
            wakes_.pending[index_] = true;
            wakes_.changed.notify_all();
        }

      private:
        Wakes& wakes_;
        std::size_t index_;
    };
    Wakes wakes;
    const auto factory = [&wakes](Platform::Net::IPeerListener&, Platform::Net::Transport) {
        // Adds this peer's slot to all three lists under the lock, since the network thread may be
        // reading them. The index is the new size less one: 0 for the constructor's peer, 1 for
        // the one Connect makes.
        const std::lock_guard lock(wakes.mutex);
        wakes.woken.push_back(0);
        wakes.waiting.push_back(0);
        wakes.pending.push_back(false);
        return std::make_unique<WaitingPeer>(wakes, wakes.woken.size() - 1);
    };
    const auto waitingOn = [&wakes](std::size_t peer) {
        std::unique_lock lock(wakes.mutex);
        // The size is tested first because the slot of a peer not yet made does not exist. The
        // result is false after 5 seconds.
        return wakes.changed.wait_for(lock, 5s,
                                      [&] { return wakes.waiting.size() > peer && wakes.waiting[peer] > 0; });
    };
    // Declared after wakes, so even if an assertion returns early the client and its thread end
    // before the data they use.
    auto threaded = std::make_unique<PhotonClient>(listener_, factory, true);
    // Connect may come only after the thread has begun waiting on the first peer; otherwise the
    // test would not show that it wakes a wait under way.
    ASSERT_TRUE(waitingOn(0));
    threaded->Connect("127.0.0.1:5055", true);
    // The thread left the replaced peer's wait and waits on the new one.
    ASSERT_TRUE(waitingOn(1));
    const auto ending = std::chrono::steady_clock::now();
    threaded.reset();
    // The limit lies below the 5 seconds after which a wait gives up by itself, so a missing wake
    // shows as a failure here.
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 4s);
    const std::lock_guard lock(wakes.mutex);
    // Each peer was woken exactly once: the first by Connect, the second by the client's end.
    EXPECT_EQ(wakes.woken, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace BrasskeepTest
