#pragma once
// Utils: local file access. Every file the client reads or writes on the device goes through these
// helpers: persistent files (flat, see StoragePaths), packaged resources read whole into memory,
// and the shared-buffer stream copy. Other helpers of Utils live in their own headers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/files/file_streams.h"
#include "foundation/files/streams.h"

namespace Utils {

inline constexpr std::string_view ACCOUNT_FILE_NAME = "account";
inline constexpr std::size_t COPY_BUFFER_SIZE = 32768;

// A readable stream over the persistent file, at its start; nullptr when there is no such file.
// An unsafe name throws BrasskeepServer::UnsafePathException.
std::unique_ptr<BrasskeepServer::FileInputStream> OpenPersistentFileInput(std::string_view fileName);

// A stream that replaces the persistent file: once Commit() (or Close()) returns, the file holds
// exactly the bytes written; dropped without it, the old file stays as it was. Creates the
// persistent directory when it is missing.
class PersistentFileOutput final : public BrasskeepServer::OutputStream {
  public:
    explicit PersistentFileOutput(std::string_view fileName);
    void Write(std::span<const std::uint8_t> bytes) override { output_.Write(bytes); }
    void Commit() { output_.Commit(); }
    void Close() { Commit(); }

  private:
    BrasskeepServer::AtomicFileOutput output_;
};
std::unique_ptr<PersistentFileOutput> OpenPersistentFileOutput(std::string_view fileName);

// The packaged resource `filePath` as an in-memory stream, or nullptr when the path is empty or
// names no file (nothing, or a folder). One leading '/' or '\' is dropped first (only the first
// character).
std::unique_ptr<BrasskeepServer::MemoryStream> LoadBinary(std::string_view filePath);

// The packaged quest-events file of a level: LoadBinary("/Export/" + sceneName + "_events").
std::unique_ptr<BrasskeepServer::MemoryStream> GetMissionQuestData(std::string_view sceneName);

// A missing file is no error.
void DeletePersistentFile(std::string_view fileName);
// Every file directly in the persistent directory; nothing when the directory does not exist.
// Stops at the first failure, which it throws.
void DeleteAllPersistentFiles();

// Copies what is left of `input` to `output` through the one shared 32,768-byte buffer; safe from
// any thread, copies are serialised. Neither stream is flushed or closed.
void CopyStream(BrasskeepServer::InputStream& input, BrasskeepServer::OutputStream& output);

}  // namespace Utils
