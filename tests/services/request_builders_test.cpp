#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_storage.h"
#include "foundation/core/game_utils.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "services/link/server_request.h"
#include "tests/services/facade_fixture.h"
#include "tests/support/fixed_clock.h"

namespace BrasskeepServer {
namespace {

using Bytes = std::vector<std::uint8_t>;
using PU = AccountData::PlayerUnits;

Bytes AccountBytes() {
    BinaryWriter writer;
    ServerRequest::account->Write(writer);
    return writer.Take();
}

// The object's top-level fields, each on one line: a field starts a line of its own, what it holds
// is indented below it.
std::vector<std::string> TopLevelFields(const Serializable& object) {
    std::string text = Serializer::SerializableObjectToString(object);
    text = text.substr(text.find('{') + 1);
    text.pop_back();  // the object's closing brace
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        if (first == 0 || fields.empty()) {
            fields.push_back(line);
        } else {
            fields.back() += line.substr(first);
        }
    }
    for (std::string& field : fields) {
        if (!field.empty() && field.back() == ',') {
            field.pop_back();
        }
    }
    return fields;
}

// The fields a builder filled: those that differ from a fresh request of the same class, the
// request id left out.
std::string FilledFields(const AbstractOperation& request) {
    const std::unique_ptr<Serializable> fresh = request.GetClassInfo().create();
    const std::vector<std::string> base = TopLevelFields(*fresh);
    std::string filled;
    for (const std::string& field : TopLevelFields(request)) {
        if (field.starts_with("requestUID=") || std::find(base.begin(), base.end(), field) != base.end()) {
            continue;
        }
        filled += (filled.empty() ? "" : "; ") + field;
    }
    return filled;
}

// The loaded tables' digests as the authorization request's field shows them.
std::string LoadedDataHashes() {
    AuthorizationRequest request;
    request.dataHashes = GameData::GameDataManager::GetDataHashes();
    for (const std::string& field : TopLevelFields(request)) {
        if (field.starts_with("dataHashes=")) {
            return field;
        }
    }
    return "no dataHashes field";
}

// A networking client driven by the test: it keeps what it was asked to send, with the account as
// it stood at that moment, and refuses on its next step when told to, as the real client does on
// a non-zero return code.
class ScriptedNetworkClient final : public INetworkClient {
  public:
    struct Sent {
        std::string className;
        std::int32_t code;
        std::string fields;
        std::int64_t uid;
        std::optional<Bytes> accountAtSend;
    };

    void ExecuteRequest(const AbstractOperation& request) override {
        sent.push_back({std::string(request.GetClassInfo().shortName), static_cast<std::int32_t>(request.operationCode),
                        FilledFields(request), request.requestUID,
                        ServerRequest::account != nullptr ? std::optional<Bytes>(AccountBytes()) : std::nullopt});
    }
    void Update() override {
        if (refuseOnNextUpdate) {
            refuseOnNextUpdate = false;
            ServerRequest::ClearOneTimeResponseListener();
            state = PhotonClientState::Disconnected;
        }
    }
    void Connect(std::string_view, bool) override { state = PhotonClientState::Authorized; }
    void Disconnect() override { state = PhotonClientState::Disconnected; }
    PhotonClientState GetState() const override { return state; }
    bool IsAuthorized() const override { return state == PhotonClientState::Authorized; }
    int GetPing() const override { return 0; }

    std::vector<Sent> sent;
    bool refuseOnNextUpdate = false;
    PhotonClientState state = PhotonClientState::None;
};

class RequestBuildersTest : public BrasskeepTest::FacadeTest {
  protected:
    void SetUp() override {
        BrasskeepTest::FacadeTest::SetUp();
        ServerRequest::account = PackagedAccount();
        ServerRequest::account->pvpRating = 5000;
        ServerRequest::account->GetMateData(PU::Mate1).timeWhenRested = 63'800'000'000'000;
    }
    void TearDown() override {
        BrasskeepTest::FacadeTest::TearDown();
        ServerRequest::ResetSingletonState();
    }

