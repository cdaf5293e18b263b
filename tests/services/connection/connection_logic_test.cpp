// The connection flow from the login button to the lobby or the interrupted mission, its refusals
// and timeouts, the rebuilding of a broken link during play and the events held for the battle
// driver; the networking client is the real one, over scripted peers.

#include "services/connection/connection_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "platform/device/install_id.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "services/connection/device_id.h"
#include "tests/services/connection/connection_fixture.h"
#include "tests/support/zip_bytes.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using BrasskeepCommon::Login::LoginError;
using Platform::Net::StatusCode;
using Platform::Net::Transport;
using Dialogs = std::vector<ConnectionDialog>;

// Decodes the request at the given place in the peer's send order, the same index as in Sent(). An
// index past the last sent request throws.
template <class Request>
Request SentRequest(const ScriptedPeer& peer, std::size_t index) {
    Request request;
    Serializer::FromData(WireBytes::Read(peer.sentParameters.at(index)), request);
    return request;
}

// A file that cannot be opened gives an empty vector, so the caller has to check for that.
std::vector<std::uint8_t> PackagedFile(const std::string& name) {
    std::ifstream in(StoragePaths::PackagedPath() / "Export" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hands the event to the peer's listener without running a frame, unlike the fixture's helpers. A
// test can so pile up several callbacks and decide itself when the flow takes them.
void SendEvent(ScriptedPeer& peer, EventId id) {
    peer.listener.OnEvent(
        {.code = 0, .parameters = WireBytes::Write(MessageCatalogue::WriteEvent(AbstractEvent(id)))});
}

// Follows the whole path: login over UDP, the game server's address in the answer, authorization
// over TCP, then the lobby. The same device id has to appear in the settings store and in both
// requests.
TEST_F(ConnectionTest, AFreshInstallLogsInAuthorizesAndReachesTheLobby) {
    Flow().OnReloginClick();
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::Status});
    ASSERT_EQ(PeerCount(), 2u);  // the client's first peer is never used
    EXPECT_EQ(Peer().transport, Transport::Udp);
    EXPECT_EQ(Peer().address, LOGIN_SERVER);

    Open();
    ASSERT_EQ(Sent(), std::vector<OperationCodes>{OperationCodes::Login});
    const auto login = SentRequest<LoginRequest>(Peer(), 0);
    const std::string id = engine_->settings().GetString(std::string(DeviceId::SETTINGS_KEY));
    EXPECT_TRUE(Platform::InstallId::IsWellFormed(id));
    EXPECT_EQ(login.deviceId, id);
    EXPECT_EQ(login.login, id);
    EXPECT_FALSE(ServerRequest::isOfflinePlay);

    // The flow answers a good login by asking the peer to disconnect. A scripted peer just counts
    // that call, so the test must report Disconnected itself before the flow moves on to the game
    // server.
    LoginAnswer(LoginError::None, GAME_SERVER);
    EXPECT_EQ(Peer().disconnects, 1);
    Status(StatusCode::Disconnected);
    ASSERT_EQ(PeerCount(), 3u);
    EXPECT_EQ(Peer().transport, Transport::Tcp);
    EXPECT_EQ(Peer().address, GAME_SERVER);

    Open();
    ASSERT_EQ(Sent(), std::vector<OperationCodes>{OperationCodes::Authorize});
    const auto authorization = SentRequest<AuthorizationRequest>(Peer(), 0);
    EXPECT_EQ(authorization.deviceId, id);
    EXPECT_FALSE(authorization.isRecconecting);

    auto answer = Authorization();
    answer->enableAnalytics = false;
    Respond(*answer);
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Authorized);
    ASSERT_NE(ServerRequest::account, nullptr);
    EXPECT_EQ(ServerRequest::account->name, answer->account->name);
    EXPECT_EQ(ServerRequest::account->level, answer->account->level);
    EXPECT_TRUE(ServerRequest::isPlayingFromLobby);
    EXPECT_FALSE(ServerRequest::isAnalyticsEnabled);
    EXPECT_TRUE(FileBytes("account").has_value());
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"Lobby"});
    // The shown list is the history of opened dialogs, where Visible() gives those still up. One
    // entry means that no other dialog flashed by on the way.
    EXPECT_EQ(Screen().shown, Dialogs{ConnectionDialog::Status});
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(ConnectionTest, ASecondStartReusesItsDeviceIdAndADamagedOneIsReplaced) {
    Flow().OnReloginClick();
    const std::string first = ConnectionLogic::DeviceIdInUse();
    ASSERT_TRUE(Platform::InstallId::IsWellFormed(first));

    // The networking client is dropped before peers_ is emptied, and Start then builds a new
    // engine over the same data folder. The stored id is what links the two starts.
    ServerRequest::ResetForTests();
    peers_.clear();
    Start();
    Flow().OnReloginClick();
    EXPECT_EQ(ConnectionLogic::DeviceIdInUse(), first);

    engine_->settings().SetString(std::string(DeviceId::SETTINGS_KEY), "ZSNL_PFDDFR_DH");
    const std::string replaced = DeviceId::OfThisInstall(engine_->settings());
    EXPECT_TRUE(Platform::InstallId::IsWellFormed(replaced));
    EXPECT_NE(replaced, first);
    // Asking again must give the same id, which shows that the replacement was stored and is not
    // made anew at each call.
    EXPECT_EQ(DeviceId::OfThisInstall(engine_->settings()), replaced);
}

