/*
 * Puts the request facade's static state into a known offline setup for a test and gives back what
 * was there before. SetUp swaps in a clock, a frame time and scene hooks that read the fixture's
 * fields, so a test controls time and scene by changing those fields. Frames and RunQueue then
 * move the local server's queue on, and RecordingListener keeps the events and copies of the
 * responses that come out. PackagedTables loads the packaged game data and lends its own settings
 * and text table to the data manager.
 */
#include "tests/services/facade_fixture.h"

#include <algorithm>

#include "account/account_storage.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "foundation/serializer/serializer.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;

void RecordingListener::OnServerEvent(const std::shared_ptr<AbstractEvent>& e) {
    // The test's handler runs before the event is recorded, so inside it the events list does not
    // yet hold the current one.
    if (onEvent) {
        onEvent(e);
    }
    events.push_back(e);
}

void RecordingListener::OnServerResponse(const AbstractResponse& response) {
    // A fresh object of the response's own class: offline the local server may answer with a class
    // the client's catalogue would not build for the code.
    std::unique_ptr<AbstractResponse> copy;
    // A class without a creator is copied as the plain base response. Otherwise the new object's
    // ownership passes from the creator's pointer to copy.
    if (const auto create = response.GetClassInfo().create) {
        copy.reset(static_cast<AbstractResponse*>(create().release()));
    } else {
        copy = std::make_unique<AbstractResponse>(response.code);  // the plain response
    }
    Serializer::FromData(Serializer::ToData(response), *copy);
    // Set by hand, because the code given by the creator or the serialized data need not be the
    // one this response came with.
    copy->code = response.code;
    responses.push_back(std::move(copy));
}

// One line a response in order of arrival, the class's short name and the request's UID, ending
// for instance in " #7" for UID 7.
std::vector<std::string> RecordingListener::Lines() const {
    std::vector<std::string> lines;
    for (const auto& response : responses) {
        lines.push_back(std::string(response->GetClassInfo().shortName) + " #" +
                        std::to_string(response->requestUID));
    }
    return lines;
}

PackagedTables::PackagedTables() : settings_(std::make_unique<Platform::SettingsStore>(data_.Path())) {
    using GameData::GameDataManager;
    GameDataManager::Reset();
    // The manager keeps using this object's settings and table, so both are set before the data is
    // loaded and taken back in the destructor.
    GameDataManager::SetSettingsStore(settings_.get());
    GameDataManager::SetLocalizationTable(&table_);
    GameDataManager::CheckDataIsLoaded();
}

PackagedTables::~PackagedTables() {
    GameData::GameDataManager::SetSettingsStore(nullptr);
    GameData::GameDataManager::SetLocalizationTable(nullptr);
}

void FacadeTest::SetUp() {
    ServerRequest::ResetForTests();
    hooks_ = std::make_unique<ServerRequest::Hooks>();
    // The functions installed here capture this fixture, so TearDown must put the previous ones
    // back before the fixture is destroyed.
    previousClock_ = ServerRequest::SetMonotonicClock([this] { return monotonicMs_; });
    previousFrame_ = ServerRequest::SetFrameTimeSource([this] { return frameSeconds_; });
    previousScene_ = ServerRequest::SetSceneHooks(SceneHooks{
        [this] { return sceneName_; },
        [this] { return missionParams_; },
        [this](const std::string& scene) { loadedScenes_.push_back(scene); },
        [this] { loadedScenes_.push_back("<connection>"); },
        [this](bool value) { deviceWakeupFromSleep_ = value; },
    });
    ServerRequest::SetPhotonListener(&listener_);
    ServerRequest::offlineBuild = true;
}

void FacadeTest::TearDown() {
    // The facade is reset while the test's hooks are still in place, and they are then returned in
    // the reverse order of SetUp.
    ServerRequest::ResetForTests();
    ServerRequest::SetSceneHooks(std::move(previousScene_));
    ServerRequest::SetFrameTimeSource(std::move(previousFrame_));
    ServerRequest::SetMonotonicClock(std::move(previousClock_));
    hooks_.reset();
}

// Changes the frame time but not the monotonic clock. A test that waits on the clock has to move
// monotonicMs_ itself.
void FacadeTest::Frames(int n, float seconds) {
    for (int i = 0; i < n; ++i) {
        frameSeconds_ = seconds;
        ServerRequest::LocalUpdate();
    }
}

void FacadeTest::RunQueue() {
    // Ends when the queue is empty or after 50 frames, and it does not report requests left over.
    // This keeps a queue that never empties from hanging the test.
    for (int i = 0; i < 50 && ServerRequest::LocalQueueSize() > 0; ++i) {
        Frames(1);
    }
}

// Counts saves by the start of their log line, so a change to that message's wording has to be
// made here too.
int FacadeTest::AccountSaves() const {
    return static_cast<int>(std::count_if(log_.Lines().begin(), log_.Lines().end(), [](const LogLine& line) {
        return line.text.starts_with("Account saved after ");
    }));
}

std::unique_ptr<AccountData> FacadeTest::PackagedAccount() {
    std::unique_ptr<AccountData> account = Utils::LoadAccount(true);
    if (account == nullptr || !account->name) {
        // Throwing here gives the test a clear reason, where a null account or name would fail
        // later in the code that reads it.
        throw std::runtime_error("the packaged account is missing or has no name");
    }
    return account;
}

}  // namespace BrasskeepTest
