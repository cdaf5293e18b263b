// A full load of the packaged game data (every table, the translations, the language choice and
// the card links) against the same files merely read into memory. Nothing is downloaded; the
// settings store lives in a temporary directory. Reports the time of each and, on the load, the
// ratio of the two ("x_read").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/local_files.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "platform/core/log_sink.h"
#include "platform/device/device_language.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"

namespace {

using BrasskeepServer::StoragePaths;
using BrasskeepServer::GameData::GameDataManager;
using Clock = std::chrono::steady_clock;

class NullSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel /*level*/, std::string_view /*text*/) override {}
};

// A persistent directory of its own, with a settings store and a text table in it.
class LoaderSetup {
  public:
    LoaderSetup() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_loader.XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        previousPath_ = StoragePaths::SetPersistentDataPath(dir_);
        Platform::DeviceLanguage::Set(Platform::SystemLanguage::English);
        settings_ = std::make_unique<Platform::SettingsStore>(dir_);
    }
    ~LoaderSetup() {
        GameDataManager::Reset();
        settings_.reset();
        StoragePaths::SetPersistentDataPath(previousPath_);
        std::filesystem::remove_all(dir_);
    }

    void FreshLoad() {
        GameDataManager::Reset();
        GameDataManager::SetSettingsStore(settings_.get());
        GameDataManager::SetLocalizationTable(&table_);
        GameDataManager::CheckDataIsLoaded();
    }

  private:
    std::filesystem::path dir_;
    std::optional<std::filesystem::path> previousPath_;
    std::unique_ptr<Platform::SettingsStore> settings_;
    Platform::LocalizationTable table_;
};

// The files one load reads, each once.
std::vector<std::string> FilesOfALoad(LoaderSetup& setup) {
    setup.FreshLoad();
    std::vector<std::string> names;
    for (const auto& [name, digest] : GameDataManager::GetDataHashes()) {
        names.push_back(name);
    }
    return names;
}

std::size_t ReadAll(const std::vector<std::string>& names) {
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        bytes += Utils::LoadBinary("/Export/" + name)->Bytes().size();
    }
    return bytes;
}

void BM_FullLoadOfThePackagedData(benchmark::State& state) {
    Platform::LogOutput::SetSink(std::make_unique<NullSink>());
    LoaderSetup setup;
    const std::vector<std::string> files = FilesOfALoad(setup);
    Clock::duration loading{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        setup.FreshLoad();
        loading += Clock::now() - start;
        benchmark::DoNotOptimize(GameDataManager::GetDataHashes().size());
    }
    // The same files read into memory, outside the timed loop, for the ratio.
    const int reads = 200;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < reads; ++i) {
        benchmark::DoNotOptimize(ReadAll(files));
    }
    const double readNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / reads;
    const double loadNs =
        std::chrono::duration<double, std::nano>(loading).count() / static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["read_us"] = readNs / 1000.0;
    state.counters["x_read"] = loadNs / readNs;
    Platform::LogOutput::SetSink(nullptr);
}
BENCHMARK(BM_FullLoadOfThePackagedData)->Unit(benchmark::kMicrosecond);

void BM_SameFilesReadIntoMemory(benchmark::State& state) {
    Platform::LogOutput::SetSink(std::make_unique<NullSink>());
    LoaderSetup setup;
    const std::vector<std::string> files = FilesOfALoad(setup);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = ReadAll(files);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    Platform::LogOutput::SetSink(nullptr);
}
BENCHMARK(BM_SameFilesReadIntoMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