TEST_F(ConnectionTest, ALoginRefusalShowsItsDialogAndItsDisconnectShowsNothingMore) {
    struct Case {
        LoginError error;
        ConnectionDialog dialog;
        const char* logged;
    };
    // The last case uses a value the flow has no dialog of its own for. It falls back to
    // ServersUnavailable and is the one case that must log an error.
    const Case cases[] = {
        {LoginError::ClientOutdated, ConnectionDialog::WrongBuild, nullptr},
        {LoginError::Maintenance, ConnectionDialog::ServersUnavailable, nullptr},
        {static_cast<LoginError>(7), ConnectionDialog::ServersUnavailable, "Unknown authorization error: 7"},
    };
    for (const Case& c : cases) {
        // The test body starts with a fixture already set up, so the first pass replaces an unused
        // one. After that each case starts from a fresh flow, screen and peer list.
        TearDown();
        SetUp();
        Flow().OnReloginClick();
        Open();
        LoginAnswer(c.error, std::nullopt);
        EXPECT_EQ(Peer().disconnects, 1);
        Status(StatusCode::Disconnected);
        // Five engine seconds give a retry the time to show itself as an extra peer or dialog.
        Frame(5.0f);
        EXPECT_EQ(Screen().shown, (Dialogs{ConnectionDialog::Status, c.dialog})) << EnumName(c.dialog);
        EXPECT_EQ(PeerCount(), 2u);  // no game server, no retry
        EXPECT_EQ(log_.Errors().size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(log_.Errors()[0].find(c.logged), std::string::npos);
        }
    }
}

// Here the refusal is inside the answer while its return code is 0, so the flow has to look at the
// error field before it takes the account. The answer does carry an account, and neither memory
// nor the account file may receive it.
TEST_F(ConnectionTest, AnAuthorizationRefusedForAnOutdatedClientTakesNothingAndIsNotRetried) {
    LogInToTheGameServer();
    auto answer = Authorization();
    answer->error = AuthorizationResponse::AuthorizationError::ClientOutdated;
    Respond(*answer);
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::WrongBuild});
    EXPECT_EQ(Peer().disconnects, 1);
    Status(StatusCode::Disconnected);
    Frame(5.0f);
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::WrongBuild});
    EXPECT_EQ(ServerRequest::account, nullptr);
    EXPECT_FALSE(FileBytes("account").has_value());
    EXPECT_TRUE(loadedScenes_.empty());
    // The three peers are the client's unused first one, the login server's and the game server's.
    // A retry would have made a fourth.
    EXPECT_EQ(PeerCount(), 3u);
}

