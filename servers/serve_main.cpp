// brasskeep_serve: the login server and the game server for a person to play against.
//   brasskeep_serve [--address HOST] [--login-port N] [--game-port N] [--data DIR] [--maintenance]
// Prints the login server's address, the game server's address and the servers' public key (the
// client's configuration pins it), then serves until interrupted. The signing key is kept in the
// data folder, so the key printed stays the same from run to run; the public key beside it, in
// server_key.pub, for a client to pin (brasskeep_play --server-key-file). --maintenance answers
// every log-in that the servers are unavailable.

#include <atomic>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/file_streams.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "platform/core/log_sink.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "servers/servers.h"

namespace {

using namespace BrasskeepServer;
namespace Net = Platform::Net;

std::atomic<bool> gStop{false};

void OnSignal(int /*signal*/) {
    gStop = true;
}

class StderrSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel level, std::string_view line) override {
        if (level != Platform::LogLevel::Info) {
            std::cerr << line << '\n';
        }
    }
};

std::uint16_t Port(std::string_view option, const char* text) {
    std::size_t used = 0;
    long value = -1;
    try {
        value = std::stol(text, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || text[used] != '\0' || value < 0 || value > 65535) {
        throw std::invalid_argument(std::string(option) + " needs a port from 0 to 65535, not \"" + text +
                                    "\"");
    }
    return static_cast<std::uint16_t>(value);
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    AtomicFileOutput file(path);
    file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.Commit();
}

// The key of an earlier run, or a new one kept for the next.
Net::ServerIdentity KeptIdentity(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "server_key";
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(path, bytes) == WholeFile::Read) {
        return Net::ServerIdentity::FromSecretHex(std::string(bytes.begin(), bytes.end()));
    }
    const Net::ServerIdentity identity = Net::ServerIdentity::Generate();
    WriteText(path, Net::ToHex(identity.secretKey));
    return identity;
}

int Serve(int argc, char** argv) {
    Servers::ServersSettings settings;
    settings.dataFolder = "serve-data";
    settings.threaded = false;
    bool maintenance = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--maintenance") {
            maintenance = true;
            continue;
        }
        if (i + 1 >= argc) {
            throw std::invalid_argument("Unknown option or missing value: " + std::string(option));
        }
        const char* value = argv[++i];
        if (option == "--address") {
            settings.address = value;
        } else if (option == "--login-port") {
            settings.loginPort = Port(option, value);
        } else if (option == "--game-port") {
            settings.gamePort = Port(option, value);
        } else if (option == "--data") {
            settings.dataFolder = value;
        } else {
            throw std::invalid_argument("Unknown option: " + std::string(option));
        }
    }
    std::filesystem::create_directories(settings.dataFolder);
    settings.identity = KeptIdentity(settings.dataFolder);
    WriteText(settings.dataFolder / "server_key.pub", Net::ToHex(settings.identity->publicKey) + "\n");

    Platform::SettingsStore store(settings.dataFolder / "settings");
    Platform::LocalizationTable table;
    GameData::GameDataManager::SetSettingsStore(&store);
    GameData::GameDataManager::SetLocalizationTable(&table);
    GameData::GameDataManager::CheckDataIsLoaded();

    Servers::Servers servers(settings);
    if (maintenance) {
        servers.SetFaults(Servers::ServerFaults{.maintenance = true});
    }
    servers.Start();
    std::cout << "login server: " << servers.LoginAddress() << '\n'
              << "game server: " << servers.GameAddress() << '\n'
              << "server public key: " << Net::ToHex(servers.PublicKey()) << '\n'
              << std::flush;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) {
        servers.Service();
        servers.Wait(Servers::Servers::SERVICE_PERIOD);
    }
    servers.Stop();
    GameData::GameDataManager::SetSettingsStore(nullptr);
    GameData::GameDataManager::SetLocalizationTable(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Platform::LogOutput::SetSink(std::make_unique<StderrSink>());
    int code = 1;
    try {
        code = Serve(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "brasskeep_serve: " << e.what() << '\n';
    }
    return code;
}
