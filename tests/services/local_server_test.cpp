/*
 * Drives the request facade's local server frame by frame: a request is queued with a delay,
 * frames use the delay up, and the request then runs and answers through the photon listener.
 * EnterLevel makes the facade build a battle from the scene parameters held by the fixture, and
 * the battle requests then act on that battle. Without one they fail with a log line or, for
 * client-ready, restart the level. Queue, account, mission and battle are static state of the
 * facade, so the tests set or clear the parts they depend on. Queuing alone gives no answer, so
 * checks on responses come after frames have run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/account_storage.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"
#include "tests/services/facade_fixture.h"

namespace BrasskeepServer {
namespace {

class LocalServerTest : public BrasskeepTest::FacadeTest {
  protected:
    // The packaged tutorial level as the battle driver's scene would offer it.
    void EnterLevel(LocalMissionParams params = {.sceneIdReadOnly = 1}) {
        // Stored before the check, because the facade reads these parameters while it builds the
        // battle.
        missionParams_ = params;
        ServerRequest::CheckLocalGameCreated();
    }

    static std::int64_t Queue(std::unique_ptr<AbstractOperation> request) {
        // Read before the move: Execute takes ownership, and the pointer is null afterwards.
        const std::int64_t uid = request->requestUID;
        ServerRequest::Execute(std::move(request));
        return uid;
    }
    // The line the recording listener gives for a plain response. Suggestion and cool-down
    // requests are both answered this way, so only the id tells their answers apart.
    std::string Answer(std::int64_t uid) const { return "AbstractResponse #" + std::to_string(uid); }
};

// 0.05 s of real time must have passed: at 0.02 s a frame that is the third frame, a frame of
// 0.05 s or more runs it at once, and a frame of any length lowers the delay by 1 s at most.
TEST_F(LocalServerTest, AQueuedRequestRunsOnTheFirstFrameWithItsDelayUsedUp) {
    // With 0.02 s frames a delay of 0.05 s falls to 0.03, then 0.01, and the third frame uses up
    // the rest. Only the 2.5 s row shows the cap in its count: without it a 3 s frame would run
    // the request at once.
    const struct {
        float delay;
        float frame;
        int framesUntilRun;
    } cases[] = {
        {ServerRequest::LOCAL_REQUEST_DELAY, 0.02f, 3},
        {ServerRequest::LOCAL_REQUEST_DELAY, 0.05f, 1},
        {ServerRequest::LOCAL_REQUEST_DELAY, 3.0f, 1},
        {2.5f, 3.0f, 3},  // 1 s off per frame: 1.5, 0.5, done
    };
    for (const auto& c : cases) {
        // An answer left from the previous case would end the loop below at zero frames.
        listener_.responses.clear();
        ServerRequest::QueueLocal(std::make_unique<ShowSuggestionRequest>(), c.delay);
        int frames = 0;
        // The limit of ten frames turns a request that never runs into a failed comparison instead
        // of an endless loop.
        while (listener_.responses.empty() && frames < 10) {
            Frames(1, c.frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilRun) << "delay " << c.delay << ", frames of " << c.frame;
    }
}

TEST_F(LocalServerTest, RequestsRunInQueueOrderInOneFrameWhenBothAreDue) {
    const std::int64_t first = Queue(std::make_unique<ShowSuggestionRequest>());
    const std::int64_t second = Queue(std::make_unique<StartCoolDownRequest>());
    // Both delays started in the same frame, so two frames leave a rest of each and the third uses
    // up both.
    Frames(2);
    EXPECT_TRUE(listener_.responses.empty());
    Frames(1);
    EXPECT_EQ(listener_.Lines(), (std::vector<std::string>{Answer(first), Answer(second)}));
}

TEST_F(LocalServerTest, ARequestQueuedByAResponseInTheWalkRunsInTheSameWalkWhenItsFrameIsLongEnough) {
    listener_.onEvent = nullptr;
    struct Requeue final : public IPhotonListener {
        BrasskeepTest::RecordingListener& inner;
        bool queued = false;
        explicit Requeue(BrasskeepTest::RecordingListener& l) : inner(l) {}
        void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override { inner.OnServerEvent(e); }
        void OnServerResponse(const AbstractResponse& response) override {
            inner.OnServerResponse(response);
            // Answers only the first response with a new request. Without the flag the second
            // response would queue a third request, and with a frame this long the walk would
            // never end.
            if (!queued) {
                queued = true;
                ServerRequest::Execute(std::make_unique<StartCoolDownRequest>());
            }
        }
        void OnPhotonStateChanged(PhotonClientState) override {}
    } requeue(listener_);
    ServerRequest::SetPhotonListener(&requeue);
    Queue(std::make_unique<ShowSuggestionRequest>());
    // One frame as long as the whole delay: the first request runs, its response queues the
    // second, and the same frame reaches that one too.
    Frames(1, 0.05f);
    EXPECT_EQ(listener_.responses.size(), 2u);
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
}

TEST_F(LocalServerTest, AbortGameDropsTheWaitingRequestsAndOnlyTheAbortRuns) {
    for (int i = 0; i < 3; ++i) {
        Queue(std::make_unique<ShowSuggestionRequest>());
    }
    ServerRequest::AbortGame();
    // The three waiting requests are gone at once, before any frame has run, and the abort itself
    // waits in the queue like any other request.
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u);
    RunQueue();
    ASSERT_EQ(listener_.responses.size(), 1u);
    EXPECT_EQ(listener_.responses[0]->code, OperationCodes::AbortGame);
}

// Without a battle an in-battle request runs its local execution: a card use has none and fails,
// logged with its name and code, and the queue goes on with the next entry on the next frame.
TEST_F(LocalServerTest, AnInBattleRequestWithoutABattleRunsItsLocalExecution) {
    ServerRequest::ExecuteGameOperation(std::make_unique<UseCardRequest>());
    const std::int64_t after = Queue(std::make_unique<ShowSuggestionRequest>());
    // Both delays are used up by the third frame, but the failure ends that frame's walk. The
    // suggestion therefore stays queued, unlike two successful requests, which run together.
    Frames(3);
    EXPECT_TRUE(listener_.responses.empty());
    EXPECT_TRUE(log_.Contains("UseCardRequest (code 10) failed: UseCardRequest: executed without a battle"));
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u);
    Frames(1);
    EXPECT_EQ(listener_.Lines(), std::vector<std::string>{Answer(after)});
}

TEST_F(LocalServerTest, ClientReadyWithoutABattleRestartsTheLevel) {
    ServerRequest::ExecuteGameOperation(std::make_unique<ClientReadyRequest>());
    RunQueue();
    // The ready request is still answered itself, and the restart follows as a second request with
    // its own answer, which is why the queue has to be run until it is empty.
    ASSERT_EQ(listener_.responses.size(), 2u);
    EXPECT_EQ(listener_.responses[0]->code, OperationCodes::ClientReady);
    EXPECT_EQ(listener_.responses[1]->code, OperationCodes::RestartGame);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"foundry_gate"});
}

TEST_F(LocalServerTest, AnOfflineRequestUsesTwoIds) {
    AbstractOperation::ResetRequestCounterForTests();
    const std::int64_t first = Queue(std::make_unique<ShowSuggestionRequest>());
    RunQueue();
    // Built only to read the counter. The queued request had id 1 and this one gets 3, so id 2 was
    // used up while the first one ran, yet the answer still names 1.
    ShowSuggestionRequest next;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(listener_.Lines(), std::vector<std::string>{Answer(1)});
    EXPECT_EQ(next.requestUID, 3);
}

TEST_F(LocalServerTest, TheLocalBattleIsBuiltOnlyOfflineWithTheScenesMissionAndTestSquad) {
    // Online, entering the level must leave both the battle and the account unset.
    ServerRequest::isOfflinePlay = false;
    EnterLevel();
    EXPECT_EQ(ServerRequest::GetLocalGame(), nullptr);
    EXPECT_EQ(ServerRequest::account, nullptr);

    ServerRequest::isOfflinePlay = true;
    // A mate id of 0 leaves that place empty, so 0 and 2 select Mate2 alone. The forced mate 5 in
    // the first row does not appear among the selected mates.
    const struct {
        std::int32_t mate1;
        std::int32_t mate2;
        std::int32_t forcedMate;
        std::vector<AccountData::PlayerUnits> mates;
    } cases[] = {
        {1, 2, 5, {AccountData::PlayerUnits::Mate1, AccountData::PlayerUnits::Mate2}},
        {0, 2, 0, {AccountData::PlayerUnits::Mate2}},
        {3, 0, 0, {AccountData::PlayerUnits::Mate3}},
        {0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // A mission that is already set is kept when a level is entered, so account and mission
        // are cleared to make each row build them from its own parameters.
        ServerRequest::account.reset();
        ServerRequest::missionData.reset();
        EnterLevel({.sceneIdReadOnly = 77,
                    .forcedMateId = c.forcedMate,
                    .minCreepsLevel = 2,
                    .maxCreepsLevel = 4,
                    .testHeroArmor = AccountData::ArmorType::Scout,
                    .testMate1 = c.mate1,
                    .testMate2 = c.mate2});
        ASSERT_NE(ServerRequest::account, nullptr);
        EXPECT_EQ(ServerRequest::account->selectedMates, c.mates) << c.mate1 << ", " << c.mate2;
        EXPECT_EQ(ServerRequest::account->selectedArmor, AccountData::ArmorType::Scout);
    }
    // Left by the last row. The rows differ only in their mates, so the values checked here hold
    // for each of them.
    const GameData::MissionData& mission = *ServerRequest::missionData;
    EXPECT_EQ(mission.id, 77);
    EXPECT_EQ(mission.sceneName, "foundry_gate");
    EXPECT_TRUE(mission.isMainMission);
    EXPECT_EQ(mission.minCreepsLevel, 2);
    EXPECT_EQ(mission.maxCreepsLevel, 4);
    ASSERT_NE(ServerRequest::GetLocalGame(), nullptr);
    EXPECT_EQ(ServerRequest::randomNumber, ServerRequest::GetLocalGame()->randomNumber);
    EXPECT_EQ(ServerRequest::receivedTeam, 0);
    ASSERT_NE(ServerRequest::recievedTeamsHumanity, nullptr);
    EXPECT_EQ(*ServerRequest::recievedTeamsHumanity, (TeamsHumanity{{0, true}, {1, false}}));
    EXPECT_FALSE(listener_.events.empty()) << "the ready event reached the listener";
}

TEST_F(LocalServerTest, AMissionFromTheLobbyIsKept) {
    ServerRequest::missionData = GameData::MissionsDB::GetShared(1);
    // Scene id 99 must lose against the mission already chosen: the id stays 1.
    EnterLevel({.sceneIdReadOnly = 99});
    EXPECT_EQ(ServerRequest::missionData->id, 1);
}

TEST_F(LocalServerTest, TheBattleIsSavedResumedAndItsSavedGameDeleted) {
    // Without a battle or a saved file, saving and deleting only log a line.
    ServerRequest::SaveGame();
    EXPECT_TRUE(log_.Contains("Not in local game!"));
    ServerRequest::DeleteSavedGame();
    EXPECT_TRUE(log_.Contains("No saved game for level: foundry_gate"));

    EnterLevel();
    ServerRequest::ExecuteGameOperation(std::make_unique<ClientReadyRequest>());
    RunQueue();
    ASSERT_TRUE(ServerRequest::GetLocalGame()->IsStarted());
    ServerRequest::SaveGame();
    EXPECT_TRUE(log_.Contains("Game saved: foundry_gate_saved_game"));
    const std::optional<std::vector<std::uint8_t>> saved = FileBytes("foundry_gate_saved_game");
    ASSERT_TRUE(saved);

    listener_.events.clear();
    // No client-ready request follows this time, so the started state has to come from the saved
    // file.
    EnterLevel();
    EXPECT_TRUE(ServerRequest::GetLocalGame()->IsStarted()) << "the saved battle resumes";
    BinaryWriter again;
    // Saving the resumed battle again must give the same bytes, which shows that nothing written
    // to the file is lost or changed by loading it.
    ServerRequest::GetLocalGame()->Save(again);
    EXPECT_EQ(again.Bytes(), *saved);

    ServerRequest::DeleteSavedGame();
    EXPECT_TRUE(log_.Contains("Saved game deleted: foundry_gate_saved_game"));
    EXPECT_FALSE(FileBytes("foundry_gate_saved_game"));
}

// The battle-control requests reach the battle through the facade; a restart drops the battle
// while its own request still runs, and loads the level again.
TEST_F(LocalServerTest, ReadyStartsRestartReloadsAndAbortDropsTheBattle) {
    EnterLevel();
    ServerRequest::ExecuteGameOperation(std::make_unique<ClientReadyRequest>());
    RunQueue();
    ASSERT_NE(ServerRequest::GetLocalGame(), nullptr);
    EXPECT_TRUE(ServerRequest::GetLocalGame()->IsStarted());

    ServerRequest::RestartGame();
    RunQueue();
    EXPECT_EQ(ServerRequest::GetLocalGame(), nullptr);
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"foundry_gate"});

    // The restart left no battle, so the level is entered again to give the abort one to drop.
    EnterLevel();
    ServerRequest::AbortGame();
    RunQueue();
    EXPECT_EQ(ServerRequest::GetLocalGame(), nullptr);
    // Only the last response is checked, since those of the ready and restart requests are still
    // in the list.
    EXPECT_EQ(listener_.responses.back()->code, OperationCodes::AbortGame);

    // The abort has dropped the battle, so this request finds none and fails in the log.
    ServerRequest::ExecuteGameOperation(std::make_unique<ReviveMainHeroRequest>());
    RunQueue();
    EXPECT_TRUE(log_.Contains("ReviveMainHeroRequest (code 9) failed: Not in local game!"));
}

}  // namespace
}  // namespace BrasskeepServer