// Here the refusal is the non-zero return code, and the answer's own error field is left alone.
// The account that comes with it must be ignored, and the dialog appears once the disconnect has
// been reported.
TEST_F(ConnectionTest, TheGameServerRefusingTheAuthorizationDisconnects) {
    LogInToTheGameServer();
    Respond(*Authorization(), 3);
    EXPECT_EQ(Peer().disconnects, 1);
    Status(StatusCode::Disconnected);
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::DisconnectedFromServer});
    EXPECT_EQ(ServerRequest::account, nullptr);
    EXPECT_TRUE(loadedScenes_.empty());  // already in the connection scene
}

TEST_F(ConnectionTest, WithoutALoginServerAddressTheConnectionFailsAtOnce) {
    ConnectionLogic::serverConnectionAdress.clear();
    // Emptied first, so that the text compared below must have been written by this attempt.
    Screen().statusText = "";
    Flow().OnReloginClick();
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::ConnectionFailed});
    EXPECT_EQ(Screen().statusText, ConnectionLogic::CONNECTION_FAILED_TEXT);
    EXPECT_EQ(peers_.size(), 1u);  // only the client's first, unused peer
}

// The clock runs in engine time from the login request. After 0.5 s of the 1.0 s limit the status
// dialog is still up, and the next frame brings the wait to 1.1 s and ends it.
TEST_F(ConnectionTest, AServerThatDoesNotAnswerTimesOut) {
    ConnectionLogic::answerTimeout = 1.0f;
    Flow().OnReloginClick();
    Open();
    Frame(0.5f);
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::Status});
    Frame(0.6f);
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::ConnectionFailed});
    EXPECT_EQ(Screen().statusText, ConnectionLogic::CONNECTION_FAILED_TEXT);
    EXPECT_EQ(Peer().disconnects, 1);
    // The disconnect that the timeout itself asked for must not replace the failure dialog with
    // another one.
    Status(StatusCode::Disconnected);
    EXPECT_EQ(Screen().Visible(), Dialogs{ConnectionDialog::ConnectionFailed});

    // The retry starts at the login server again, and an answer in time stops the clock.
    Flow().ReconectClicked();
    EXPECT_EQ(Peer().address, LOGIN_SERVER);
    Open();
    LoginAnswer(LoginError::None, GAME_SERVER);
    // Twice the limit passes here. The login server's disconnect has not been reported yet, so the
    // flow stands between the two servers with no answer to wait for.
    Frame(2.0f);
    EXPECT_NE(Screen().Visible(), Dialogs{ConnectionDialog::ConnectionFailed});
}

// Starts from an authorized session inside a battle, where a lost link is rebuilt in the
// background instead of ending in a dialog.
class ReconnectTest : public ConnectionTest {
  protected:
    // Authorized and in a battle scene.
    void Play() {
        LogInToTheGameServer();
        Respond(*Authorization());
        // The scene hooks just record what is asked of them, so the test changes the scene name
        // itself. The recorded lobby load is then cleared, and loadedScenes_ holds what happens
        // after the link breaks.
        sceneName_ = "foundry_gate";
        loadedScenes_.clear();
    }
    // Frames of 0.5 s until a new peer is made; the engine seconds that took.
    float WaitForPeer() {
        // Time is counted in whole steps, so the result is rounded up to the next half second. If
        // no peer appears the loop gives up after 20 frames and returns 10, which a caller's upper
        // bound has to catch.
        const std::size_t before = PeerCount();
        float waited = 0.0f;
        while (PeerCount() == before && waited < 10.0f) {
            Frame(0.5f);
            waited += 0.5f;
        }
        return waited;
    }
};