    ScriptedNetworkClient& GoOnline() {
        engine_ = std::make_unique<Platform::Engine>(
            Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}});
        auto client = std::make_unique<ScriptedNetworkClient>();
        ScriptedNetworkClient& seen = *client;
        ServerRequest::SetNetworkClientFactory(
            [&client](IPhotonListener&) -> std::unique_ptr<INetworkClient> { return std::move(client); });
        ServerRequest::ConnectToServer("test:5055", &listener_, false);
        ServerRequest::SetNetworkClientFactory({});
        ServerRequest::isOfflinePlay = false;
        return seen;
    }

    // The answer the server gives to the request, plain or of the class given.
    static void Answer(std::int64_t uid, OperationCodes code) {
        AbstractResponse response(code, uid);
        ServerRequest::HandleServerResponse(response);
    }

    std::unique_ptr<Platform::Engine> engine_;
};

using Listener = ServerRequest::ResponseCallback;

// Every builder once (twice where an argument picks a value), online: what it sent, what it filled,
// whether the caller's listener was kept and whether the account changed before the request left.
TEST_F(RequestBuildersTest, EveryBuilderSendsItsRequestFilledFromItsArguments) {
    ScriptedNetworkClient& client = GoOnline();
    ServerRequest::unitTurnIndex = 7;
    ServerRequest::account->savedMissionId = 3;
    const BrasskeepTest::ScopedClock clock(63'900'000'000'000);
    enum class Passes { None, Callers };
    struct Row {
        std::string builder;
        std::function<void(Listener)> call;
        std::string request;
        std::int32_t code;
        std::string fields;
        Passes listener;
        bool changesAccount;
        bool changesMission = false;
    };
    using R = AccountData::PlayerRating;
    const std::vector<Row> rows = {
        {"SendGameReady", [](Listener) { ServerRequest::SendGameReady(); }, "ClientReadyRequest", 2,
         "unitTurnIndex=7", Passes::None, false},
        {"UseCard as move", [](Listener) { ServerRequest::UseCard(3, 5600, 7, 8, true, 4, 2); }, "UseCardRequest", 10,
         "action=2; cardIndex=3; actionPoints=2; targetCellI=7; targetCellJ=8; cardId=5600; unitId=4; unitTurnIndex=7",
         Passes::None, false},
        {"UseCard as use", [](Listener) { ServerRequest::UseCard(1, 5601, 2, 9, false, 5, 3); }, "UseCardRequest", 10,
         "action=4; cardIndex=1; actionPoints=3; targetCellI=2; targetCellJ=9; cardId=5601; unitId=5; unitTurnIndex=7",
         Passes::None, false},
        {"EquipCard", [](Listener) { ServerRequest::EquipCard(2, 5602, 1, false, 6, std::vector<std::int32_t>{9, 9}); },
         "UseCardRequest", 10, "action=8; cardIndex=2; equipSlot=1; cardId=5602; unitId=6; unitTurnIndex=7",
         Passes::None, false},
        {"EquipCard reload", [](Listener) { ServerRequest::EquipCard(2, 5603, 3, true, 6, {}); }, "UseCardRequest", 10,
         "action=16; cardIndex=2; equipSlot=3; cardId=5603; unitId=6; unitTurnIndex=7", Passes::None, false},
        {"SetUnitDirection", [](Listener) { ServerRequest::SetUnitDirection(UnitDirection::Left); },
         "ChangeUnitDirectionRequest", 1, "direction=Left; unitTurnIndex=7", Passes::None, false},
        {"EndTurn", [](Listener) { ServerRequest::EndTurn(4, true); }, "EndTurnRequest", 5,
         "changeTeam=True; unitId=4; unitTurnIndex=7", Passes::None, false},
        {"AbortGame", [](Listener) { ServerRequest::AbortGame(); }, "AbortGameRequest", 0, "unitTurnIndex=7",
         Passes::None, false},
        {"RestartGame", [](Listener) { ServerRequest::RestartGame(); }, "RestartGameRequest", 8, "unitTurnIndex=7",
         Passes::None, false},
        {"ReviveMainHero", [](Listener) { ServerRequest::ReviveMainHero(); }, "ReviveMainHeroRequest", 9,
         "unitTurnIndex=7", Passes::None, false},
        {"SendSyncGameRequest", [](Listener) { ServerRequest::SendSyncGameRequest({}); }, "SyncGameRequest", 38,
         "units=[]", Passes::None, false},
        {"PlayerReadyForTurn",
         [](Listener) {
             ServerRequest::isPvp = true;
             ServerRequest::PlayerReadyForTurn();
             ServerRequest::isPvp = false;
         },
         "PlayerReadyForTurn", 3, "clientTime=63900000000000", Passes::None, false},
        {"ReconnectGame", [](Listener) { ServerRequest::ReconnectGame(); }, "ReconnectGameRequest", 6, "",
         Passes::None, false, true},
        {"Authorize", [](Listener) { ServerRequest::Authorize("pilot", "dev-1", "Pilot One", false); },
         "AuthorizationRequest", 13,
         "login='pilot'; userName='Pilot One'; " + LoadedDataHashes() +
             "; lastAuthorizationTime=63900000000000; deviceId='dev-1'; deviceModel='[graphicsDeviceName: ; "
             "graphicsDeviceVendor: ; graphicsDeviceVersion: ; graphicsMemorySize: 0; operatingSystem: ; "
             "processorCount: 0; processorType: ; systemMemorySize: 0; maxTextureSize: 0; buildType:]'; "
             "provider=GooglePlay; buildType=''",
         Passes::None, false},
        {"Login", [](Listener) { ServerRequest::Login("pilot", "dev-1", true); }, "LoginRequest", 19,
         "login='pilot'; isTutorialStarting=True; clientVersion='0.0.1'; deviceId='dev-1'; provider=GooglePlay",
         Passes::None, false},
        {"LogEvent", [](Listener) { ServerRequest::LogEvent("opened", OrderedMap<std::string, std::string>{}); },
         "LogEventRequest", 36, "eventName='opened'; parameters={}",
         Passes::None, false},
        {"ModifyDeck", [](Listener) { ServerRequest::ModifyDeck(AccountData::ArmorType::Juggernaut, {}); },
         "ModifyDeckRequest", 20, "armorType=Juggernaut", Passes::None, false},
        {"UnlockUpgradeSlot",
         [](Listener) { ServerRequest::UnlockUpgradeSlot(2, GameData::UpgradeData::TargetType::Mate1, 44); },
         "UnlockUpgradeSlotRequest", 28, "targetType=Mate1; slotIndex=2; upgradeId=44", Passes::None, false},
        {"ApplyUpgrades", [](Listener) { ServerRequest::ApplyUpgrades({31, 44}); }, "SelectUpgradesRequest", 24,
         "upgradesIds=[31,44]", Passes::None, false},
        {"DisassembleCard", [](Listener) { ServerRequest::DisassembleCard(101, 2); }, "DisassembleCardRequest", 16,
         "cardId=101; count=2", Passes::None, false},
        {"UpgradeCard", [](Listener) { ServerRequest::UpgradeCard(102, 3); }, "UpgradeCardsRequest", 30,
         "cardId=102; count=3", Passes::None, false},
        {"CraftCard", [](Listener l) { ServerRequest::CraftCard(AccountUtils::CraftLevel::Level3, true, l); },
         "CraftCardRequest", 15, "craftLevel=2; useCraftEnhancer=True", Passes::Callers, false},
        {"SaveBrokenCard", [](Listener l) { ServerRequest::SaveBrokenCard(205, l); }, "SaveCardRequest", 48,
         "cardId=205", Passes::Callers, false},
        {"OpenBooster", [](Listener l) { ServerRequest::OpenBooster(l); }, "OpenBoosterRequest", 21, "",
         Passes::Callers, false},
        {"UnlockArmor", [](Listener) { ServerRequest::UnlockArmor(AccountData::ArmorType::Juggernaut); },
         "UnlockArmorRequest", 27, "armorType=Juggernaut", Passes::None, false},
        {"UnlockAddon", [](Listener l) { ServerRequest::UnlockAddon(l); }, "UnlockAddonRequest", 26, "",
         Passes::Callers, false},
        {"FinishMateRest", [](Listener) { ServerRequest::FinishMateRest(PU::Mate1, {20, 0, 1, 0, 0}); },
         "FinishMateRestRequest", 17, "mate=Mate1; userPrice=[20,0,1,0,0]", Passes::None, true},
        {"ConvertCash",
         [](Listener) { ServerRequest::ConvertCash(OperationsCalculator::CashConversionPack::BoosterPack3); },
         "ConvertCashRequest", 14, "conversionPack=BoosterPack3", Passes::None, false},
        {"UpgradeMate", [](Listener) { ServerRequest::UpgradeMate(AccountData::Mate::Scout, 12); },
         "UpgradeMateRequest", 31, "mate=Scout; upgradeId=12", Passes::None, false},
        {"RedeemPromoCode", [](Listener l) { ServerRequest::RedeemPromoCode("BRASS-1", l); },
         "RedeemPromoCodeRequest", 23, "promoCode='BRASS-1'", Passes::Callers, false},
        {"RedeemPromoSite both", [](Listener l) { ServerRequest::RedeemPromoSite(true, true, l); },
         "RedeemPromoCodeRequest", 23, "promoType=Facebook", Passes::Callers, false},
        {"RedeemPromoSite twitter", [](Listener l) { ServerRequest::RedeemPromoSite(false, true, l); },
         "RedeemPromoCodeRequest", 23, "promoType=Twitter", Passes::Callers, false},
        {"GetDailyReward", [](Listener l) { ServerRequest::GetDailyReward(l); }, "GetDailyRewardRequest", 18, "",
         Passes::Callers, false},
        {"AbortMatchMaking", [](Listener l) { ServerRequest::AbortMatchMaking(true, l); }, "AbortMatchMakingRequest",
         12, "playWithBot=True", Passes::Callers, false},
        {"UpdateLegendaryPlace", [](Listener) { ServerRequest::UpdateLegendaryPlace(); },
         "UpdateLegendaryPlaceRequest", 29, "", Passes::None, false},
        {"UpdateDiscounts", [](Listener l) { ServerRequest::UpdateDiscounts(l); }, "UpdateDiscountsRequest", 32,
         "clientStore=GooglePlay", Passes::Callers, false},
        {"RequestSuggestions", [](Listener l) { ServerRequest::RequestSuggestions(l); }, "ReceiveSuggestionRequest",
         34, "", Passes::Callers, false},
        {"ReportShowedSuggestion", [](Listener l) { ServerRequest::ReportShowedSuggestion("tip-3", l); },
         "ShowSuggestionRequest", 35, "strId='tip-3'", Passes::Callers, false},
        {"MarkSuggestionAsCompleted", [](Listener l) { ServerRequest::MarkSuggestionAsCompleted("tip-4", l); },
         "MarkSuggestionAsCompletedRequest", 47, "strId='tip-4'", Passes::Callers, false},
        {"RequestInfoEvents", [](Listener l) { ServerRequest::RequestInfoEvents(l); }, "InfoEventsRequest", 37, "",
         Passes::Callers, false},
        {"RequestADV", [](Listener l) { ServerRequest::RequestADV(true, true, l); }, "ReceiveADVRequest", 39,
         "isPvp=True; isUserWin=True", Passes::Callers, false},
        {"RequestUserCooldowns", [](Listener l) { ServerRequest::RequestUserCooldowns(l); }, "GetCoolDownRequest",
         42, "", Passes::Callers, false},
        {"StartCooldown", [](Listener l) { ServerRequest::StartCooldown("forge", l); }, "StartCoolDownRequest", 41,
         "key='forge'", Passes::Callers, false},
        {"FinishCooldown",
         [](Listener l) { ServerRequest::FinishCooldown("forge", std::vector<std::int32_t>{30, 0, 0, 0, 0}, l); },
         "FinishCoolDownRequest", 40, "key='forge'; price=30", Passes::Callers, true},
        {"RequestRewardedVideo", [](Listener l) { ServerRequest::RequestRewardedVideo(l); }, "RewardedVideoRequest",
         43, "", Passes::Callers, false},
        {"RequestRewardedVideoWatched", [](Listener l) { ServerRequest::RequestRewardedVideoWatched(l); },
         "RewardedVideoRequest", 43, "action=NotifyOneVideoWatched", Passes::Callers, false},
        {"RequestPlayerRatingByRatingId", [](Listener l) { ServerRequest::RequestPlayerRatingByRatingId(9, l); },
         "GetRatingByCounterRequest", 45, "columns=[RatingColumn{counterId=9,sorting=DESC}]",
         Passes::Callers, false},
        {"IncrementPlayerRating", [](Listener l) { ServerRequest::IncrementPlayerRating(9, 3, l); },
         "IncrementRatingCounterRequest", 44, "increments=[RatingCounterIncrement{counterId=9,delta=3}]",
         Passes::Callers, false},
        {"IncrementPlayerRatings to the shorter list",
         [](Listener l) {
             ServerRequest::IncrementPlayerRatings(std::vector<int>{4, 5, 6}, std::vector<int>{-2, 8}, l);
         },
         "IncrementRatingCounterRequest", 44,
         "increments=[RatingCounterIncrement{counterId=4,delta=-2},RatingCounterIncrement{counterId=5,delta=8}]",
         Passes::Callers, false},
        {"IncrementPlayerRatings none",
         [](Listener l) { ServerRequest::IncrementPlayerRatings(std::vector<int>{}, std::vector<int>{1}, l); },
         "IncrementRatingCounterRequest", 44, "", Passes::Callers, false},
        {"UpdateSkullsModeState", [](Listener l) { ServerRequest::UpdateSkullsModeState(l); },
         "UpdateSkullsModeStateRequest", 49, "", Passes::Callers, false},
        {"OpenSkullsBox", [](Listener l) { ServerRequest::OpenSkullsBox(2, l); }, "UpdateSkullsModeStateRequest", 49,
         "rewardBox=2", Passes::Callers, false},
        {"StartSkullsMission", [](Listener l) { ServerRequest::StartSkullsMission(l); },
         "UpdateSkullsModeStateRequest", 49, "startMission=True", Passes::Callers, false},
        {"GetRewardById", [](Listener l) { ServerRequest::GetRewardById(77, l); }, "GetRewardByIdRequest", 50,
         "rewardId=77", Passes::Callers, false},
        {"CheckPendingRewards", [](Listener l) { ServerRequest::CheckPendingRewards(l); },
         "GetPendingRewardsRequest", 51, "", Passes::Callers, false},
        {"ClaimPendingRewards", [](Listener l) { ServerRequest::ClaimPendingRewards(l); },
         "GetPendingRewardsRequest", 51, "claimRewards=True", Passes::Callers, false},
        {"PurchaseRatingCounter", [](Listener l) { ServerRequest::PurchaseRatingCounter(R::SkullsPvpWins, l); },
         "PurchaseRatingCounterRequest", 52, "rating=SkullsPvpWins", Passes::Callers, true},
        {"StartGame",
         [](Listener l) { ServerRequest::StartGame(2, {PU::Mate1}, AccountData::ArmorType::Juggernaut, true, l); },
         "StartGameRequest", 25,
         "missionId=2; isPvp=True; selectedMates=[Mate1]; selectedArmor=Juggernaut",
         Passes::Callers, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.builder);
        const Bytes before = AccountBytes();
        const std::size_t sentBefore = client.sent.size();
        const auto missionBefore = ServerRequest::missionData;
        int calls = 0;
        row.call([&calls](const AbstractResponse&) { ++calls; });
        ASSERT_EQ(client.sent.size(), sentBefore + 1);
        const ScriptedNetworkClient::Sent& sent = client.sent.back();
        EXPECT_EQ(sent.className, row.request);
        EXPECT_EQ(sent.code, row.code);
        EXPECT_EQ(sent.fields, row.fields);
        EXPECT_EQ(sent.accountAtSend != before, row.changesAccount) << "changed before the request left";
        Answer(sent.uid, static_cast<OperationCodes>(sent.code));
        EXPECT_EQ(calls, row.listener == Passes::Callers ? 1 : 0);
        EXPECT_EQ(AccountBytes() != before, row.changesAccount) << "an answer keeps the change";
        EXPECT_EQ(ServerRequest::missionData != missionBefore, row.changesMission);
    }
    EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
}

}  // namespace
}  // namespace BrasskeepServer
