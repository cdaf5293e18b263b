// The offline local server: the queue that delays every offline request, its copy through the wire
// form and its execution in process, the local battle and the saved game.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/account_storage.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/core/no_draw_scope.h"
#include "foundation/files/local_files.h"
#include "foundation/files/streams.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "protocol/users/local_user.h"
#include "server/server_game_logic.h"
#include "services/link/server_request.h"

namespace BrasskeepServer {

namespace {

constexpr std::string_view SAVED_GAME_SUFFIX = "_saved_game";

bool gIsExecutingLocal = false;

std::vector<std::uint8_t> AccountBytes(const AccountData& account) {
    BinaryWriter writer;
    account.Write(writer);
    return writer.Take();
}

// Whether the account's file form changed. Nearly every request leaves the account as it was: equal
// records (their comparison covers every field the file holds) write the same bytes, so one of them
// is written only to fail as the pair would on an account that cannot be written.
bool AccountChanged(const AccountData& before, const AccountData& after) {
    if (before == after) {
        AccountBytes(after);
        return false;
    }
    return AccountBytes(before) != AccountBytes(after);
}

// The request's class name and code, as every log line about it starts.
std::string Describe(const AbstractOperation& request) {
    return std::string(request.GetClassInfo().shortName) + " (code " +
           std::to_string(static_cast<std::int32_t>(request.operationCode)) + ")";
}

std::vector<std::uint8_t> ReadAll(std::unique_ptr<MemoryStream> stream) {
    return stream != nullptr ? std::move(*stream).Take() : std::vector<std::uint8_t>{};
}

}  // namespace

void ServerRequest::LocalUpdate() {
    if (_delayedRequests.empty()) {
        return;
    }
    const float frame = InstalledFrameTime();
    const float elapsed = std::clamp(frame, 0.0f, MAX_LOCAL_FRAME_TIME);
    // By position, the length read again at every step: what an execution appends is visited in
    // this walk, and what it removes (an abort empties the queue) is not.
    for (std::size_t i = 0; i < _delayedRequests.size();) {
        DelayedRequest& entry = _delayedRequests[i];
        entry.time -= elapsed;
        if (entry.time > 0.0f) {
            ++i;
            continue;
        }
        std::unique_ptr<AbstractOperation> request = std::move(entry.request);
        _delayedRequests.erase(_delayedRequests.begin() + static_cast<std::ptrdiff_t>(i));
        if (!ExecuteLocalRequest(std::move(request))) {
            return;  // the rest run on the next frame
        }
    }
}

bool ServerRequest::ExecuteLocalRequest(std::unique_ptr<AbstractOperation> request) {
    const std::string what = Describe(*request);
    const std::int64_t uid = request->requestUID;
    // The account as it was, to put back when the request fails and to tell whether it changed.
    std::optional<AccountData> before;
    if (account != nullptr) {
        before.emplace(*account);
    }
    gIsExecutingLocal = true;
    try {
        // The local server sees only what the real server would receive.
        std::unique_ptr<AbstractOperation> copy = request->CopyThroughWire();
        request.reset();
        std::unique_ptr<AbstractResponse> response;
        {
            // The authority's own draws, even inside a client's guarded frame.
            const AllowDrawScope authority;
            auto* inBattle = dynamic_cast<AbstractGameOperation*>(copy.get());
            if (inBattle != nullptr && _serverGameLogic != nullptr) {
                response = inBattle->Execute(*_serverGameLogic);
            } else {
                response = copy->ExecuteLocal();
            }
        }
        _retiredGameLogic.reset();
        gIsExecutingLocal = false;
        HandleServerResponse(*response, true);  // offline, the local server's clock is the server's
    } catch (const std::exception& e) {
        gIsExecutingLocal = false;
        _retiredGameLogic.reset();
        if (before) {
            *account = std::move(*before);
        }
        Log::Error(what + " failed: " + e.what());
        PutBackAccountChange(uid);  // refused: the builder's change goes too
        return false;
    }
    if (account != nullptr && (!before || AccountChanged(*before, *account))) {
        SaveChangedAccount(what);
    }
    return true;
}

void ServerRequest::SaveChangedAccount(const std::string& what) {
    try {
        ++_accountFileWrites;  // counted first: a write that fails half way may hold the change
        Utils::SaveAccount(*account, false, offlineBuild);
        Log::Debug("Account saved after " + what);
    } catch (const std::exception& e) {
        // The account stays changed in memory; the next change writes it again.
        Log::Error("Account not saved after " + what + ": " + e.what());
    }
}

void ServerRequest::CheckLocalGameCreated() {
    if (!isOfflinePlay) {
        return;
    }
    const SceneHooks& scene = InstalledSceneHooks();
    const std::optional<LocalMissionParams> params =
        scene.missionParams ? scene.missionParams() : std::optional<LocalMissionParams>{};
    if (!params) {
        throw std::runtime_error("CheckLocalGameCreated: the level scene has no MissionParams");
    }
    const std::string sceneName = LoadedLevelName();
    if (missionData == nullptr) {
        auto mission = std::make_shared<GameData::MissionData>();
        mission->sceneName = sceneName;
        mission->forcedMateId = params->forcedMateId;
        mission->id = params->sceneIdReadOnly;
        mission->isMainMission = true;
        mission->minCreepsLevel = params->minCreepsLevel;
        mission->maxCreepsLevel = params->maxCreepsLevel;
        missionData = std::move(mission);
    }
    if (account == nullptr) {
        account = Utils::LoadAccount(offlineBuild);
        if (account == nullptr) {
            throw std::runtime_error("CheckLocalGameCreated: no account to play with");
        }
        account->selectedArmor = params->testHeroArmor;
        account->selectedMates.clear();
        if (params->testMate1 > 0) {
            account->selectedMates.push_back(static_cast<AccountData::PlayerUnits>(params->testMate1));
        }
        if (params->testMate2 > 0 && GameUtils::GetMissionMatesCount(*missionData) >= 1) {
            account->selectedMates.push_back(static_cast<AccountData::PlayerUnits>(params->testMate2));
        }
    }

    const std::string levelPath = "/Export/" + sceneName;
    const std::vector<std::uint8_t> levelBytes = ReadAll(Utils::LoadBinary(levelPath));
    if (levelBytes.empty()) {
        throw std::runtime_error("No level data found at " + levelPath);
    }
    const std::vector<std::uint8_t> questBytes = ReadAll(Utils::LoadBinary(levelPath + "_events"));
    std::optional<std::vector<std::uint8_t>> savedBytes;
    if (auto saved = Utils::OpenPersistentFileInput(SavedGameName())) {
        savedBytes = ReadToEnd(*saved);
    }

    // The authority's own draws, even inside a client's guarded work.
    const AllowDrawScope authority;
    // A battle that was here before is replaced without being aborted.
    auto battle = std::make_unique<ServerGameLogic>(missionData, false);
    battle->RegisterUser(std::make_unique<LocalUser>(), true);
    battle->RegisterUser(std::make_unique<LocalUser>(), false);
    battle->EndRegistration();
    BinaryReader level(levelBytes);
    BinaryReader quests(questBytes);
    std::optional<BinaryReader> savedGame;
    if (savedBytes) {
        savedGame.emplace(*savedBytes);
    }
    battle->Init(level, questBytes.empty() ? nullptr : &quests, savedGame ? &*savedGame : nullptr);
    _serverGameLogic = std::move(battle);

    randomNumber = _serverGameLogic->randomNumber;
    precalculatedChallengeRewards = _serverGameLogic->GetCalculatedRewards(CalculatedRewardsType::Challenges);
    calculatedCardActionRewards = _serverGameLogic->GetCalculatedRewards(CalculatedRewardsType::CardAction);
    receivedTeam = 0;
    recievedTeamsHumanity = _serverGameLogic->GetTeamsHumanity();
}

void ServerRequest::OnGameReady() {
    if (_serverGameLogic != nullptr) {
        _serverGameLogic->Start();
    } else {
        RestartGame();
    }
}

void ServerRequest::OnGameAborted() {
    if (_serverGameLogic == nullptr) {
        return;
    }
    _serverGameLogic->AbortGame();
    // The abort may come from one of the battle's own requests, which still holds it.
    _retiredGameLogic = std::move(_serverGameLogic);
    if (!gIsExecutingLocal) {
        _retiredGameLogic.reset();
    }
}

void ServerRequest::OnGameRestarted() {
    OnGameAborted();
    LoadScene(LoadedLevelName());
}

void ServerRequest::LoadScene(const std::string& sceneName) {
    const SceneHooks& scene = InstalledSceneHooks();
    if (!scene.loadScene) {
        throw std::logic_error("ServerRequest: no scene loader for " + sceneName);
    }
    scene.loadScene(sceneName);
}

void ServerRequest::OnMainHeroRevived() {
    if (_serverGameLogic == nullptr) {
        throw std::logic_error("Not in local game!");
    }
    _serverGameLogic->ReviveHero();
}

void ServerRequest::SaveGame() {
    if (_serverGameLogic == nullptr) {
        Log::Error("Not in local game!");
        return;
    }
    const std::string name = SavedGameName();
    BinaryWriter writer;
    _serverGameLogic->Save(writer);
    std::unique_ptr<Utils::PersistentFileOutput> file = Utils::OpenPersistentFileOutput(name);
    file->Write(writer.Bytes());
    file->Commit();
    Log::Debug("Game saved: " + name);
}

void ServerRequest::DeleteSavedGame() {
    const std::string name = SavedGameName();
    if (Utils::OpenPersistentFileInput(name) == nullptr) {
        Log::Error("No saved game for level: " + LoadedLevelName());
        return;
    }
    Utils::DeletePersistentFile(name);
    Log::Debug("Saved game deleted: " + name);
}

std::string ServerRequest::LoadedLevelName() {
    const SceneHooks& scene = InstalledSceneHooks();
    return scene.loadedLevelName ? scene.loadedLevelName() : std::string{};
}

std::string ServerRequest::SavedGameName() {
    return LoadedLevelName() + std::string(SAVED_GAME_SUFFIX);
}

}  // namespace BrasskeepServer
