/*
 * Maps file names to paths through StoragePaths and leaves the actual input and output to the
 * stream classes. Persistent names go through StoragePaths before a file is opened, replaced or
 * deleted, while packaged resources are read whole into a MemoryStream. CopyStream stands apart:
 * it works on any two streams and shares one locked buffer across the process.
 */
#include "foundation/files/local_files.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/files/storage_paths.h"

namespace Utils {

using BrasskeepServer::FileIoException;
using BrasskeepServer::StoragePaths;

namespace {

// The bytes may be touched only while lock is held.
struct CopyBuffer {
    std::mutex lock;
    std::array<std::uint8_t, COPY_BUFFER_SIZE> bytes{};
};

// Built on the first call; the language guarantees one initialisation even when threads arrive
// together.
CopyBuffer& SharedBuffer() {
    static CopyBuffer buffer;
    return buffer;
}

void RemoveFile(const std::filesystem::path& path) {
    // ENOENT counts as success, so a file that vanishes between being listed and being unlinked
    // does not stop DeleteAllPersistentFiles.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw FileIoException("Cannot delete '" + path.string() + "': " + std::strerror(errno));
    }
}

// The name is checked before the directory is created for it.
std::filesystem::path PersistentTarget(std::string_view fileName) {
    StoragePaths::ValidatePersistentFileName(fileName);
    return StoragePaths::EnsurePersistentDataPath() / std::string(fileName);
}

}  // namespace

std::unique_ptr<BrasskeepServer::FileInputStream> OpenPersistentFileInput(std::string_view fileName) {
    return BrasskeepServer::FileInputStream::OpenIfExists(StoragePaths::PersistentFilePath(fileName));
}

PersistentFileOutput::PersistentFileOutput(std::string_view fileName) : output_(PersistentTarget(fileName)) {}

std::unique_ptr<PersistentFileOutput> OpenPersistentFileOutput(std::string_view fileName) {
    return std::make_unique<PersistentFileOutput>(fileName);
}

std::unique_ptr<BrasskeepServer::MemoryStream> LoadBinary(std::string_view filePath) {
    if (filePath.empty()) {
        return nullptr;
    }
    if (filePath.front() == '/' || filePath.front() == '\\') {
        filePath.remove_prefix(1);
    }
    const auto path = StoragePaths::PackagedFilePath(filePath);
    if (!path) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    if (BrasskeepServer::ReadWholeFile(*path, bytes) != BrasskeepServer::WholeFile::Read) {
        return nullptr;  // a folder is no resource either
    }
    return std::make_unique<BrasskeepServer::MemoryStream>(std::move(bytes));
}

std::unique_ptr<BrasskeepServer::MemoryStream> GetMissionQuestData(std::string_view sceneName) {
    // LoadBinary drops the leading slash, so a scene "m1" asks for "Export/m1_events".
    std::string path = "/Export/";
    path += sceneName;
    path += "_events";
    return LoadBinary(path);
}

void DeletePersistentFile(std::string_view fileName) {
    RemoveFile(StoragePaths::PersistentFilePath(fileName));
}

void DeleteAllPersistentFiles() {
    const std::filesystem::path directory = StoragePaths::PersistentDataPath();
    std::error_code error;
    // With the error_code overload, a path that cannot be examined gives false instead of
    // throwing.
    if (!std::filesystem::is_directory(directory, error)) {
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // Subfolders are kept, and so are symbolic links to folders, because is_directory follows
        // links.
        if (!entry.is_directory()) {
            RemoveFile(entry.path());
        }
    }
}

void CopyStream(BrasskeepServer::InputStream& input, BrasskeepServer::OutputStream& output) {
    CopyBuffer& buffer = SharedBuffer();
    // Held for the whole copy, because the bytes must stay intact between Read and Write. The
    // streams must not call CopyStream themselves, as this mutex cannot be locked twice by one
    // thread.
    const std::lock_guard<std::mutex> hold(buffer.lock);
    // A read of 0 bytes ends the copy. Only the n bytes just read are written, so leftovers of an
    // earlier, longer read never reach the output.
    while (const std::size_t n = input.Read(buffer.bytes)) {
        output.Write(std::span<const std::uint8_t>(buffer.bytes.data(), n));
    }
}

}  // namespace Utils
