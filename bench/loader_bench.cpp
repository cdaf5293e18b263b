// A full load of the packaged game data (every table, the translations, the language choice and
// the card links) against two reads of the same files: a plain one (open, fstat, one read into a
// reused buffer, close), and one that opens the packaged folder once and each file relative to it
// (openat), into the same reused buffer. Before timing both reads must give the same bytes.
// Nothing is downloaded; the settings store lives in a temporary directory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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
    std::vector<std::string> names;
    for (const auto& [name, digest] : GameDataManager::GetDataHashes()) {
        names.push_back(name);
    }
    return names;
}

std::string ExportFolder() {
    return (StoragePaths::PackagedPath() / "Export").string();
}

// One file read whole from an open descriptor into the buffer, which grows to the largest; its size.
std::size_t ReadWhole(int fd, const std::string& name, std::vector<char>& buffer) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        throw std::runtime_error("cannot read " + name);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    if (::read(fd, buffer.data(), size) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("short read of " + name);
    }
    ::close(fd);
    return size;
}

// The folder opened once, every file relative to it.
std::size_t OpenatRead(const std::string& folder, const std::vector<std::string>& names,
                       std::vector<char>& buffer) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        throw std::runtime_error("cannot open " + folder);
    }
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        bytes += ReadWhole(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC), name, buffer);
    }
    ::close(dir);
    return bytes;
}

// The floor: each file opened, sized, read whole into one reused buffer and closed.
std::size_t PlainRead(const std::vector<std::string>& paths, std::vector<char>& buffer) {
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
        bytes += ReadWhole(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path, buffer);
    }
    return bytes;
}

// A digest of every file's bytes as both reads leave them, file by file.
template <class ReadOne>
std::uint64_t Digest(const std::vector<std::string>& names, ReadOne readOne) {
    std::uint64_t digest = 1469598103934665603ULL;
    std::vector<char> buffer;
    for (const std::string& name : names) {
        const std::size_t size = readOne(name, buffer);
        for (std::size_t k = 0; k < size; ++k) {
            digest = (digest ^ static_cast<unsigned char>(buffer[k])) * 1099511628211ULL;
        }
    }
    return digest;
}

struct Fixture {
    QuietSink* sink = Quiet();
    std::unique_ptr<LoaderSetup> setup = std::make_unique<LoaderSetup>();
    std::vector<std::string> names = FilesOfALoad(*setup);
    std::string folder = ExportFolder();
    std::vector<std::string> paths = PathsOf(folder, names);
    std::vector<char> buffer;

    static std::vector<std::string> PathsOf(const std::string& folder,
                                            const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(folder + "/" + name);
        }
        return paths;
    }

    static QuietSink* Quiet() {
        auto sink = std::make_unique<QuietSink>();
        QuietSink* seen = sink.get();
        Platform::LogOutput::SetSink(std::move(sink));
        return seen;
    }
};

// Both reads must give the same bytes of the same files.
void RequireEqualReads(Fixture& f) {
    const auto plain = Digest(f.paths, [](const std::string& path, std::vector<char>& buffer) {
        return PlainRead({path}, buffer);
    });
    const auto relative = Digest(f.names, [&f](const std::string& name, std::vector<char>& buffer) {
        return OpenatRead(f.folder, {name}, buffer);
    });
    if (plain != relative || PlainRead(f.paths, f.buffer) != OpenatRead(f.folder, f.names, f.buffer)) {
        throw std::logic_error("the two reads give other bytes");
    }
}

Fixture* SharedFixture() {
    static Fixture fixture;
    static const bool checked = (RequireEqualReads(fixture), true);
    benchmark::DoNotOptimize(checked);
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
    BenchSupport::Register("DataLoad/openat_read_of_the_same_files", &SharedFixture, [](Fixture* f) {
        benchmark::DoNotOptimize(OpenatRead(f->folder, f->names, f->buffer));
        return std::int64_t{1};
    });
    return true;
}();

}  // namespace
