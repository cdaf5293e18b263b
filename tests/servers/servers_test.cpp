// The login server and the game server against the real request facade and networking client
// over 127.0.0.1: the login, the authorization, account requests and every scripted fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/serializer/wire_bytes.h"
#include "platform/net/peer.h"
#include "protocol/requests/account_requests.h"
#include "protocol/responses/account_responses.h"
#include "servers/account_writer.h"
#include "servers/faulty_link.h"
#include "tests/servers/servers_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;
using LoginError = Operations::LoginResponse::LoginError;

// Looks for the marker that the fixture's loadConnectionScene hook records. It may stand anywhere
// in the list, so scenes loaded before or after it do not matter.
bool LeftForConnectionScene(const std::vector<std::string>& scenes) {
    return std::find(scenes.begin(), scenes.end(), "<connection>") != scenes.end();
}

TEST_F(ServersTest, TheLoginNamesTheGameServerWhoseAuthorizationBringsTheLoginsAccount) {
    Connect("ada");
    // The login's answer can still be read after the move to the game server, because the
    // listener's list spans both connections.
    const auto* login = Last<Operations::LoginResponse>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->gameServerAdress, servers_->GameAddress());
    const auto* authorized = Last<AuthorizationResponse>();
    ASSERT_NE(authorized, nullptr);
    EXPECT_EQ(authorized->error, AuthorizationResponse::AuthorizationError::None);
    EXPECT_EQ(authorized->account->name, "Wanderer");
    ASSERT_TRUE(servers_->Game()->AccountOf("ada").has_value());
    // Comparing the cash on both sides shows that the client was sent the account the game server
    // holds for this login, and not just a default one with the same name.
    EXPECT_EQ(servers_->Game()->AccountOf("ada")->cash, authorized->account->cash);
}

TEST_F(ServersTest, AccountRequestsRunOnTheServersAccountAndItsFileKeepsWhatTheyChanged) {
    Connect("ada");
    // The optional doubles as the sign that the callback ran: it stays empty until the craft's
    // answer arrives, whatever that answer says.
    std::optional<std::pair<std::int32_t, bool>> crafted;  // card id, success
    ServerRequest::CraftCard(AccountUtils::CraftLevel::Level1, true, [&](const AbstractResponse& response) {
        const auto& craft = dynamic_cast<const CraftCardResponse&>(response);
        crafted.emplace(craft.cardId, craft.success);
    });
    ASSERT_TRUE(FramesUntil([&] { return crafted.has_value(); }));
    EXPECT_TRUE(crafted->second);  // the enhancer never fails
    EXPECT_NE(GameData::CardsDB::Get(crafted->first), nullptr);
    EXPECT_FALSE(servers_->Game()->Store().Exists("ada"));  // a craft's answer changes no account

    // The preference bytes ride with the next request; the server keeps them in the file.
    ServerRequest::account->SetPref(5, 7);
    bool answered = false;
    ServerRequest::GetDailyReward([&](const AbstractResponse&) { answered = true; });
    ASSERT_TRUE(FramesUntil([&] { return answered; }));
    // Existence is asserted before loading, because the store gives the packaged account for a
    // login without a file, and a missing file would then show up only as a wrong preference.
    ASSERT_TRUE(servers_->Game()->Store().Exists("ada"));
    // Reading through the store and not through AccountOf proves that the value 7 reached the
    // file, not just the server's memory.
    EXPECT_EQ(servers_->Game()->Store().Load("ada")->GetPref(5), 7);
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Authorized);
}

// The changed preference travels with a request that the server refuses, so this checks that the
// refusal discards the whole request. The client holds 7 under preference 5, while the server's
// account must still give 0, with no file written and no battle begun.
TEST_F(ServersTest, ARefusedRequestChangesNoAccountAndSendsTheClientBackToTheConnectionScene) {
    Connect("ada");
    ServerRequest::account->SetPref(5, 7);
    ServerRequest::StartGame(1, {}, AccountData::ArmorType::Scout, false, {});  // a locked armour
    ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
    EXPECT_TRUE(LeftForConnectionScene(photonScenes_));
    EXPECT_FALSE(servers_->Game()->Store().Exists("ada"));
    // The server still holds the account after the client has been dropped, so it can be inspected
    // here. A restart is what empties it, as a later test shows.
    EXPECT_EQ(servers_->Game()->AccountOf("ada")->GetPref(5), 0);
    EXPECT_EQ(servers_->Game()->BattleOf("ada"), nullptr);
}

