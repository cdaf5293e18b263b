// Battles on the game server, played by the real facade and networking client over 127.0.0.1: a
// campaign mission with its quest script and its resumption, and a rated match between two
// clients whose sender check and ratings are the server's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/rating_calculator.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "protocol/responses/battle_responses.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"
#include "servers/faulty_link.h"
#include "services/connection/connection_logic.h"
#include "tests/servers/servers_fixture.h"

namespace BrasskeepTest {
namespace {

using namespace BrasskeepServer;
using namespace std::chrono_literals;

constexpr std::int32_t kCampaignMission = 1;
constexpr std::int32_t kRatedMission = 1069;

// Looks through everything recorded so far, so it can wait for the first event of a kind but
// cannot tell a later one from it.
bool Has(const std::vector<std::shared_ptr<AbstractEvent>>& events, EventId id) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) { return e->id == id; });
}

// The saved form serves as a fingerprint of the whole battle: equal bytes mean that nothing the
// save holds has changed.
std::vector<std::uint8_t> SaveBytes(ServerGameLogic& battle) {
    BinaryWriter writer;
    battle.Save(writer);
    return writer.Take();
}

TEST_F(ServersTest, ACampaignStartPlaysTheMissionOnTheServerAndAClientThatComesBackResumesIt) {
    Connect("ada");
    ServerRequest::StartGame(kCampaignMission, {}, AccountData::ArmorType::PowerArmor, false, {});
    // The answer arrives over a real socket, so the frames must keep running until the facade has
    // taken the mission in.
    ASSERT_TRUE(FramesUntil([&] { return ServerRequest::missionData != nullptr; }));
    EXPECT_EQ(ServerRequest::missionData->id, kCampaignMission);
    EXPECT_EQ(photonScenes_, std::vector<std::string>{ServerRequest::missionData->sceneName});
    // The servers run in this process, so the test can look at the server's own battle beside what
    // the client was told.
    ServerGameLogic* battle = servers_->Game()->BattleOf("ada");
    ASSERT_NE(battle, nullptr);
    EXPECT_FALSE(battle->IsPvpGame());
    EXPECT_EQ(servers_->Game()->AccountOf("ada")->savedMissionId, kCampaignMission);

    ServerRequest::SendGameReady();
    // The first turn is given after the client reports ready, not at the start request.
    ASSERT_TRUE(FramesUntil([&] { return Has(listener_.events, EventId::UnitTurn); }));
    EXPECT_TRUE(battle->IsStarted());

    // The connection breaks; the battle waits on the server and is offered again.
    ServerRequest::Disconnect();
    ASSERT_TRUE(ReachState(PhotonClientState::Disconnected));
    ServerRequest::ConnectToServer(servers_->GameAddress(), &listener_, true);
    ASSERT_TRUE(ReachState(PhotonClientState::EncryptionEstablished));
    // Answers from the first connection are still in the list. Waiting for it to grow ensures that
    // Last finds the new authorization and not the old one.
    const std::size_t before = listener_.responses.size();
    ServerRequest::Authorize("ada", "device-ada", "", false);
    ASSERT_TRUE(FramesUntil([&] { return listener_.responses.size() > before; }));
    const auto* authorized = Last<AuthorizationResponse>();
    ASSERT_NE(authorized, nullptr);
    // This event is the offer to resume; without a battle waiting there would be nothing to check
    // below.
    ASSERT_NE(authorized->gameReadyEvent, nullptr);
    EXPECT_EQ(authorized->gameReadyEvent->missionId, kCampaignMission);
    EXPECT_EQ(authorized->account->savedMissionId, kCampaignMission);

    // A copy, because the response stays with the listener and is reached through a const pointer.
    ServerRequest::account = std::make_unique<AccountData>(*authorized->account);
    ServerRequest::ReconnectGame();
    ASSERT_TRUE(FramesUntil([&] { return Last<ReconnectGameResponse>() != nullptr; }));
    // Compared with a fresh save of the battle found before the break: the same battle has waited,
    // and nothing was played in it meanwhile.
    EXPECT_EQ(Last<ReconnectGameResponse>()->savedGame, SaveBytes(*battle));
    EXPECT_FALSE(Last<ReconnectGameResponse>()->isPvp);

    ServerRequest::AbortGame();
    // Once the server gives the battle up, the pointer taken earlier must not be used again;
    // nothing below touches it.
    ASSERT_TRUE(FramesUntil([&] { return servers_->Game()->BattleOf("ada") == nullptr; }));
    // Zero means no mission to resume, so the next authorization has none to offer.
    EXPECT_EQ(servers_->Game()->AccountOf("ada")->savedMissionId, 0);
}

