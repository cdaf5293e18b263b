/*
 * Drives the ServerRequest builders against a scripted network client and against the local queue,
 * and checks the request each call produces and what it does to the account. Some builders change
 * the account before their request leaves; an answer must keep that change and a refusal must undo
 * it, in memory and in the saved file. The tests compare serialized account bytes taken before the
 * call, at the moment of sending and after the outcome. Online, outcomes come from Answer or from
 * the client's next Update, and offline from running the queue frame by frame. The state under
 * test is static in ServerRequest, so the fixture sets it up and resets it around each test.
 */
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

// Serializes the current account so that two moments can be compared by value. It dereferences
// ServerRequest::account, so callers must make sure there is one; a field that Write leaves out
// cannot be seen to change this way and needs a check of its own.
Bytes AccountBytes() {
    BinaryWriter writer;
    ServerRequest::account->Write(writer);
    return writer.Take();
}

// The object's top-level fields, each on one line: a field starts a line of its own, what it holds
// is indented below it.
std::vector<std::string> TopLevelFields(const Serializable& object) {
    std::string text = Serializer::SerializableObjectToString(object);
    // Everything up to the first opening brace, such as a class name in front of it, is cut off,
    // so two objects are compared by their fields alone.
    text = text.substr(text.find('{') + 1);
    text.pop_back();  // the object's closing brace
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // When no line break is left, start jumps to the end of the text, which ends the loop
        // after the last line.
        start = end == std::string::npos ? text.size() : end + 1;
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            continue;
        }
        // An unindented line opens a new field and an indented one is glued to the field before it
        // without its indentation. Nested values thus end up on one line, as in
        // columns=[RatingColumn{counterId=9,sorting=DESC}]. The fields.empty() test covers text
        // whose very first line is indented, where back() would have nothing to refer to.
        if (first == 0 || fields.empty()) {
            fields.push_back(line);
        } else {
            fields.back() += line.substr(first);
        }
    }
    for (std::string& field : fields) {
        // The separating comma goes, because a field that is last in one object and not in another
        // would otherwise compare as different. Commas inside a joined value stay.
        if (!field.empty() && field.back() == ',') {
            field.pop_back();
        }
    }
    return fields;
}