// A login fault is still answered, so LogIn must return a value here: the error tells the client
// why, and the missing address leaves it no game server to go to.
TEST_F(ServersTest, TheLoginAnswersWhatTheLoginFaultsSay) {
    struct Case {
        const char* name;
        Servers::ServerFaults faults;
        LoginError error;
    };
    const Case cases[] = {
        {"outdated", {.outdatedClient = true}, LoginError::ClientOutdated},
        {"maintenance", {.maintenance = true}, LoginError::Maintenance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        servers_->SetFaults(c.faults);
        const std::optional<Operations::LoginResponse> answer = LogIn("ada");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->error, c.error);
        EXPECT_FALSE(answer->gameServerAdress.has_value());
        // The next case connects with the same facade, so this link has to be down first, or its
        // state could satisfy the wait inside LogIn.
        ServerRequest::Disconnect();
        ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
    }
}

TEST_F(ServersTest, AnOutdatedClientIsToldSoByTheGameServer) {
    const std::optional<Operations::LoginResponse> answer = LogIn("ada");
    ASSERT_TRUE(answer.has_value());
    // Set only after the login has succeeded, because the login server obeys the same flag and
    // would have withheld the game server's address.
    servers_->SetFaults({.outdatedClient = true});
    const AuthorizationResponse* authorized = Authorize("ada", *answer->gameServerAdress);
    ASSERT_NE(authorized, nullptr);
    EXPECT_EQ(authorized->error, AuthorizationResponse::AuthorizationError::ClientOutdated);
    EXPECT_EQ(authorized->account, nullptr);
}

// Unlike an outdated client, which gets an authorization response carrying an error, a refused one
// gets no such response and loses its connection. The server must not keep an account for it
// either.
TEST_F(ServersTest, ARefusedAuthorizationDropsTheClient) {
    const std::optional<Operations::LoginResponse> answer = LogIn("ada");
    ASSERT_TRUE(answer.has_value());
    servers_->SetFaults({.refuseAuthorization = true});
    EXPECT_EQ(Authorize("ada", *answer->gameServerAdress), nullptr);
    ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
    EXPECT_TRUE(LeftForConnectionScene(photonScenes_));
    EXPECT_FALSE(servers_->Game()->AccountOf("ada").has_value());
}

// The steps of Authorize are written out here so that the clock starts right before the request.
// Timing the helper would count the disconnect and the key exchange too, and could hide a delay
// that was too short.
TEST_F(ServersTest, ADelayedAuthorizationIsAnsweredOnceItsDelayHasPassed) {
    const std::optional<Operations::LoginResponse> answer = LogIn("ada");
    ASSERT_TRUE(answer.has_value());
    servers_->SetFaults({.authorizationDelay = 400ms});
    ServerRequest::Disconnect();
    ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
    ServerRequest::ConnectToServer(*answer->gameServerAdress, &listener_, true);
    ASSERT_TRUE(ReachState(PhotonClientState::EncryptionEstablished));
    const auto sent = std::chrono::steady_clock::now();
    ServerRequest::Authorize("ada", "device-ada", "", false);
    ASSERT_TRUE(ReachState(PhotonClientState::Authorized));
    // Only the lower bound is exact. The upper one is the five-second default limit of ReachState.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 400ms);
}

TEST_F(ServersTest, ErrorResponsesRefuseTheChosenRequestsOnly) {
    Connect("ada");
    // The fault names operation codes, so the daily reward must still be answered. It is asked for
    // first because the refused craft ends the connection.
    servers_->SetFaults({.errorResponses = {OperationCodes::CraftCards}});
    bool daily = false;
    ServerRequest::GetDailyReward([&](const AbstractResponse&) { daily = true; });
    ASSERT_TRUE(FramesUntil([&] { return daily; }));
    bool crafted = false;
    ServerRequest::CraftCard(AccountUtils::CraftLevel::Level1, true,
                             [&](const AbstractResponse&) { crafted = true; });
    ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
    // A refused request never reaches its callback; the client learns of it through the
    // disconnect.
    EXPECT_FALSE(crafted);
    EXPECT_TRUE(LeftForConnectionScene(photonScenes_));
}

TEST_F(ServersTest, AConnectionIsDroppedWhenItsMessagesAreUsedUp) {
    // The budget is set before connecting, yet the login does not use it up for the game server.
    // With a budget of 1 the authorization is answered, and the daily reward after it is not.
    servers_->SetFaults({.dropAfterMessages = 1});
    Connect("ada");  // the authorization is the one message
    bool answered = false;
    ServerRequest::GetDailyReward([&](const AbstractResponse&) { answered = true; });
    // A dropped connection ends in ConnectionError, whereas a refused request ends in
    // Disconnected.
    ASSERT_TRUE(ReachState(PhotonClientState::ConnectionError));
    EXPECT_FALSE(answered);
}

