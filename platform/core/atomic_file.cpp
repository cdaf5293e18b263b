/*
 * Replaces a file in one step: the bytes go to a temporary file, are synced, and the temporary is
 * renamed over the target. Until the rename the old file stays untouched, and a failure removes
 * the temporary and throws.
 */
#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace Platform {

namespace {

// Writes all of `bytes` to `fd`, syncs and closes it; the errno of the first failure, or 0.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        // write may take fewer bytes than asked, so the loop continues from there.
        done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    // The same directory means the same file system, which rename needs; process id and counter
    // keep concurrent writers apart.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temp;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path temp = TemporaryBeside(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category());
    }
    // The sync inside comes before the rename, so the target's name never points at unsynced data.
    int error = WriteAll(fd, bytes);
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        throw std::system_error(error, std::generic_category());
    }
}

}  // namespace Platform
