#include "platform/net/waker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Platform::Net {

Waker::Waker() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0) {
        throw std::runtime_error("Could not make the network thread's wake-up");
    }
}

Waker::~Waker() {
    close(fd_);
}

bool Waker::Arm() {
    if (pending_) {
        return false;
    }
    armed_.store(true, std::memory_order_relaxed);
    return true;
}

void Waker::Wake() {
    pending_ = true;
    if (armed_.exchange(false, std::memory_order_relaxed)) {
        const std::uint64_t one = 1;
        // A full counter still reads as rung, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
    }
}

namespace {

void PollAll(std::vector<pollfd>& fds, std::chrono::milliseconds timeout) {
    const auto ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
    while (poll(fds.data(), fds.size(), ms) < 0 && errno == EINTR) {
    }
}

void Add(std::vector<pollfd>& fds, const WaitHandle& handle) {
    fds.push_back(
        {.fd = handle.fd, .events = static_cast<short>(POLLIN | (handle.write ? POLLOUT : 0)), .revents = 0});
}

}  // namespace

void Waker::Wait(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    fds.reserve(handles.size() + 1);
    fds.push_back({.fd = fd_, .events = POLLIN, .revents = 0});
    for (const WaitHandle& handle : handles) {
        Add(fds, handle);
    }
    PollAll(fds, timeout);
    armed_.store(false, std::memory_order_relaxed);
    // A Wake that came after the poll is read by the next wait, which returns at once: harmless.
    if ((fds[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
    }
}

void Waker::Disarm() {
    armed_.store(false, std::memory_order_relaxed);
    // Not knowing whether it rang: an empty counter only refuses the read.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
}

void WaitOnAny(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    fds.reserve(handles.size());
    for (const WaitHandle& handle : handles) {
        Add(fds, handle);
    }
    PollAll(fds, timeout);
}

}  // namespace Platform::Net