TEST_F(ServersTest, ServersThatStopAnsweringReceiveButNeverAnswer) {
    servers_->SetFaults({.loginStopsAnswering = true});
    // The short limit keeps the test quick, as silence can only be seen by waiting it out. The
    // counter below then proves that the request did arrive, so the missing answer is not a failed
    // connection.
    EXPECT_FALSE(LogIn("ada", std::nullopt, 600ms).has_value());
    EXPECT_EQ(servers_->Login()->LoginsReceived(), 1);

    servers_->SetFaults({.gameStopsAnswering = true});
    // The address comes from the servers themselves, since the silent login never supplied one.
    EXPECT_EQ(Authorize("ada", servers_->GameAddress()), nullptr);
    // The link stays up and encrypted: a silent server neither authorizes the client nor drops it.
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::EncryptionEstablished);
    EXPECT_EQ(servers_->Game()->RequestsReceived(), 1);
}

TEST_F(ServersTest, ARestartedGameServerDropsItsConnectionsAndKeepsTheAccounts) {
    Connect("ada");
    ServerRequest::account->SetPref(5, 7);
    bool answered = false;
    // This request carries the preference to the server and makes it write the file. Without it
    // the restarted server would have nothing to load but the packaged account.
    ServerRequest::GetDailyReward([&](const AbstractResponse&) { answered = true; });
    ASSERT_TRUE(FramesUntil([&] { return answered; }));
    const std::string address = servers_->GameAddress();

    servers_->RestartGameServer();
    // The client has to notice the loss by itself, so this wait is longer than the usual five
    // seconds.
    ASSERT_TRUE(ReachState(PhotonClientState::ConnectionError, 12s));
    // The address survives the restart, which lets the client return below without a new login.
    EXPECT_EQ(servers_->GameAddress(), address);
    // The new server starts with no accounts in memory, so the 7 read at the end can only have
    // come from the file.
    EXPECT_FALSE(servers_->Game()->AccountOf("ada").has_value());

    ServerRequest::ConnectToServer(address, &listener_, true);
    ASSERT_TRUE(ReachState(PhotonClientState::EncryptionEstablished));
    const std::size_t before = listener_.responses.size();
    // The last argument marks this as a reconnection, where the first authorization passed false.
    ServerRequest::Authorize("ada", "device-ada", "", true);
    ASSERT_TRUE(
        FramesUntil([&] { return listener_.responses.size() > before || ServerRequest::IsAuthorized(); }));
    // The wait above also ends on a response that is a refusal, so success is asserted separately.
    ASSERT_TRUE(ServerRequest::IsAuthorized());
    EXPECT_EQ(servers_->Game()->AccountOf("ada")->GetPref(5), 7);
}

TEST_F(ServersTest, TheLoginGetsThroughALossyDoublingReorderingLinkWithinItsTimeout) {
    // The counts are summed over all seeds because one short login may escape a fault. At a loss
    // of 0.1, for example, 20 datagrams all get through about 12 times in 100.
    Servers::UdpLinkCounts total;
    for (const std::uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        Servers::UdpFaultyLink link(
            "127.0.0.1", servers_->Login()->Port(), seed,
            {.loss = 0.1, .duplication = 0.1, .reordering = 0.1, .latency = 2ms, .jitter = 5ms});
        // The client is given the link's address in place of the server's, so its datagrams pass
        // through the faults. The limit is doubled to leave room for resending.
        const std::optional<Operations::LoginResponse> answer = LogIn("ada", link.Address(), 10s);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->error, LoginError::None);
        ServerRequest::Disconnect();
        // The link is destroyed at the end of each pass, so the client has to be off it by then.
        ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
        const Servers::UdpLinkCounts counts = link.Counts();
        total.lost += counts.lost;
        total.duplicated += counts.duplicated;
        total.reordered += counts.reordered;
    }
    // The faults did happen.
    EXPECT_GT(total.lost, 0);
    EXPECT_GT(total.duplicated, 0);
    EXPECT_GT(total.reordered, 0);
}

TEST_F(ServersTest, TheAccountWriterWritesEachLoginsNewestBytesAndItsEndWritesWhatWaits) {
    TempDir folder;
    const Servers::AccountStore store(folder.Path());
    AccountData account = *store.Load("ada");  // the packaged account
    {
        Servers::AccountWriter writer(store);
        for (const std::int32_t rating : {10, 20, 30}) {
            account.pvpRating = rating;
            // The bytes are a snapshot taken at the call, so the same account object can be
            // changed and reused for the next write.
            writer.Write("ada", Servers::AccountStore::Bytes(account));
        }
        account.pvpRating = 5;
        writer.Write("bob", Servers::AccountStore::Bytes(account));
        writer.Flush();
        // Of 10, 20 and 30 the last must win, and the later write for bob must not displace the
        // one for ada.
        EXPECT_EQ(store.Load("ada")->pvpRating, 30);
        EXPECT_EQ(store.Load("bob")->pvpRating, 5);
        account.pvpRating = 40;
        // No flush follows, so 40 can reach the file only through the writer's destructor.
        writer.Write("ada", Servers::AccountStore::Bytes(account));
    }
    EXPECT_EQ(store.Load("ada")->pvpRating, 40);
}