// The fields a builder filled: those that differ from a fresh request of the same class, the
// request id left out.
std::string FilledFields(const AbstractOperation& request) {
    // The fresh object comes from the request's own class info, so the defaults are those of its
    // dynamic type even though the parameter is the base class.
    const std::unique_ptr<Serializable> fresh = request.GetClassInfo().create();
    const std::vector<std::string> base = TopLevelFields(*fresh);
    std::string filled;
    for (const std::string& field : TopLevelFields(request)) {
        // Fields are matched as whole "name=value" strings. A builder that assigns a value equal
        // to the default is therefore indistinguishable from one that left the field alone, and
        // both are absent from the result. The request id is skipped because it belongs to the
        // single request and could not be written into an expected string.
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
    // The digests follow from the tables loaded at run time, so the expected text is produced
    // through the same printing path instead of being spelled out; changed game data then does not
    // break the Authorize row.
    request.dataHashes = GameData::GameDataManager::GetDataHashes();
    for (const std::string& field : TopLevelFields(request)) {
        if (field.starts_with("dataHashes=")) {
            return field;
        }
    }
    // Returned in place of an empty string so that a missing field shows up as a readable mismatch
    // in the Authorize row.
    return "no dataHashes field";
}

// A networking client driven by the test: it keeps what it was asked to send, with the account as
// it stood at that moment, and refuses every request it sent on its next step when told to, each
// as the real client does on a non-zero return code.
class ScriptedNetworkClient final : public INetworkClient {
  public:
    struct Sent {
        std::string className;
        std::int32_t code;
        std::string fields;
        std::int64_t uid;
        // Taken inside ExecuteRequest, which is what separates a change made before sending from
        // one made after it. It is empty when there was no account to serialize.
        std::optional<Bytes> accountAtSend;
    };

    // The request is only borrowed for the call, so what the tests need later is copied out of it
    // here: name, code, filled fields and uid. The null check comes before AccountBytes, which
    // would dereference a missing account.
    void ExecuteRequest(const AbstractOperation& request) override {
        sent.push_back(
            {std::string(request.GetClassInfo().shortName), static_cast<std::int32_t>(request.operationCode),
             FilledFields(request), request.requestUID,
             ServerRequest::account != nullptr ? std::optional<Bytes>(AccountBytes()) : std::nullopt});
    }
    void Update() override {
        // The flag is cleared first, so one request for a refusal serves one step. The loop covers
        // every entry recorded so far, including requests answered earlier in the test, and the
        // client ends up Disconnected; a test that goes on sending has to set the state back to
        // Authorized.
        if (refuseOnNextUpdate) {
            refuseOnNextUpdate = false;
            for (const Sent& each : sent) {
                ServerRequest::ClearOneTimeResponseListener(each.uid);
            }
            state = PhotonClientState::Disconnected;
        }
    }
    // Connecting jumps straight to Authorized, with no steps in between, so a test can send right
    // after going online.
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
        // The base SetUp runs first and the account is put in place after it, so the values below
        // are not overwritten by the base class.
        ServerRequest::account = PackagedAccount();
        // High enough for UpdateLegendaryPlace to send its request; with a rating below the first
        // PvP group's requirement that builder sends nothing, as a later test shows.
        ServerRequest::account->pvpRating = 5000;
        // Covers the prices used below, for example 20 or 30 from the first slot and 1 from the
        // third, which holds 10. A price of 999'999 exceeds the first slot on purpose.
        ServerRequest::account->SetCash(std::vector<std::int32_t>{100'000, 1000, 10, 10, 10});
        ServerRequest::account->GetMateData(PU::Mate1).timeWhenRested = 63'800'000'000'000;
    }
    void TearDown() override {
        BrasskeepTest::FacadeTest::TearDown();
        // The static state goes last, after the base class has finished with it; otherwise an
        // account or turn index set by one test could reach the next one in the same process.
        ServerRequest::ResetSingletonState();
    }

    ScriptedNetworkClient& GoOnline() { return FacadeTest::GoOnline<ScriptedNetworkClient>(); }

    // The answer the server gives to the request, plain or of the class given.
    static void Answer(std::int64_t uid, OperationCodes code) {
        AbstractResponse response(code, uid);
        ServerRequest::HandleServerResponse(response, true);
    }
};

using Listener = ServerRequest::ResponseCallback;

// Every builder once (twice where an argument picks a value), online: what it sent, what it filled,
// whether the caller's listener was kept and whether the account changed before the request left.
TEST_F(RequestBuildersTest, EveryBuilderSendsItsRequestFilledFromItsArguments) {
    ScriptedNetworkClient& client = GoOnline();
    // A value other than the default, so that it survives FilledFields and shows that the battle
    // requests copy the current turn index: it is the unitTurnIndex=7 in their expected strings.
    ServerRequest::unitTurnIndex = 7;
    ServerRequest::account->savedMissionId = 3;
    // With the clock held still, the times sent by PlayerReadyForTurn and Authorize are exact
    // numbers that the rows can spell out.
    const BrasskeepTest::ScopedClock clock(63'900'000'000'000);
    // Callers marks a builder that takes the caller's listener and must have it run once by the
    // answer. For None the builder call has no listener argument, the row's lambda drops the one
    // it gets, and the count must stay 0.
    enum class Passes { None, Callers };
    struct Row {
        std::string builder;
        std::function<void(Listener)> call;
        std::string request;
        std::int32_t code;
        // Compared with the whole output of FilledFields, so a field filled by mistake fails the
        // row just like a missing one. An empty string means that the request left with its
        // defaults.
        std::string fields;
        Passes listener;
        bool changesAccount;
        // Defaults to false so that ReconnectGame, the one row expected to replace missionData, is
        // the one that has to say so.
        bool changesMission = false;
    };
    using R = AccountData::PlayerRating;
    const std::vector<Row> rows = {
        {"SendGameReady", [](Listener) { ServerRequest::SendGameReady(); }, "ClientReadyRequest", 2,
         "unitTurnIndex=7", Passes::None, false},
        {"UseCard as move", [](Listener) { ServerRequest::UseCard(3, 5600, 7, 8, true, 4, 2); },
         "UseCardRequest", 10,
         "action=2; cardIndex=3; actionPoints=2; targetCellI=7; targetCellJ=8; cardId=5600; unitId=4; "
         "unitTurnIndex=7",
         Passes::None, false},
        {"UseCard as use", [](Listener) { ServerRequest::UseCard(1, 5601, 2, 9, false, 5, 3); },
         "UseCardRequest", 10,
         "action=4; cardIndex=1; actionPoints=3; targetCellI=2; targetCellJ=9; cardId=5601; unitId=5; "
         "unitTurnIndex=7",
         Passes::None, false},
        {"EquipCard",
         [](Listener) {
             // The fourth argument picks the action, 8 for false and 16 for true in the reload
             // row. The list passed last appears nowhere in the expected fields, and the row also
             // expects the account to stay as it was.
             ServerRequest::EquipCard(2, 5602, 1, false, 6, std::vector<std::int32_t>{9, 9});
         },
         "UseCardRequest", 10, "action=8; cardIndex=2; equipSlot=1; cardId=5602; unitId=6; unitTurnIndex=7",
         Passes::None, false},
        {"EquipCard reload", [](Listener) { ServerRequest::EquipCard(2, 5603, 3, true, 6, {}); },
         "UseCardRequest", 10, "action=16; cardIndex=2; equipSlot=3; cardId=5603; unitId=6; unitTurnIndex=7",
         Passes::None, false},
        {"SetUnitDirection", [](Listener) { ServerRequest::SetUnitDirection(UnitDirection::Left, 4); },
         "ChangeUnitDirectionRequest", 1, "direction=Left; unitId=4; unitTurnIndex=7", Passes::None, false},
        {"EndTurn", [](Listener) { ServerRequest::EndTurn(4, true); }, "EndTurnRequest", 5,
         "changeTeam=True; unitId=4; unitTurnIndex=7", Passes::None, false},
        {"AbortGame", [](Listener) { ServerRequest::AbortGame(); }, "AbortGameRequest", 0, "unitTurnIndex=7",
         Passes::None, false},
        {"RestartGame", [](Listener) { ServerRequest::RestartGame(); }, "RestartGameRequest", 8,
         "unitTurnIndex=7", Passes::None, false},
        {"ReviveMainHero", [](Listener) { ServerRequest::ReviveMainHero(); }, "ReviveMainHeroRequest", 9,
         "unitTurnIndex=7", Passes::None, false},
        {"SendSyncGameRequest", [](Listener) { ServerRequest::SendSyncGameRequest({}); }, "SyncGameRequest",
         38, "units=[]", Passes::None, false},
        {"PlayerReadyForTurn",
         [](Listener) {
             // Outside PvP this builder returns without sending, so the flag is raised for the
             // single call and lowered again to keep the following rows outside PvP.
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
         "login='pilot'; isTutorialStarting=True; clientVersion='0.0.1'; deviceId='dev-1'; "
         "provider=GooglePlay",
         Passes::None, false},
        {"LogEvent",
         [](Listener) { ServerRequest::LogEvent("opened", OrderedMap<std::string, std::string>{}); },
         "LogEventRequest", 36, "eventName='opened'; parameters={}", Passes::None, false},
        {"ModifyDeck", [](Listener) { ServerRequest::ModifyDeck(AccountData::ArmorType::Juggernaut, {}); },
         "ModifyDeckRequest", 20, "armorType=Juggernaut", Passes::None, false},
        {"UnlockUpgradeSlot",
         [](Listener) { ServerRequest::UnlockUpgradeSlot(2, GameData::UpgradeData::TargetType::Mate1, 44); },
         "UnlockUpgradeSlotRequest", 28, "targetType=Mate1; slotIndex=2; upgradeId=44", Passes::None, false},
        {"ApplyUpgrades",
         [](Listener) {
             ServerRequest::ApplyUpgrades({31, 44});
         },
         "SelectUpgradesRequest", 24, "upgradesIds=[31,44]", Passes::None, false},
        {"DisassembleCard", [](Listener) { ServerRequest::DisassembleCard(101, 2); },
         "DisassembleCardRequest", 16, "cardId=101; count=2", Passes::None, false},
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
        {"FinishMateRest",
         [](Listener) {
             // This request carries the whole price list, whereas FinishCooldown below is given a
             // list too but sends a single number, price=30.
             ServerRequest::FinishMateRest(PU::Mate1, {20, 0, 1, 0, 0});
         },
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
        {"GetDailyReward", [](Listener l) { ServerRequest::GetDailyReward(l); }, "GetDailyRewardRequest", 18,
         "", Passes::Callers, false},
        {"AbortMatchMaking", [](Listener l) { ServerRequest::AbortMatchMaking(true, l); },
         "AbortMatchMakingRequest", 12, "playWithBot=True", Passes::Callers, false},
        {"UpdateLegendaryPlace", [](Listener) { ServerRequest::UpdateLegendaryPlace(); },
         "UpdateLegendaryPlaceRequest", 29, "", Passes::None, false},
        {"UpdateDiscounts", [](Listener l) { ServerRequest::UpdateDiscounts(l); }, "UpdateDiscountsRequest",
         32, "clientStore=GooglePlay", Passes::Callers, false},
        {"RequestSuggestions", [](Listener l) { ServerRequest::RequestSuggestions(l); },
         "ReceiveSuggestionRequest", 34, "", Passes::Callers, false},
        {"ReportShowedSuggestion", [](Listener l) { ServerRequest::ReportShowedSuggestion("tip-3", l); },
         "ShowSuggestionRequest", 35, "strId='tip-3'", Passes::Callers, false},
        {"MarkSuggestionAsCompleted",
         [](Listener l) { ServerRequest::MarkSuggestionAsCompleted("tip-4", l); },
         "MarkSuggestionAsCompletedRequest", 47, "strId='tip-4'", Passes::Callers, false},
        {"RequestInfoEvents", [](Listener l) { ServerRequest::RequestInfoEvents(l); }, "InfoEventsRequest",
         37, "", Passes::Callers, false},
        {"RequestADV", [](Listener l) { ServerRequest::RequestADV(true, true, l); }, "ReceiveADVRequest", 39,
         "isPvp=True; isUserWin=True", Passes::Callers, false},
        {"RequestUserCooldowns", [](Listener l) { ServerRequest::RequestUserCooldowns(l); },
         "GetCoolDownRequest", 42, "", Passes::Callers, false},
        {"StartCooldown", [](Listener l) { ServerRequest::StartCooldown("forge", l); },
         "StartCoolDownRequest", 41, "key='forge'", Passes::Callers, false},
        {"FinishCooldown",
         [](Listener l) {
             ServerRequest::FinishCooldown("forge", std::vector<std::int32_t>{30, 0, 0, 0, 0}, l);
         },
         "FinishCoolDownRequest", 40, "key='forge'; price=30", Passes::Callers, true},
        {"RequestRewardedVideo", [](Listener l) { ServerRequest::RequestRewardedVideo(l); },
         "RewardedVideoRequest", 43, "", Passes::Callers, false},
        {"RequestRewardedVideoWatched", [](Listener l) { ServerRequest::RequestRewardedVideoWatched(l); },
         "RewardedVideoRequest", 43, "action=NotifyOneVideoWatched", Passes::Callers, false},
        {"RequestPlayerRatingByRatingId",
         [](Listener l) { ServerRequest::RequestPlayerRatingByRatingId(9, l); }, "GetRatingByCounterRequest",
         45, "columns=[RatingColumn{counterId=9,sorting=DESC}]", Passes::Callers, false},
        {"IncrementPlayerRating", [](Listener l) { ServerRequest::IncrementPlayerRating(9, 3, l); },
         "IncrementRatingCounterRequest", 44, "increments=[RatingCounterIncrement{counterId=9,delta=3}]",
         Passes::Callers, false},
        {"IncrementPlayerRatings to the shorter list",
         [](Listener l) {
             // Ids and deltas are paired by position up to the shorter list: 4 gets -2, 5 gets 8,
             // and 6 has no partner and is dropped.
             ServerRequest::IncrementPlayerRatings(std::vector<int>{4, 5, 6}, std::vector<int>{-2, 8}, l);
         },
         "IncrementRatingCounterRequest", 44,
         "increments=[RatingCounterIncrement{counterId=4,delta=-2},RatingCounterIncrement{counterId=5,delta="
         "8}]",
         Passes::Callers, false},
        {"IncrementPlayerRatings none",
         [](Listener l) {
             // An empty id list gives zero pairs, yet the request still leaves, without
             // increments. That differs from an absent list, std::nullopt, for which nothing is
             // sent.
             ServerRequest::IncrementPlayerRatings(std::vector<int>{}, std::vector<int>{1}, l);
         },
         "IncrementRatingCounterRequest", 44, "", Passes::Callers, false},
        {"UpdateSkullsModeState", [](Listener l) { ServerRequest::UpdateSkullsModeState(l); },
         "UpdateSkullsModeStateRequest", 49, "", Passes::Callers, false},
        {"OpenSkullsBox", [](Listener l) { ServerRequest::OpenSkullsBox(2, l); },
         "UpdateSkullsModeStateRequest", 49, "rewardBox=2", Passes::Callers, false},
        {"StartSkullsMission", [](Listener l) { ServerRequest::StartSkullsMission(l); },
         "UpdateSkullsModeStateRequest", 49, "startMission=True", Passes::Callers, false},
        {"GetRewardById", [](Listener l) { ServerRequest::GetRewardById(77, l); }, "GetRewardByIdRequest", 50,
         "rewardId=77", Passes::Callers, false},
        {"CheckPendingRewards", [](Listener l) { ServerRequest::CheckPendingRewards(l); },
         "GetPendingRewardsRequest", 51, "", Passes::Callers, false},
        {"ClaimPendingRewards", [](Listener l) { ServerRequest::ClaimPendingRewards(l); },
         "GetPendingRewardsRequest", 51, "claimRewards=True", Passes::Callers, false},
        {"PurchaseRatingCounter",
         [](Listener l) { ServerRequest::PurchaseRatingCounter(R::SkullsPvpWins, l); },
         "PurchaseRatingCounterRequest", 52, "rating=SkullsPvpWins", Passes::Callers, true},
        {"StartGame",
         [](Listener l) {
             // The mission, mates and armor are stored in the account before the request leaves,
             // so the row expects a changed account although no price is involved.
             ServerRequest::StartGame(2, {PU::Mate1}, AccountData::ArmorType::Juggernaut, true, l);
         },
         "StartGameRequest", 25, "missionId=2; isPvp=True; selectedMates=[Mate1]; selectedArmor=Juggernaut",
         Passes::Callers, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.builder);
        // The rows share one account, so changes kept from earlier rows add up. The snapshots are
        // taken anew for each row so that it is judged by its own effect alone.
        const Bytes before = AccountBytes();
        const std::size_t sentBefore = client.sent.size();
        const auto missionBefore = ServerRequest::missionData;
        int calls = 0;
        row.call([&calls](const AbstractResponse&) { ++calls; });
        // Exactly one request per call. Stopping here on a mismatch also protects the next line,
        // which would otherwise read an earlier row's request or, on an empty list, nothing valid.
        ASSERT_EQ(client.sent.size(), sentBefore + 1);
        // A reference into the client's vector: it is good until the next request is appended, so
        // it must not be carried over to another row.
        const ScriptedNetworkClient::Sent& sent = client.sent.back();
        EXPECT_EQ(sent.className, row.request);
        EXPECT_EQ(sent.code, row.code);
        EXPECT_EQ(sent.fields, row.fields);
        // Compares an optional with plain bytes, so an empty optional counts as different. For the
        // rows marked true this proves that the change came first and the request second, the
        // order that lets a refusal find something to undo.
        EXPECT_EQ(sent.accountAtSend != before, row.changesAccount) << "changed before the request left";
        // The answer has to come before the two checks below: a kept listener runs while it is
        // handled, and the account must still hold the change afterwards.
        Answer(sent.uid, static_cast<OperationCodes>(sent.code));
        EXPECT_EQ(calls, row.listener == Passes::Callers ? 1 : 0);
        EXPECT_EQ(AccountBytes() != before, row.changesAccount) << "an answer keeps the change";
        EXPECT_EQ(ServerRequest::missionData != missionBefore, row.changesMission);
    }
    // An entry left over here would mean that an answer did not settle its change, and a later
    // refusal could then undo something the server had accepted.
    EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
}

// The builders that change the account before sending, each once answered and once refused.
struct AccountChanging {
    std::string builder;
    std::function<void()> call;
    // Whether the call itself already writes the account file, before any outcome is known. If it
    // does, a refusal has to restore the file as well as the object in memory.
    bool writesFile;
};

// Shared by the online and the offline test. StartGame is missing because offline it leaves for
// the connection scene without touching the account; the online test adds it on its own.
std::vector<AccountChanging> AccountChangingBuilders() {
    return {
        {"FinishMateRest",
         [] {
             ServerRequest::FinishMateRest(PU::Mate1, {20, 0, 1, 0, 0});
         },
         true},
        {"FinishCooldown",
         [] {
             ServerRequest::FinishCooldown("forge", std::vector<std::int32_t>{30, 0, 0, 0, 0}, {});
         },
         false},
        {"PurchaseRatingCounter",
         [] { ServerRequest::PurchaseRatingCounter(AccountData::PlayerRating::SkullsPvpWins, {}); }, true},
        {"FinishCooldown, then PurchaseRatingCounter",
         [] {
             // Two changes wait at the same time here: the first takes 30 and 1 from two cash
             // slots and the second pays its own price on top. A refusal of both must lead back to
             // the state before the first, so undoing just the latest change would not be enough.
             ServerRequest::FinishCooldown("forge", std::vector<std::int32_t>{30, 0, 1, 0, 0}, {});
             ServerRequest::PurchaseRatingCounter(AccountData::PlayerRating::SkullsPvpWins, {});
         },
         true},
    };
}

TEST_F(RequestBuildersTest, OnlineARefusalPutsTheAccountBackAndAnAnswerKeepsTheChange) {
    ScriptedNetworkClient& client = GoOnline();
    std::vector<AccountChanging> rows = AccountChangingBuilders();
    rows.push_back(
        {"StartGame",
         [] { ServerRequest::StartGame(2, {PU::Mate1}, AccountData::ArmorType::Juggernaut, false, {}); },
         false});
    for (const AccountChanging& row : rows) {
        // The answered case runs first and its change stays, so the refused case starts from an
        // already changed account. That is why the comparison values are read inside the loop.
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(row.builder + (refused ? ", refused" : ", answered"));
            // The previous refusal left the client Disconnected, and StartGame does not send
            // without an authorized client.
            client.state = PhotonClientState::Authorized;
            // StartGame picks others; the saved mission is not in the file's bytes.
            ServerRequest::account->savedMissionId = 1;
            ServerRequest::account->selectedArmor = AccountData::ArmorType::PowerArmor;
            // Brings the file level with the object in memory. Without it the file could still
            // hold an earlier row's state, since FinishCooldown keeps its change without writing
            // it, and the file checks below would compare against the wrong bytes.
            Utils::SaveAccount(*ServerRequest::account, false, true);
            const Bytes before = AccountBytes();
            const std::optional<Bytes> fileBefore = FileBytes("account");
            // The value is dereferenced further down, so the test stops here if there is no file.
            ASSERT_TRUE(fileBefore);
            const std::size_t sentBefore = client.sent.size();
            row.call();
            // At least one rather than exactly one, because the combined row sends two requests.
            ASSERT_GT(client.sent.size(), sentBefore);
            const Bytes changed = AccountBytes();
            // Without a real difference between the two snapshots, the check after the outcome
            // would pass for either of them and prove nothing.
            ASSERT_NE(changed, before);
            EXPECT_EQ(FileBytes("account") != fileBefore, row.writesFile);
            if (refused) {
                client.refuseOnNextUpdate = true;
            } else {
                // Starts at sentBefore so that just this row's requests are answered, both of them
                // in the combined row; earlier ones are already settled.
                for (std::size_t k = sentBefore; k < client.sent.size(); ++k) {
                    Answer(client.sent[k].uid, static_cast<OperationCodes>(client.sent[k].code));
                }
            }
            // One step of the link. For a refusal it runs the client's Update, which drops the
            // listeners, and the account must be back when the step returns. For an answer it
            // shows that a later step does not undo a change already confirmed.
            ServerRequest::UpdateLink();
            EXPECT_EQ(AccountBytes(), refused ? before : changed);
            if (refused) {
                // AccountBytes does not contain the saved mission, so a StartGame that failed to
                // put it back would pass the byte comparison above.
                EXPECT_EQ(ServerRequest::account->savedMissionId, 1);
            }
            // Only an answered builder that writes leaves new bytes in the file. An answered
            // FinishCooldown is the telling case: memory keeps the lowered cash while the file
            // still has the old amount.
            EXPECT_EQ(FileBytes("account"), refused || !row.writesFile ? *fileBefore : changed);
            EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
        }
    }
}

TEST_F(RequestBuildersTest, OfflineAFailedExecutionPutsTheAccountBackAndAnAnswerKeepsTheChange) {
    bool refuse = false;
    std::vector<OperationCodes> executed;
    // Replaces the function that carries out queued requests and keeps the one that was there. The
    // lambda refers to the local variables refuse and executed, so it must be taken out again
    // before they go out of scope.
    const AbstractOperation::LocalExecution previous =
        AbstractOperation::SetLocalExecution([&](AbstractOperation& request) {
            executed.push_back(request.operationCode);
            if (refuse) {
                // Offline a refusal is an exception from the execution, in place of the dropped
                // listener that signals it online.
                throw std::runtime_error("refused");
            }
        });
    for (const AccountChanging& row : AccountChangingBuilders()) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(row.builder + (refused ? ", refused" : ", answered"));
            refuse = refused;
            executed.clear();
            // Same reason as online: the file must match memory before fileBefore is read.
            Utils::SaveAccount(*ServerRequest::account, false, true);
            const Bytes before = AccountBytes();
            const std::optional<Bytes> fileBefore = FileBytes("account");
            row.call();
            const Bytes changed = AccountBytes();
            ASSERT_NE(changed, before) << "changed before the request left";
            // The call changes the account but merely queues the request. Execution waits for a
            // frame, so the changed state can be observed before the outcome is known.
            EXPECT_TRUE(executed.empty());
            // The combined row has two requests queued, and when the first is refused the second
            // waits for a later frame, so one frame may not be enough. The limit of 10 keeps a
            // queue that never drains from hanging the test.
            for (int frame = 0; frame < 10 && ServerRequest::LocalQueueSize() > 0; ++frame) {
                Frames(1);  // a refusal ends the frame's walk
            }
            // Guards against a pass without any execution, in which case an unchanged account
            // would say nothing about how the outcome was handled.
            EXPECT_FALSE(executed.empty());
            EXPECT_EQ(AccountBytes(), refused ? before : changed);
            EXPECT_EQ(FileBytes("account"), refused || !row.writesFile ? *fileBefore : changed);
            EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
        }
    }
    // Puts the earlier function back, since the setting is static and outlives this test.
    AbstractOperation::SetLocalExecution(previous);
}

// An account put in place after the change (a new authorization's) is the server's word: the
// refusal leaves it alone.
TEST_F(RequestBuildersTest, ARefusalLeavesAnAccountThatReplacedTheChangedOneAlone) {
    ScriptedNetworkClient& client = GoOnline();
    ServerRequest::FinishCooldown("forge", std::vector<std::int32_t>{30, 0, 0, 0, 0}, {});
    // The pending change of 30 belongs to the account that was current during the call. Once
    // another one is in place, adding the 30 back would raise a balance from which it was never
    // taken.
    ServerRequest::account = PackagedAccount();
    const Bytes fresh = AccountBytes();
    client.refuseOnNextUpdate = true;
    ServerRequest::UpdateLink();
    EXPECT_EQ(AccountBytes(), fresh);
    // The entry must be dropped even though nothing was restored, or it would wait for an outcome
    // that can no longer come.
    EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
}

TEST_F(RequestBuildersTest, BuildersThatMustNotSendLeaveTheAccountAsItWas) {
    ScriptedNetworkClient& client = GoOnline();
    struct Row {
        std::string builder;
        std::function<void()> prepare;
        std::function<void()> call;
        // The exact message, so a builder that throws for another reason fails the row.
        std::string error;  // empty: none
        bool toConnectionScene = false;
    };
    // The first slot holds 100'000, so taking 999'999 would bring it below zero, which is reported
    // as Cash0.
    const std::vector<std::int32_t> unaffordable{999'999, 0, 0, 0, 0};
    // PurchaseRatingCounter takes no price argument, so it cannot be handed one that is too high;
    // emptying the cash makes its own price unaffordable instead.
    const auto broke = [] { ServerRequest::account->SetCash(std::vector<std::int32_t>{0, 0, 0, 0, 0}); };
    const std::vector<Row> rows = {
        {"PlayerReadyForTurn outside PvP", [] {}, [] { ServerRequest::PlayerReadyForTurn(); }, ""},
        {"RedeemPromoSite with neither site", [] {}, [] { ServerRequest::RedeemPromoSite(false, false, {}); },
         ""},
        {"IncrementPlayerRatings without ids", [] {},
         [] { ServerRequest::IncrementPlayerRatings(std::nullopt, std::vector<int>{1}, {}); }, ""},
        {"IncrementPlayerRatings without deltas", [] {},
         [] { ServerRequest::IncrementPlayerRatings(std::vector<int>{1}, std::nullopt, {}); }, ""},
        {"UpdateLegendaryPlace below group 0",
         [] {
             // One point below the first group's requirement, just outside the limit. The test for
             // the legendary place uses the exact requirement and does send, so together they fix
             // the comparison as inclusive.
             ServerRequest::account->pvpRating = GameData::PvpGroupsDB::GetAll().front()->requiredRating - 1;
         },
         [] { ServerRequest::UpdateLegendaryPlace(); }, ""},
        {"StartGame unauthorized", [&client] { client.state = PhotonClientState::Connected; },
         [] { ServerRequest::StartGame(2, {PU::Mate1}, AccountData::ArmorType::Juggernaut, false, {}); }, "",
         true},
        {"FinishCooldown without a price", [] {}, [] { ServerRequest::FinishCooldown("forge", {}, {}); },
         "FinishCooldown: no price"},
        {"FinishCooldown unaffordable", [] {},
         [&] { ServerRequest::FinishCooldown("forge", unaffordable, {}); },
         "Cash0 became negative after operation!"},
        {"FinishMateRest unaffordable", [] {},
         [&] { ServerRequest::FinishMateRest(PU::Mate1, unaffordable); },
         "Cash0 became negative after operation!"},
        {"PurchaseRatingCounter unaffordable", broke,
         [] { ServerRequest::PurchaseRatingCounter(AccountData::PlayerRating::SkullsPvpWins, {}); },
         "Cash0 became negative after operation!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.builder);
        client.state = PhotonClientState::Authorized;
        loadedScenes_.clear();
        // Runs before the snapshot so that its own edits, such as the emptied cash, do not count
        // as changes made by the builder. It also comes after the state is set to Authorized,
        // which lets the unauthorized row override it.
        row.prepare();
        const Bytes before = AccountBytes();
        const std::size_t sentBefore = client.sent.size();
        std::string error;
        // Catching here lets the checks below run for throwing builders too. A price that fails
        // must leave no trace: no request, the same bytes, no save and no pending entry, so the
        // failure has to surface before anything is kept. When nothing is thrown, error stays
        // empty.
        try {
            row.call();
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(client.sent.size(), sentBefore);
        EXPECT_EQ(AccountBytes(), before);
        EXPECT_EQ(AccountSaves(), 0);
        EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
        EXPECT_EQ(loadedScenes_, row.toConnectionScene ? std::vector<std::string>{"<connection>"}
                                                       : std::vector<std::string>{});
    }
    // From here on there is no account, so AccountBytes may not be called and the remaining cases
    // cannot go through the table above.
    ServerRequest::account.reset();
    for (const auto& call : std::vector<std::function<void()>>{[] { ServerRequest::UpdateLegendaryPlace(); },
                                                               [] { ServerRequest::PlayerReadyForTurn(); }}) {
        call();
    }
    // Unlike the two calls above, which return quietly without an account, a reconnect reports it
    // as a logic error.
    EXPECT_THROW(ServerRequest::ReconnectGame(), std::logic_error);
    // Set again so that the missing account, not a missing authorization, is what sends StartGame
    // to the connection scene.
    client.state = PhotonClientState::Authorized;
    ServerRequest::StartGame(2, {PU::Mate1}, AccountData::ArmorType::Juggernaut, false, {});
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"}) << "no account to start with";
    EXPECT_EQ(client.state, PhotonClientState::Disconnected);
    // Counts from the start of the test, so it covers the table rows and the calls without an
    // account alike.
    EXPECT_TRUE(client.sent.empty());
}

// Offline, starting a game has to pass through the connection scene first: nothing is queued, and
// the account keeps its bytes because no request exists whose refusal could undo a change.
TEST_F(RequestBuildersTest, OfflineAStartedGameLeavesForTheConnectionScene) {
    const Bytes before = AccountBytes();
    ServerRequest::StartGame(2, {PU::Mate1}, AccountData::ArmorType::Juggernaut, false, {});
    EXPECT_EQ(loadedScenes_, std::vector<std::string>{"<connection>"});
    EXPECT_EQ(ServerRequest::LocalQueueSize(), 0u);
    EXPECT_EQ(AccountBytes(), before);
}

// A plain field's value among the filled ones; the default when the builder left it.
std::string FieldOf(const std::string& fields, const std::string& name, const std::string& byDefault) {
    const std::size_t at = fields.find(name + "=");
    if (at == std::string::npos) {
        return byDefault;
    }
    // A value ends at the next "; " or at the end of the text. For "login='pilot';
    // provider=GooglePlay" and the name login, at is 0 and end is 13, so 13 - 0 - 5 - 1 = 7
    // characters remain: 'pilot' with its quotes. A value that contains "; " itself would be cut
    // short, so the device text is searched for as a whole instead.
    const std::size_t end = fields.find("; ", at);
    return fields.substr(at + name.size() + 1,
                         end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// A refusal names one request: the others may have been carried out, and keep their changes
// until their own answers.
TEST_F(RequestBuildersTest, ARefusalPutsBackOnlyTheRefusedRequestsChange) {
    ScriptedNetworkClient& client = GoOnline();
    client.state = PhotonClientState::Authorized;
    const std::int32_t before = (*ServerRequest::account->cash)[0];
    ServerRequest::FinishCooldown("forge", std::vector<std::int32_t>{30, 0, 0, 0, 0}, {});
    const std::int64_t refused = client.sent.back().uid;
    ServerRequest::FinishCooldown("anvil", std::vector<std::int32_t>{7, 0, 0, 0, 0}, {});
    const std::int64_t carriedOut = client.sent.back().uid;
    // Refuses a single request directly. The client's refuseOnNextUpdate would drop the listeners
    // of both and could not tell them apart.
    ServerRequest::ClearOneTimeResponseListener(refused);
    ServerRequest::UpdateLink();
    // With 100'000 at the start the two calls leave 99'963, and the refusal returns 30 to give
    // 99'993. Restoring the snapshot taken before the first call would give 100'000 and lose the
    // second request's 7.
    EXPECT_EQ((*ServerRequest::account->cash)[0], before - 7);
    EXPECT_EQ(ServerRequest::PendingAccountChanges(), 1u);
    Answer(carriedOut, OperationCodes::FinishCoolDown);
    // Another step after the answer, to show that the settled change of 7 is not taken back later.
    ServerRequest::UpdateLink();
    EXPECT_EQ((*ServerRequest::account->cash)[0], before - 7);
    EXPECT_EQ(ServerRequest::PendingAccountChanges(), 0u);
}

// A login without a name (this install's own id) sends no name at all.
TEST_F(RequestBuildersTest, AuthorizeSendsTheUserNameOnlyWithOne) {
    ScriptedNetworkClient& client = GoOnline();
    ServerRequest::Authorize("pilot", "dev-1", "", false);
    // An empty name has to leave the field at its default, which FilledFields omits, so the search
    // must find nothing.
    EXPECT_EQ(client.sent.back().fields.find("userName"), std::string::npos) << client.sent.back().fields;
    ServerRequest::Authorize("pilot", "dev-1", "Pilot One", false);
    EXPECT_EQ(FieldOf(client.sent.back().fields, "userName", "none"), "'Pilot One'");
}

// A reconnect sends the time of the last first-time authorization, 0 before there was one.
TEST_F(RequestBuildersTest, AuthorizeSendsTheLastFirstTimeAuthorizationAndTheDeviceText) {
    ScriptedNetworkClient& client = GoOnline();
    BrasskeepTest::ScopedClock clock(63'900'000'000'000);
    ServerRequest::SetDeviceDescriptionSource([] {
        // The values are positional and nearly all distinct, so two exchanged members would show
        // in the expected text.
        return ServerRequest::DeviceDescription{"Tablet X2", "Forge GPU", "Anvil",  "GL 3.2",
                                                2048,        "Linux 6.1", 8,        "arm64",
                                                7812,        8192,        "Release"};
    });
    struct Step {
        bool isReconnecting;
        std::int64_t advance;
        std::string sent;
    };
    // The clock moves by advance before each call. The first reconnect finds no earlier
    // authorization and sends 0; the next call, 500 later, sends its own time. The reconnect at
    // 1200 past the start still sends the 500 mark, and the last call sends 1300, the sum of all
    // advances. A reconnect must therefore not store its own time.
    const std::vector<Step> steps = {
        {true, 0, "0"},
        {false, 500, "63900000000500"},
        {true, 700, "63900000000500"},
        {false, 100, "63900000001300"},
    };
    for (const Step& step : steps) {
        clock.Advance(step.advance);
        ServerRequest::Authorize("pilot", "dev-1", "Pilot One", step.isReconnecting);
        // A time of 0 equals the default and is missing from the filled fields, so "0" is passed
        // as the fallback value.
        EXPECT_EQ(FieldOf(client.sent.back().fields, "lastAuthorizationTime", "0"), step.sent);
        EXPECT_EQ(FieldOf(client.sent.back().fields, "isRecconecting", "False"),
                  step.isReconnecting ? "True" : "False");
    }
    const std::string deviceModel =
        "deviceModel='Tablet X2[graphicsDeviceName: Forge GPU; graphicsDeviceVendor: Anvil; "
        "graphicsDeviceVersion: GL 3.2; "
        "graphicsMemorySize: 2048; operatingSystem: Linux 6.1; processorCount: 8; processorType: arm64; "
        "systemMemorySize: 7812; maxTextureSize: 8192; buildType:Release]'; ";
    EXPECT_NE(client.sent.back().fields.find(deviceModel), std::string::npos) << client.sent.back().fields;
    // The build type is sent twice, inside the device text and as a field. The device text writes
    // it with a colon, so the search for "buildType=" finds the separate field.
    EXPECT_EQ(FieldOf(client.sent.back().fields, "buildType", ""), "'Release'");
    // The source is static, and the table of builders expects an empty device text, so it must not
    // stay set.
    ServerRequest::SetDeviceDescriptionSource({});
}

TEST_F(RequestBuildersTest, TheLegendaryPlaceIsAskedFromGroupZerosRatingAndStoredFromTheAnswer) {
    ScriptedNetworkClient& client = GoOnline();
    // Exactly the first group's requirement, the lowest rating for which the builder asks.
    ServerRequest::account->pvpRating = GameData::PvpGroupsDB::GetAll().front()->requiredRating;
    ServerRequest::UpdateLegendaryPlace();
    ASSERT_EQ(client.sent.size(), 1u);
    // Answer would deliver a plain response without a place, so the specific class is built here.
    // The uid has to be copied from the request sent, as that is how the answer finds it.
    UpdateLegendaryPlaceResponse response;
    response.requestUID = client.sent[0].uid;
    response.legendaryPlace = 42;
    ServerRequest::HandleServerResponse(response, true);
    EXPECT_EQ(ServerRequest::account->legendaryLadderPlace, 42);
}

TEST_F(RequestBuildersTest, OfflineTheCallersListenerIsNotKept) {
    int calls = 0;
    const Listener count = [&calls](const AbstractResponse&) { ++calls; };
    ServerRequest::RequestADV(true, false, count);
    ServerRequest::RequestInfoEvents(count);
    ServerRequest::UpdateDiscounts(count);
    RunQueue();
    EXPECT_EQ(calls, 0);
    // The responses still reach the fixture's general listener, one per call and in the order of
    // the calls. The zero count above therefore means that the callers' listeners were dropped,
    // not that the requests never ran.
    ASSERT_EQ(listener_.responses.size(), 3u);
    EXPECT_EQ(listener_.responses[0]->code, OperationCodes::ReceiveADV);
}

TEST_F(RequestBuildersTest, OfflineAbortAndRestartDropWhatWaitsAndOnlyTheirOwnRequestRuns) {
    struct Row {
        std::string builder;
        std::function<void()> call;
        OperationCodes code;
    };
    const std::vector<Row> rows = {
        {"AbortGame", [] { ServerRequest::AbortGame(); }, OperationCodes::AbortGame},
        {"RestartGame", [] { ServerRequest::RestartGame(); }, OperationCodes::RestartGame},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.builder);
        // The fixture's listener collects across rows, so the first row's response has to go
        // before the second is counted.
        listener_.responses.clear();
        for (int k = 0; k < 3; ++k) {
            ServerRequest::RequestADV(false, false, {});
        }
        row.call();
        // Three requests were waiting, so without the drop the queue would hold 4. A size of 1
        // before the queue runs shows that the call itself discards them, rather than their being
        // skipped during execution.
        EXPECT_EQ(ServerRequest::LocalQueueSize(), 1u);
        RunQueue();
        ASSERT_EQ(listener_.responses.size(), 1u);
        EXPECT_EQ(listener_.responses[0]->code, row.code);
    }
}

}  // namespace
}  // namespace BrasskeepServer