// The first attempt follows the break at once, and the second and third each wait for
// RECONNECT_DELAY. When the third fails there is no further attempt and the connection scene is
// loaded.
TEST_F(ReconnectTest, ABrokenLinkIsRebuiltThreeTimesThenTheConnectionSceneLoads) {
    Play();
    Status(StatusCode::Timeout);  // the link breaks
    EXPECT_LE(WaitForPeer(), 0.5f);
    EXPECT_EQ(Peer().address, GAME_SERVER);
    EXPECT_EQ(Peer().transport, Transport::Tcp);
    for (int attempt = 2; attempt <= 3; ++attempt) {
        Status(StatusCode::ConnectFailed);
        const float waited = WaitForPeer();
        EXPECT_GE(waited, ConnectionLogic::RECONNECT_DELAY) << attempt;
        // The extra second leaves room for the half-second steps of WaitForPeer, which overshoot
        // the exact delay.
        EXPECT_LE(waited, ConnectionLogic::RECONNECT_DELAY + 1.0f) << attempt;
    }
    EXPECT_TRUE(loadedScenes_.empty());
    Status(StatusCode::ConnectFailed);
    Frame(5.0f);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
    // Three peers from the login plus three attempts make six.
    EXPECT_EQ(PeerCount(), 6u);
    EXPECT_FALSE(Flow().IsReconnecting());
}

// A request made while the link is down is neither lost nor sent too early. It stays held through
// the new connection and goes out on the new peer after the authorization is answered.
TEST_F(ReconnectTest, ARebuiltLinkAuthorizesAsAReconnectAndSendsTheHeldRequest) {
    Play();
    Status(StatusCode::Timeout);
    ServerRequest::GetDailyReward({});  // while down: held
    WaitForPeer();
    Open();
    EXPECT_EQ(Flow().ReconnectionAttempt(), 1);  // connected, but the session is not back yet
    ASSERT_EQ(Sent(), std::vector<OperationCodes>{OperationCodes::Authorize});
    EXPECT_TRUE(SentRequest<AuthorizationRequest>(Peer(), 0).isRecconecting);
    // This answer carries no account. A reconnect is accepted without one, since the session goes
    // on with the account it already has.
    Respond(AuthorizationResponse());
    EXPECT_EQ(Flow().ReconnectionAttempt(), 0);
    EXPECT_EQ(Sent(),
              (std::vector<OperationCodes>{OperationCodes::Authorize, OperationCodes::GetDailyReward}));
    EXPECT_EQ(ServerRequest::GetConnectionState(), PhotonClientState::Authorized);
    EXPECT_TRUE(loadedScenes_.empty());  // the battle goes on
}

// A PvP battle gets no rebuilding. The scene load is already recorded after the single frame that
// Status runs, the peer count stays at the three from the login, and the PvP flag is cleared on
// the way out.
TEST_F(ReconnectTest, InPvpABrokenLinkReturnsToTheConnectionSceneAtOnce) {
    Play();
    ServerRequest::isPvp = true;
    Status(StatusCode::Timeout);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
    Frame(5.0f);
    EXPECT_EQ(PeerCount(), 3u);
    EXPECT_FALSE(ServerRequest::isPvp);
}

TEST_F(ConnectionTest, AnInterruptedBattleIsResumedIntoItsMission) {
    LogInToTheGameServer();
    auto answer = Authorization();
    // A saved mission turns the usual lobby load into a ReconnectGame request on the same peer. No
    // scene may load until that is answered, because the saved game and the turn index come with
    // the answer.
    answer->account->savedMissionId = 2;
    Respond(*answer);
    EXPECT_TRUE(loadedScenes_.empty());
    ASSERT_EQ(Sent(),
              (std::vector<OperationCodes>{OperationCodes::Authorize, OperationCodes::ReconnectGame}));

    ReconnectGameResponse resumed;
    resumed.savedGame = {1, 2, 3};
    resumed.turnIndex = 5;
    Respond(resumed);
    // The scene is looked up from mission 2, the id in the account, as the answer set up above
    // names no mission.
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{GameData::MissionsDB::GetShared(2)->sceneName});
    EXPECT_EQ(ConnectionLogic::savedGame, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ServerRequest::unitTurnIndex, 5);
    EXPECT_FALSE(ServerRequest::isPvp);
}