// Cuts the connection between the running of a request and the arrival of its answer. The client
// cannot know whether the request ran, so it sends it again, and the server must recognise it.
TEST_F(ServersTest, ARequestHeldThroughAResetIsSentAgainOnceAndRunsOnce) {
    Servers::TcpFaultyLink link("127.0.0.1", servers_->Game()->Port());
    // Must come before Connect: the client has to reach the game server through the link, or
    // stalling and resetting it would have no effect.
    servers_->AdvertiseGameAddress(link.Address());
    Connect("ada");
    ServerRequest::StartGame(kCampaignMission, {}, AccountData::ArmorType::PowerArmor, false, {});
    ASSERT_TRUE(FramesUntil([&] { return servers_->Game()->BattleOf("ada") != nullptr; }));
    ServerRequest::SendGameReady();
    // Its answer too: any answer ends the client's keeping of the request sent before it.
    ASSERT_TRUE(FramesUntil([&] {
        return Has(listener_.events, EventId::UnitTurn) && Last(OperationCodes::ClientReady) != nullptr;
    }));
    ServerGameLogic* battle = servers_->Game()->BattleOf("ada");
    // Kept to compare by address: the turn has moved on once the current unit is a different one.
    const ServerUnit* unit = battle->GetCurrentUnit();
    ASSERT_NE(unit, nullptr);

    // The end of the turn reaches the server, which runs it; its answer is caught in the link,
    // which then resets.
    int answers = 0;
    auto request = std::make_unique<EndTurnRequest>();
    request->unitId = unit->id;
    // The callback counts its calls, so both a lost answer (0) and a doubled one (2) would show.
    ServerRequest::Execute(std::move(request), [&](const AbstractResponse&) { ++answers; });
    const auto sent = std::chrono::steady_clock::now();
    // For 300 ms the client alone is driven, which gives the request time to pass through the link
    // and wait at the server unread.
    while (std::chrono::steady_clock::now() - sent < 300ms) {
        ServerRequest::UpdateLink();  // the client sends; the server does not run yet
        std::this_thread::sleep_for(5ms);
    }
    // Stalled after the request has gone through and before the server runs. Any earlier and the
    // request itself would be caught; any later and the answer might slip past.
    link.Stall();
    // These frames run the server, and the changed unit proves that the request was carried out
    // although its answer is stuck.
    ASSERT_TRUE(FramesUntil([&] { return battle->GetCurrentUnit() != unit; }));
    const ServerUnit* next = battle->GetCurrentUnit();
    // Reset first, then resume: the other way round, the caught answer could still reach the
    // client before the connection breaks.
    link.ResetAll();
    link.Resume();
    ASSERT_TRUE(ReachState(PhotonClientState::ConnectionError));
    // The client has seen no answer, so it must still be holding the request.
    EXPECT_EQ(answers, 0);

    // The reconnect's authorization sends the held request again: it is answered, not run again.
    ServerRequest::ConnectToServer(link.Address(), &listener_, true);
    // The same link is used again, now letting traffic through.
    ASSERT_TRUE(ReachState(PhotonClientState::EncryptionEstablished));
    ServerRequest::Authorize("ada", "device-ada", "", true);
    ASSERT_TRUE(FramesUntil([&] { return answers > 0; }));
    // Twenty more frames give a second answer the time to arrive; checking at once would miss it.
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ(answers, 1);
    // A second run could have moved the turn past this unit.
    EXPECT_EQ(battle->GetCurrentUnit(), next);
    // The matching log line shows that the server knew the request again, and did not merely
    // refuse it as a new one.
    EXPECT_TRUE(log_.Contains("came again; its answer is sent again"));
    EXPECT_TRUE(ServerRequest::IsAuthorized());
}

