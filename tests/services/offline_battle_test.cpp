// A whole offline battle driven only through the request facade: the client-ready request, the
// computer player's card uses for every team (thought out on the local battle's own level, as the
// server's computer user thinks) and the end turns, each queued, copied through the wire form and
// executed by the local server, until the mission ends and its reward is granted.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/account_utils.h"
#include "battle/ai/brain.h"
#include "battle/ranges/range_models.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/seeded_random.h"
#include "foundation/files/local_files.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/io/binary_writer.h"
#include "protocol/events/lobby_events.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/battle_responses.h"
#include "rules/level/level_data.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"
#include "tests/services/facade_fixture.h"

namespace BrasskeepServer {
namespace {

// The battle driver's part: every event comes through the wire form, and the end of the mission
// is applied to the account as the driver applies it (the facade saves it).
class BattleClient final : public IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) override {
        std::shared_ptr<AbstractEvent> received =
            MessageCatalogue::ReadEvent(MessageCatalogue::WriteEvent(*e));
        if (const auto* done = dynamic_cast<const MissionCompletedEvent*>(received.get())) {
            AccountUtils::RetireMates(*ServerRequest::account);
            AccountUtils::GrantReward(*ServerRequest::account, done->reward);
            ++completions;
        }
    }
    void OnServerResponse(const AbstractResponse& response) override {
        answered.push_back(response.requestUID);
        lastWasCardUse = dynamic_cast<const UseCardResponse*>(&response) != nullptr;
    }
    void OnPhotonStateChanged(PhotonClientState) override {}

    std::vector<std::int64_t> answered;
    bool lastWasCardUse = false;
    int completions = 0;
};

class OfflineBattleTest : public BrasskeepTest::FacadeTest {
  protected:
    // Sends the request and runs frames until its answer arrives; false when none came.
    bool Send(std::unique_ptr<AbstractGameOperation> request) {
        const std::int64_t uid = request->requestUID;
        ServerRequest::ExecuteGameOperation(std::move(request));
        for (int frame = 0; frame < 10; ++frame) {
            Frames(1);
            if (!client_.answered.empty() && client_.answered.back() == uid) {
                return true;
            }
        }
        return false;
    }

    BattleClient client_;
};

TEST_F(OfflineBattleTest, AWholeBattleThroughTheFacadeEndsWithItsRewardGrantedAndTheAccountSavedOnce) {
    // A whole battle draws hundreds of numbers: like the headless battles it draws from a seeded
    // sequence, the same on every compiler, so the battle replays draw for draw.
    constexpr std::uint64_t seed = 1;
    std::unique_ptr<RandomGenerator> previous =
        GameUtils::SetRandomGenerator(std::make_unique<SeededRandom>(seed));
    struct Restore {
        std::unique_ptr<RandomGenerator>& previous;
        ~Restore() { GameUtils::SetRandomGenerator(std::move(previous)); }
    } restore{previous};

    const GameData::MissionsDB::Record mission = GameData::MissionsDB::GetShared(1);
    ServerRequest::missionData = mission;  // as the lobby leaves it
    sceneName_ = mission->sceneName;
    missionParams_ = LocalMissionParams{.sceneIdReadOnly = mission->id};
    // A seasoned hero: the computer player wins the tutorial with it (the creeps keep the mission's
    // levels).
    ServerRequest::account = PackagedAccount();
    ServerRequest::account->level = 30;
    const AccountData start = *ServerRequest::account;
    ServerRequest::SetPhotonListener(&client_);
    ServerRequest::CheckLocalGameCreated();
    ASSERT_NE(ServerRequest::GetLocalGame(), nullptr);

    ServerGameLogic& battle = *ServerRequest::GetLocalGame();
    LevelData& level = *battle.GetLevel();
    BrasskeepClient::RangeModels models(level);
    BrasskeepClient::Brain brain(level, models);
    brain.SetCheckRulesTargeting(true);

    ASSERT_TRUE(Send(std::make_unique<ClientReadyRequest>()));
    int cardUses = 0;
    while (!battle.IsGameEnded() && level.GetCurrentTurn() <= 60) {
        ServerUnit* unit = battle.GetCurrentUnit();
        ASSERT_NE(unit, nullptr) << "round " << level.GetCurrentTurn();
        const std::int32_t unitId = unit->id;
        if (level.IsHuman(unit->team)) {
            brain.SetUnitForPlayer(unit);
        } else {
            brain.SetUnit(unit);
        }
        bool turnPassed = false;
        for (int operations = 0; operations < 32; ++operations) {
            std::unique_ptr<UseCardRequest> request = brain.Think();
            if (request == nullptr) {
                break;
            }
            if (!Send(std::move(request)) || !client_.lastWasCardUse) {
                break;
            }
            ++cardUses;
            if (battle.IsGameEnded() || battle.GetCurrentUnit() != unit) {
                turnPassed = true;
                break;
            }
        }
        brain.SetUnit(nullptr);
        if (!turnPassed && !battle.IsGameEnded()) {
            auto end = std::make_unique<EndTurnRequest>();
            end->unitId = unitId;
            ASSERT_TRUE(Send(std::move(end)));
        }
    }

    ASSERT_TRUE(battle.IsGameEnded()) << "seed " << seed;
    EXPECT_GT(cardUses, 0);
    EXPECT_EQ(battle.GetWinnerTeam(), 0) << "seed " << seed << " rounds " << level.GetCurrentTurn();
    EXPECT_EQ(client_.completions, 1);
    EXPECT_FALSE(*ServerRequest::account == start) << "the reward changed the account";
    EXPECT_EQ(AccountSaves(), 1);
    BinaryWriter saved;
    ServerRequest::account->Write(saved);
    EXPECT_EQ(FileBytes(Utils::ACCOUNT_FILE_NAME), saved.Bytes());
}

}  // namespace
}  // namespace BrasskeepServer