TEST_F(ConnectionTest, EventsWaitForTheBattleDriverAndKeepTheirOrder) {
    LogInToTheGameServer();
    Respond(*Authorization());
    SendEvent(Peer(), EventId::UnitTurn);
    SendEvent(Peer(), EventId::CardUsed);
    // The flow takes one network callback a frame, so two events need two frames before both are
    // held.
    Frame();
    Frame();
    EXPECT_EQ(ConnectionLogic::HeldEvents(), 2u);

    RecordingDriver driver;
    ConnectionLogic::SetPhotonListener(&driver);
    // Arriving in the frame of the hand-over, behind the held ones.
    SendEvent(Peer(), EventId::UnitPassedTurn);
    // One frame delivers three events: the two held ones first, then the one just received. If the
    // new event went straight to the driver it would overtake them.
    Frame();
    EXPECT_EQ(driver.lines,
              (std::vector<std::string>{"event UnitTurn", "event CardUsed", "event UnitPassedTurn"}));
    SendEvent(Peer(), EventId::Spawn);
    Frame();
    EXPECT_EQ(driver.lines.back(), "event Spawn");
    Respond(*MessageCatalogue::CreateResponse(OperationCodes::GetDailyReward));
    EXPECT_EQ(driver.lines.back(), "response GetDailyReward");

    // The driver is a local object, so the flow must let go of it before the test ends. With no
    // driver set, events are held again.
    ConnectionLogic::SetPhotonListener(nullptr);
    SendEvent(Peer(), EventId::CardsDropped);
    Frame();
    // Five lines are the three of the hand-over, the spawn and the response. The event sent after
    // the driver left must not add a sixth.
    EXPECT_EQ(driver.lines.size(), 5u);
    EXPECT_EQ(ConnectionLogic::HeldEvents(), 1u);
}

// Game data that comes with the authorization is unpacked, checked and loaded before it may stay
// on disk. A bad archive costs no more than the update: the units table still has entries and the
// player still reaches the lobby.
TEST_F(ConnectionTest, GameDataIsKeptOnlyWhenItIsWholeAndLoads) {
    const std::string units = GameData::UnitsDB().GetFileName();
    const std::vector<std::uint8_t> packaged = PackagedFile(units);
    ASSERT_FALSE(packaged.empty());
    const std::string content(packaged.begin(), packaged.end());
    // Stored without compression, the file's bytes stand unchanged in the archive, and that is
    // what lets the search below find them.
    std::vector<std::uint8_t> damaged = MakeZip({{units, content}}, ZIP_CM_STORE);
    const auto at = std::search(damaged.begin(), damaged.end(), packaged.begin(), packaged.end());
    ASSERT_NE(at, damaged.end());
    // Changes one byte in the middle of the content and leaves the zip headers intact. The archive
    // still opens, but its data no longer matches the recorded checksum.
    at[static_cast<std::ptrdiff_t>(packaged.size() / 2)] ^= 0x5A;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> archive;
        bool kept;
    };
    // The third archive is sound as a zip but its content is not a table, so it passes the
    // checksum and must be stopped by the loading step.
    const Case cases[] = {
        {"whole", MakeZip({{units, content}}), true},
        {"damaged archive", damaged, false},
        {"does not load", MakeZip({{units, "not a units table"}}), false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Utils::DeletePersistentFile(units + ".bytes");  // the data folder outlives the cases
        LogInToTheGameServer();
        auto answer = Authorization();
        answer->dataBytes.emplace()[units] = c.archive;
        Respond(*answer);
        EXPECT_EQ(FileBytes(units + ".bytes").has_value(), c.kept) << c.name;
        if (c.kept) {
            // What is kept is the unpacked table, not the archive it came in.
            EXPECT_EQ(*FileBytes(units + ".bytes"), packaged) << c.name;
        }
        EXPECT_GT(GameData::UnitsDB::Count(), 0) << c.name;
        EXPECT_EQ(loadedScenes_, std::vector<std::string>{"Lobby"}) << c.name;
    }
}

}  // namespace
}  // namespace BrasskeepTest