TEST_F(ServersTest, AServerStoppedMidBattleSendsTheClientBackToTheConnectionSceneWithItsAccountFileIntact) {
    // The real connection flow on the test's engine, with the listener as the battle driver.
    ConnectionLogic::ResetForTests();
    ConnectionLogic::serverConnectionAdress = servers_->LoginAddress();
    // The test's engine only records which scenes are asked for, so the test itself sets the
    // current scene here and after each load.
    sceneName_ = std::string(ConnectionLogic::SCENE_NAME);
    ConnectionLogic& flow = engine_->CreateObject("Connection").AddComponent<ConnectionLogic>();
    ConnectionLogic::SetPhotonListener(&listener_);
    // The listener and the connection settings are static and would outlive this test. A
    // destructor clears them even when a failed ASSERT leaves the test early.
    struct Reset {
        ~Reset() {
            ConnectionLogic::SetPhotonListener(nullptr);
            ConnectionLogic::ResetForTests();
        }
    } reset;
    // Two clocks run here: the 10 second limit is real time, while `seconds` is how far the
    // engine's time moves per round. With 0.5 a round of about 2 ms counts as half a second, so
    // long reconnect delays pass quickly.
    const auto until = [&](auto done, float seconds) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            servers_->Service();
            engine_->Step(seconds);
            std::this_thread::sleep_for(2ms);
            if (done()) {
                return true;
            }
        }
        return false;
    };
    flow.OnReloginClick();
    ASSERT_TRUE(until([&] { return !loadedScenes_.empty() && loadedScenes_.back() == "Lobby"; }, 0.02f));
    sceneName_ = "Lobby";
    const AccountData& account = *ServerRequest::account;
    ServerRequest::StartGame(kCampaignMission, account.selectedMates, account.selectedArmor, false, {});
    ASSERT_TRUE(until([&] { return !photonScenes_.empty(); }, 0.02f));
    sceneName_ = photonScenes_.back();
    ServerRequest::SendGameReady();
    ASSERT_TRUE(until([&] { return Has(listener_.events, EventId::UnitTurn); }, 0.02f));
    // Read while the server still runs, as the state to compare with after the stop.
    const std::optional<std::vector<std::uint8_t>> file = FileBytes("account");
    ASSERT_TRUE(file.has_value());

    servers_->Stop();
    // Three reconnections, the reconnect delays in engine time, then the connection scene.
    ASSERT_TRUE(until([&] { return loadedScenes_.back() == "<connection>"; }, 0.5f));
    EXPECT_FALSE(flow.IsReconnecting());
    // The stop and the failed reconnections must leave the file as it was, byte for byte.
    EXPECT_EQ(FileBytes("account"), file);
    // Equal bytes could still be equally broken, so they are also parsed, and the name and cash
    // compared with the client's account.
    BinaryReader reader(*file);
    const AccountData reread(reader);
    EXPECT_EQ(reread.name, account.name);
    EXPECT_EQ(reread.cash, account.cash);
}

// The second player: a networking client of its own beside the facade's.
class SecondClient {
  public:
    // The client is built with the listener, so the listener must be declared first: members are
    // constructed in the order of their declaration, not of this list.
    explicit SecondClient(const Platform::Net::PublicKey& key)
        : client(listener, PhotonClient::RealPeers(key)) {}

    RecordingListener listener;
    PhotonClient client;
};

