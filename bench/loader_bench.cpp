// A full load of the packaged game data (every table, the translations, the language choice and
// the card links) against a plain read of the same files: open, fstat, one read into a reused
// buffer, close. Nothing is downloaded; the settings store lives in a temporary directory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/files/storage_paths.h"
#include "foundation/gamedata/loader/game_data_manager.h"
#include "platform/core/log_sink.h"
#include "platform/device/device_language.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"

namespace {

using BrasskeepServer::StoragePaths;
using BrasskeepServer::GameData::GameDataManager;

// The loader never fails: it logs. A benchmark shows nothing, but a failed load must not pass for a
// fast one.
class QuietSink final : public Platform::LogSink {
  public:
    void Write(Platform::LogLevel level, std::string_view text) override {
        if (level == Platform::LogLevel::Error || text.starts_with("Exception on loading data")) {
            ++failures;
        }
    }
    int failures = 0;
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

// The files one load reads, each once, and where they are.
std::vector<std::string> FilesOfALoad(LoaderSetup& setup) {
    setup.FreshLoad();
    std::vector<std::string> paths;
    for (const auto& [name, digest] : GameDataManager::GetDataHashes()) {
        paths.push_back((StoragePaths::PackagedPath() / "Export" / name).string());
    }
    return paths;
}

// The floor: each file opened, sized, read whole into one reused buffer and closed.
std::size_t PlainRead(const std::vector<std::string>& paths, std::vector<char>& buffer) {
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            throw std::runtime_error("cannot read " + path);
        }
        const auto size = static_cast<std::size_t>(info.st_size);
        if (buffer.size() < size) {
            buffer.resize(size);
        }
        if (::read(fd, buffer.data(), size) != static_cast<ssize_t>(size)) {
            throw std::runtime_error("short read of " + path);
        }
        ::close(fd);
        bytes += size;
    }
    return bytes;
}

struct Fixture {
    QuietSink* sink = Quiet();
    std::unique_ptr<LoaderSetup> setup = std::make_unique<LoaderSetup>();
    std::vector<std::string> paths = FilesOfALoad(*setup);
    std::vector<char> buffer;

    static QuietSink* Quiet() {
        auto sink = std::make_unique<QuietSink>();
        QuietSink* seen = sink.get();
        Platform::LogOutput::SetSink(std::move(sink));
        return seen;
    }
};

Fixture* SharedFixture() {
    static Fixture fixture;
    if (fixture.sink->failures != 0) {
        throw std::runtime_error("the data load failed");
    }
    return &fixture;
}

const bool registered = [] {
    BenchSupport::Register("DataLoad/full_load_of_the_packaged_data", &SharedFixture, [](Fixture* f) {
        f->setup->FreshLoad();
        benchmark::DoNotOptimize(GameDataManager::GetDataHashes().size());
        return std::int64_t{1};
    });
    BenchSupport::Register("DataLoad/plain_read_of_the_same_files", &SharedFixture, [](Fixture* f) {
        benchmark::DoNotOptimize(PlainRead(f->paths, f->buffer));
        return std::int64_t{1};
    });
    return true;
}();

}  // namespace
