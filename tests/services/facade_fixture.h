#pragma once
// Fixtures of the request facade's tests: a listener that keeps what reaches it, a networking
// client that keeps what it was asked to send, the packaged tables loaded once per suite, and a
// facade reset around each test with its clocks, frame time and scenes in the test's hands.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "protocol/core/abstract_event.h"
#include "protocol/core/abstract_response.h"
#include "services/link/server_request.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepTest {

class RecordingListener final : public BrasskeepServer::IPhotonListener {
  public:
    void OnServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e) override;
    // Keeps a copy made through the wire form.
    void OnServerResponse(const BrasskeepServer::AbstractResponse& response) override;
    void OnPhotonStateChanged(BrasskeepServer::PhotonClientState state) override { states.push_back(state); }

    // "ClassName #uid" of every response, in arrival order.
    std::vector<std::string> Lines() const;

    std::vector<std::unique_ptr<BrasskeepServer::AbstractResponse>> responses;
    std::vector<std::shared_ptr<BrasskeepServer::AbstractEvent>> events;
    std::vector<BrasskeepServer::PhotonClientState> states;
    // Called with each event as it arrives, before it is kept.
    std::function<void(const std::shared_ptr<BrasskeepServer::AbstractEvent>&)> onEvent;
};

class RecordingNetworkClient final : public BrasskeepServer::INetworkClient {
  public:
    void ExecuteRequest(const BrasskeepServer::AbstractOperation& request) override {
        sent.push_back(request.requestUID);
    }
    void Update() override { ++updates; }
    void Connect(std::string_view, bool) override { state = BrasskeepServer::PhotonClientState::Connected; }
    void Disconnect() override { state = BrasskeepServer::PhotonClientState::Disconnected; }
    BrasskeepServer::PhotonClientState GetState() const override { return state; }
    bool IsAuthorized() const override { return authorized; }
    int GetPing() const override { return 40; }

    std::vector<std::int64_t> sent;  // request ids, once per send
    int updates = 0;
    BrasskeepServer::PhotonClientState state = BrasskeepServer::PhotonClientState::None;
    bool authorized = false;
};

// The packaged tables, loaded once for a suite.
class PackagedTables {
  public:
    PackagedTables();
    ~PackagedTables();

  private:
    ScopedDataDir data_;
    std::unique_ptr<Platform::SettingsStore> settings_;
    Platform::LocalizationTable table_;
};

class FacadeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { tables_ = std::make_unique<PackagedTables>(); }
    static void TearDownTestSuite() { tables_.reset(); }

    void SetUp() override;
    void TearDown() override;

    // n frames of `seconds` each, LocalUpdate once per frame.
    void Frames(int n, float seconds = 0.02f);
    // Frames of 0.02 s until the queue is empty (at most 50).
    void RunQueue();
    // The persistent file's bytes; none when it is missing.
    std::optional<std::vector<std::uint8_t>> FileBytes(std::string_view name) const {
        return data_.Read(name);
    }
    // How often the offline account was written.
    int AccountSaves() const;
    // A fresh copy of the packaged fake account, named, as the offline game plays with it.
    static std::unique_ptr<BrasskeepServer::AccountData> PackagedAccount();

    // Online, with an engine and a networking client of the test's kind, which the test looks at.
    template <class Client>
    Client& GoOnline() {
        engine_ = std::make_unique<Platform::Engine>(
            Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}});
        auto client = std::make_unique<Client>();
        Client& seen = *client;
        BrasskeepServer::ServerRequest::SetNetworkClientFactory(
            [&client](BrasskeepServer::IPhotonListener&) -> std::unique_ptr<BrasskeepServer::INetworkClient> {
                return std::move(client);
            });
        BrasskeepServer::ServerRequest::ConnectToServer("test:5055", &listener_, false);
        BrasskeepServer::ServerRequest::SetNetworkClientFactory({});
        BrasskeepServer::ServerRequest::isOfflinePlay = false;
        return seen;
    }

    CaptureLog log_;
    ScopedDataDir data_;
    RecordingListener listener_;
    float frameSeconds_ = 0.02f;
    std::int64_t monotonicMs_ = 0;
    std::string sceneName_ = "foundry_gate";
    std::optional<BrasskeepServer::LocalMissionParams> missionParams_;
    std::vector<std::string> loadedScenes_;
    std::optional<bool> deviceWakeupFromSleep_;
    std::unique_ptr<Platform::Engine> engine_;  // online only

  private:
    static inline std::unique_ptr<PackagedTables> tables_;
    std::unique_ptr<BrasskeepServer::ServerRequest::Hooks> hooks_;
    BrasskeepServer::SceneHooks previousScene_;
    BrasskeepServer::ServerRequest::MonotonicClock previousClock_;
    BrasskeepServer::ServerRequest::FrameTimeSource previousFrame_;
};

}  // namespace BrasskeepTest