class RatedMatchTest : public ServersTest {
  protected:
    // Frame drives the servers and the facade's client but knows nothing of the second one. It
    // needs second_ to be set, so a test creates that client before its first Until.
    void Frame2() {
        Frame();
        second_->client.Update();
    }
    // Like FramesUntil but with both clients driven. The condition is tested after each frame, and
    // running out of the 5 seconds returns false, leaving the failure to the caller's ASSERT.
    template <class Done>
    bool Until(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            Frame2();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    // Sends as that team's client and waits for its answer.
    void SendAs(std::int32_t team, std::unique_ptr<AbstractOperation> request) {
        // The count is taken before sending, and any new response ends the wait, so requests must
        // go one at a time. A failed ASSERT in here leaves this helper only; the calling test goes
        // on.
        if (team == 0) {
            const std::size_t before = listener_.responses.size();
            ServerRequest::Execute(std::move(request));
            ASSERT_TRUE(Until([&] { return listener_.responses.size() > before; }));
        } else {
            const std::size_t before = second_->listener.responses.size();
            second_->client.ExecuteRequest(*request);
            ASSERT_TRUE(Until([&] { return second_->listener.responses.size() > before; }));
        }
    }
    // Both players send this same request, so who gets which team depends on the order of arrival
    // alone.
    static std::unique_ptr<StartGameRequest> RatedStart() {
        auto start = std::make_unique<StartGameRequest>();
        start->missionId = kRatedMission;
        start->isPvp = true;
        return start;
    }

    // Null until the test fills it, since the client needs the public key of the running servers.
    std::unique_ptr<SecondClient> second_;
};

TEST_F(RatedMatchTest, TheServerRefusesTheOtherTeamsUnitAndMovesRatingsByTheCalculatorsDeltas) {
    Connect("ada");
    second_ = std::make_unique<SecondClient>(servers_->PublicKey());
    second_->client.Connect(servers_->GameAddress(), true);
    ASSERT_TRUE(
        Until([&] { return second_->client.GetState() == PhotonClientState::EncryptionEstablished; }));
    AuthorizationRequest authorize;
    authorize.login = "bob";
    second_->client.ExecuteRequest(authorize);
    ASSERT_TRUE(Until([&] { return second_->client.IsAuthorized(); }));

    // Paired in arrival order: the first rated start plays team 0.
    SendAs(0, RatedStart());
    EXPECT_EQ(servers_->Game()->BattleOf("ada"), nullptr);  // waiting for an opponent
    SendAs(1, RatedStart());
    ServerGameLogic* battle = servers_->Game()->BattleOf("ada");
    ASSERT_NE(battle, nullptr);
    // The same pointer for both logins: they share one battle rather than each having its own.
    EXPECT_EQ(servers_->Game()->BattleOf("bob"), battle);
    EXPECT_TRUE(battle->IsPvpGame());
    EXPECT_EQ(servers_->Game()->TeamOf("ada"), 0);
    EXPECT_EQ(servers_->Game()->TeamOf("bob"), 1);

    SendAs(0, std::make_unique<ClientReadyRequest>());
    EXPECT_FALSE(battle->IsStarted());  // both sides must be ready
    SendAs(1, std::make_unique<ClientReadyRequest>());
    ASSERT_TRUE(battle->IsStarted());

    const ServerUnit* unit = battle->GetCurrentUnit();
    ASSERT_NE(unit, nullptr);
    const std::int32_t onTurn = unit->team;
    // The teams are 0 and 1, so this gives the other one. The test does not assume which side
    // begins.
    const std::int32_t offTurn = 1 - onTurn;
    // The turn index is read when the lambda is called and the unit stays the first one. Both
    // teams can therefore send an identical request, and the sender is all that differs.
    auto endTurn = [&] {
        auto request = std::make_unique<EndTurnRequest>();
        request->unitId = unit->id;
        request->unitTurnIndex = battle->UnitTurnIndex();
        return request;
    };
    // The move names the same unit and turn, to show that the sender is checked for card uses as
    // well as for ends of turn.
    auto move = [&] {
        auto request = std::make_unique<UseCardRequest>();
        request->unitId = unit->id;
        request->action = UseCardRequest::ACTION_MOVE;
        request->unitTurnIndex = battle->UnitTurnIndex();
        return request;
    };

    // The other team's client names the unit that has the turn: refused, nothing changes.
    const std::vector<std::uint8_t> before = SaveBytes(*battle);
    // If either request were carried out, the save compared below would differ from the one just
    // taken.
    SendAs(offTurn, endTurn());
    SendAs(offTurn, move());
    EXPECT_EQ(SaveBytes(*battle), before);
    EXPECT_EQ(battle->GetCurrentUnit(), unit);
    // The message names the team that has the turn, not the one that sent the request.
    EXPECT_TRUE(log_.Contains("the sender does not play team " + std::to_string(onTurn)));
    // The refused card use's answer is one the client reads: it stays connected.
    EXPECT_TRUE(offTurn == 0 ? ServerRequest::IsAuthorized() : second_->client.IsAuthorized());

    // The same end of turn from the unit's own team passes the turn.
    SendAs(onTurn, endTurn());
    EXPECT_NE(battle->GetCurrentUnit(), unit);

    // Team 0 leaves the match: team 1 wins, and both ratings move by the calculator's deltas.
    const std::int32_t adaRating = servers_->Game()->AccountOf("ada")->pvpRating;
    // Both ratings are read before the match ends, because its end overwrites them and the deltas
    // depend on the values from before.
    const std::int32_t bobRating = servers_->Game()->AccountOf("bob")->pvpRating;
    const RatingCalculator calculator;
    // The winner's rating goes first and the loser's second in both calls, and bob wins because
    // ada leaves. The loser's delta is negative, so it is added below and not subtracted.
    const std::int32_t won = calculator.calcRatingDeltaForWinner(bobRating, adaRating, false);
    const std::int32_t lost = calculator.calcRatingDeltaForLoser(bobRating, adaRating, false);
    SendAs(0, std::make_unique<AbortGameRequest>());
    // The abort's answer goes to ada alone, but the end of the match must reach both clients.
    ASSERT_TRUE(Until([&] {
        return Has(listener_.events, EventId::MissionCompleted) &&
               Has(second_->listener.events, EventId::MissionCompleted);
    }));
    EXPECT_EQ(servers_->Game()->AccountOf("bob")->pvpRating, bobRating + won);
    EXPECT_EQ(servers_->Game()->AccountOf("ada")->pvpRating, adaRating + lost);
    // The live accounts have been checked; these loads show that the new ratings are also in the
    // files.
    EXPECT_EQ(servers_->Game()->Store().Load("bob")->pvpRating, bobRating + won);
    EXPECT_EQ(servers_->Game()->Store().Load("ada")->pvpRating, adaRating + lost);
    // Takes the first completion event in the list. A missing event or a missing reward gives 0,
    // which cannot pass for a real change because the deltas are required to be nonzero below.
    auto ratingChange = [](const std::vector<std::shared_ptr<AbstractEvent>>& events) {
        for (const auto& e : events) {
            if (const auto* completed = dynamic_cast<const MissionCompletedEvent*>(e.get())) {
                EXPECT_EQ(completed->winnerTeam, 1);
                return completed->reward ? completed->reward->ratingChange : 0;
            }
        }
        return 0;
    };
    EXPECT_EQ(ratingChange(second_->listener.events), won);
    EXPECT_EQ(ratingChange(listener_.events), lost);
    // Without these two, deltas of 0 would let the checks above pass even if no rating moved.
    EXPECT_GT(won, 0);
    EXPECT_LT(lost, 0);
    EXPECT_EQ(servers_->Game()->BattleOf("ada"), nullptr);
    EXPECT_EQ(servers_->Game()->BattleOf("bob"), nullptr);
}

}  // namespace
}  // namespace BrasskeepTest
