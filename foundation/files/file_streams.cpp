/*
 * Wraps POSIX descriptors in owning objects and turns failed system calls into FileIoException
 * through Fail. Reading goes either through FileInputStream piece by piece or through
 * ReadWholeFileAt, which serves both the free ReadWholeFile and OpenFolder. Writing goes through
 * AtomicFileOutput: the constructor creates a temporary file, Write fills it, and Commit syncs,
 * closes and renames it, in that order. Until Commit succeeds, fd_ and temp_ record what Discard
 * still has to release.
 */
#include "foundation/files/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace BrasskeepServer {

namespace {

// The error code is a parameter because cleanup such as close may change errno before the message
// is built.
[[noreturn]] void Fail(std::string_view what, std::string_view path, int error) {
    std::string message(what);
    message += " '";
    message += path;
    message += "': ";
    message += std::strerror(error);
    throw FileIoException(message);
}

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int error) {
    Fail(what, std::string_view(path.native()), error);
}

// Syncing the directory makes the rename itself survive a crash, not just the file's contents. The
// result of fsync is ignored, since the target is already replaced by then.
void SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;  // the rename is done; a directory we cannot open for syncing is no reason to fail
    }
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::unique_ptr<FileInputStream> FileInputStream::OpenIfExists(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return nullptr;
        }
        Fail("Cannot open", path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        Fail("Cannot read", path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail("Cannot read", path, EISDIR);
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<FileInputStream>(new FileInputStream(fd, path));
}

FileInputStream::~FileInputStream() {
    ::close(fd_);
}

// May return fewer bytes than the buffer holds, and 0 at the end of the file. A read interrupted
// by a signal before it got any data is simply repeated.
std::size_t FileInputStream::Read(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            Fail("Cannot read", path_, errno);
        }
    }
}

std::uint64_t FileInputStream::Length() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        Fail("Cannot read", path_, errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// For a target "data/account" the temporary file is "data/.account.tmp-" plus six characters that
// mkostemp picks. Keeping it in the target's directory puts both names on one file system, which
// rename normally requires.
AtomicFileOutput::AtomicFileOutput(std::filesystem::path target, unsigned mode) : target_(std::move(target)) {
    std::string temporary = ".";
    temporary += target_.filename().string();
    temporary += ".tmp-XXXXXX";
    const std::string pattern = (target_.parent_path() / temporary).string();
    // mkostemp writes the chosen name back into its argument, so it needs a mutable,
    // null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Fail("Cannot create", target_, errno);
    }
    temp_ = name.data();
    // fchmod sets the mode exactly, without the umask that would be applied to a mode given at
    // creation.
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
        const int error = errno;
        // The destructor does not run for an object whose constructor throws, so the temporary
        // file has to be removed here.
        Discard();
        Fail("Cannot create", target_, error);
    }
}

AtomicFileOutput::~AtomicFileOutput() {
    if (!committed_) {
        Discard();
    }
}

// Each resource is released only if still held and then marked as gone. This also covers a Commit
// that failed halfway, with the descriptor already closed but the temporary file still present.
void AtomicFileOutput::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void AtomicFileOutput::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        throw FileIoException("Write to a closed file '" + target_.string() + "'");
    }
    std::size_t done = 0;
    // A single write may accept only part of the data: if 4,096 of 10,000 bytes are taken, the
    // next round offers the remaining 5,904 from offset 4,096.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Cannot write", target_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void AtomicFileOutput::Commit() {
    if (fd_ < 0) {
        throw FileIoException("Commit of a closed file '" + target_.string() + "'");
    }
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an empty or partial file.
    if (::fsync(fd_) != 0) {
        Fail("Cannot write", target_, errno);
    }
    const int fd = fd_;
    // Cleared before close, so that a failure here cannot lead Discard to close the same number
    // again after another thread has been given it.
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail("Cannot write", target_, errno);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail("Cannot replace", target_, errno);
    }
    // temp_ stays set until the rename has succeeded, so after a failed close or rename the
    // destructor still unlinks the temporary file.
    temp_.clear();
    committed_ = true;
    SyncDirectory(target_.parent_path());
}

namespace {

// `path` is opened relative to the folder `directory` (AT_FDCWD: the working folder), which
// messages name as `folder` (empty: none). The text is made only for a message.
WholeFile ReadWholeFileAt(int directory, const char* path, std::string_view folder,
                          std::vector<std::uint8_t>& bytes) {
    const auto fail = [&](std::string_view what, int error) {
        std::string shown(folder);
        if (!shown.empty()) {
            shown += '/';
        }
        shown += path;
        Fail(what, std::string_view(shown), error);
    };
    const int fd = ::openat(directory, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return WholeFile::Missing;
        }
        fail("Cannot open", errno);
    }
    // Closes the descriptor on every way out, including the exceptions thrown by fail.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("Cannot read", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return WholeFile::Folder;
    }
    if (!S_ISREG(info.st_mode)) {
        fail("Cannot read", EISDIR);
    }
    // The size is fixed here: bytes appended to the file later are not read.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot read", errno);
        }
        if (n == 0) {
            bytes.resize(done);  // shrunk since it was opened
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return WholeFile::Read;
}

}  // namespace

WholeFile ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    return ReadWholeFileAt(AT_FDCWD, path.c_str(), {}, bytes);
}

std::unique_ptr<OpenFolder> OpenFolder::OpenIfExists(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return nullptr;
        }
        Fail("Cannot open", path, errno);
    }
    return std::unique_ptr<OpenFolder>(new OpenFolder(fd, path.native()));
}

OpenFolder::~OpenFolder() {
    ::close(fd_);
}

WholeFile OpenFolder::ReadWholeFile(std::string_view name, std::vector<std::uint8_t>& bytes) const {
    // A slash or ".." could lead out of the folder, and an embedded null would cut the name short
    // when it is passed on as a C string.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("Not a file name of the folder: '" + std::string(name) + "'");
    }
    // A file name fits a component of the file system (255 bytes); a longer one fails to open.
    char terminated[256];
    // Names of up to 255 bytes are terminated on the stack, which spares an allocation for each
    // file.
    if (name.size() < sizeof terminated) {
        name.copy(terminated, name.size());
        terminated[name.size()] = '\0';
        return ReadWholeFileAt(fd_, terminated, path_, bytes);
    }
    return ReadWholeFileAt(fd_, std::string(name).c_str(), path_, bytes);
}

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         unsigned mode) {
    // If Write or Commit throws, the destructor of output removes the temporary file and the old
    // target remains.
    AtomicFileOutput output(path, mode);
    output.Write(bytes);
    output.Commit();
}

}  // namespace BrasskeepServer
