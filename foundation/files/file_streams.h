#pragma once
// Streams over files of the local file system.
//
// AtomicFileOutput never exposes a half-written file: bytes go to a temporary file next to the
// target, and Commit() flushes it to disk and renames it over the target, so the target holds
// either its old bytes or exactly the new ones. An output destroyed without Commit() (a failed
// write, an exception on the way) removes its temporary file and leaves the target as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/files/streams.h"

namespace BrasskeepServer {

// A file operation the system failed: no access, a full disk, a damaged medium.
class FileIoException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class FileInputStream final : public InputStream {
  public:
    // Nullptr when no file has that path; any other failure throws FileIoException.
    static std::unique_ptr<FileInputStream> OpenIfExists(const std::filesystem::path& path);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    std::uint64_t Length() const override;

  private:
    FileInputStream(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::filesystem::path path_;
};

class AtomicFileOutput final : public OutputStream {
  public:
    // The directory of `target` must exist. `mode` is the permission of the file once committed.
    explicit AtomicFileOutput(std::filesystem::path target, unsigned mode = 0600);
    ~AtomicFileOutput() override;
    AtomicFileOutput(const AtomicFileOutput&) = delete;
    AtomicFileOutput& operator=(const AtomicFileOutput&) = delete;

    void Write(std::span<const std::uint8_t> bytes) override;
    // Makes the bytes written so far the target's whole content. Writing after it throws.
    void Commit();
    bool Committed() const { return committed_; }
    const std::filesystem::path& Target() const { return target_; }

  private:
    void Discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

enum class WholeFile { Read, Missing, Folder };
// Reads the file at `path` into `bytes` (replacing them) with one read of the size it has when
// opened. Missing when nothing has that path (or a part of it is no folder), Folder when it names
// a folder; `bytes` is untouched then. Any other failure throws FileIoException.
WholeFile ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);

// A folder held open, so that its files are opened by name without the folder's path being walked
// again for each (a data load reads some forty files of one folder).
class OpenFolder {
  public:
    // Nullptr when nothing has that path or it is no folder; any other failure throws.
    static std::unique_ptr<OpenFolder> OpenIfExists(const std::filesystem::path& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // ReadWholeFile of the folder's file `name`, one plain component (else std::invalid_argument).
    WholeFile ReadWholeFile(std::string_view name, std::vector<std::uint8_t>& bytes) const;

  private:
    OpenFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

// Replaces the file at `path` with `bytes` through an AtomicFileOutput.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         unsigned mode = 0600);

}  // namespace BrasskeepServer