// Threaded, the servers wait on their sockets: each answer leaves as its request arrives, not at
// the next tick of the service period (a round trip here takes a millisecond or so).
TEST_F(ServersTest, ThreadedServersAnswerEachRequestAsItArrives) {
    TempDir folder;
    // These servers are separate from the fixture's pumped ones, and nothing here calls Service on
    // them: their own threads must do the work.
    Servers::Servers threaded({.dataFolder = folder.Path(), .threaded = true});
    threaded.Start();
    // Carries what the peer reports from the network thread to the test's thread. Every write to
    // statuses or answers happens under the mutex and is followed by a notification, so a waiting
    // test wakes for each change.
    struct Heard final : Platform::Net::IPeerListener {
        void DebugReturn(Platform::Net::DebugLevel, const std::string&) override {}
        void OnOperationResponse(const Platform::Net::OperationResponse&) override { Count(); }
        void OnStatusChanged(Platform::Net::StatusCode status) override {
            const std::lock_guard lock(mutex);
            statuses.push_back(status);
            changed.notify_all();
        }
        void OnEvent(const Platform::Net::EventData&) override { Count(); }
        void Count() {
            const std::lock_guard lock(mutex);
            ++answers;
            changed.notify_all();
        }
        bool WaitFor(const std::function<bool()>& done) {
            std::unique_lock lock(mutex);
            // The predicate runs with the mutex held, which is why the conditions passed in read
            // statuses and answers without locking. One that locked this mutex again would
            // deadlock.
            return changed.wait_for(lock, 5s, done);
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Platform::Net::StatusCode> statuses;
        int answers = 0;
    };
    struct Case {
        const char* name;
        Platform::Net::Transport transport;
        std::string address;
        std::string_view application;
        Platform::Net::OperationRequest request;
    };
    LoginRequest login;
    login.login = "ada";
    AuthorizationRequest authorization;
    authorization.login = "ada";
    // Builds the platform's request from a protocol one once, before any timing, so the measured
    // loop only sends and waits.
    const auto wire = [](const AbstractOperation& request) {
        const OperationRequest made = request.ToClientRequest();
        return Platform::Net::OperationRequest{.code = made.operationCode,
                                               .parameters = WireBytes::Write(*made.parameters)};
    };
    const Case cases[] = {
        {"login", Platform::Net::Transport::Udp, threaded.LoginAddress(), PhotonClient::UDP_APPLICATION,
         wire(login)},
        {"authorization", Platform::Net::Transport::Tcp, threaded.GameAddress(),
         PhotonClient::TCP_APPLICATION, wire(authorization)},
    };
    constexpr int kRequests = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heard heard;
        Platform::Net::Peer peer(heard, {.transport = c.transport, .serverKey = threaded.PublicKey()});
        // Declared after the peer and the listener, the thread is destroyed first: its destructor
        // requests a stop and joins, even when an assertion returns early. The 10 ms limit on the
        // wait bounds how long that takes.
        const std::jthread network([&peer](std::stop_token stop) {
            while (!stop.stop_requested()) {
                peer.Wait(10ms);
                peer.Service();
            }
        });
        ASSERT_TRUE(peer.Connect(c.address, std::string(c.application)));
        const auto has = [&heard](Platform::Net::StatusCode status) {
            return std::find(heard.statuses.begin(), heard.statuses.end(), status) != heard.statuses.end();
        };
        ASSERT_TRUE(heard.WaitFor([&] { return has(Platform::Net::StatusCode::Connected); }));
        peer.EstablishEncryption();
        ASSERT_TRUE(heard.WaitFor([&] { return has(Platform::Net::StatusCode::EncryptionEstablished); }));
        // Connecting is left out of the measurement. For ten requests the limit below is 2.5
        // service periods, while servers that answered only on their ticks would need about 5.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kRequests; ++i) {
            peer.SendOperation(c.request);
            // Each answer is awaited before the next request goes out, so every request pays for a
            // full round trip. Sent together, all ten could be answered in one tick and the test
            // would prove nothing.
            ASSERT_TRUE(heard.WaitFor([&] { return heard.answers >= i; })) << i;
        }
        // A service every period would take half a period per request on average.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kRequests * Servers::Servers::SERVICE_PERIOD / 4);
        peer.Disconnect();
    }
    // Threads blocked on their sockets must be woken by the stop, and not sit there until traffic
    // comes.
    const auto stopping = std::chrono::steady_clock::now();
    threaded.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
}

}  // namespace
}  // namespace BrasskeepTest
