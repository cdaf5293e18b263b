#pragma once
// How a network thread waits: on the sockets of its connections, and on a wake-up that another
// thread rings when it recorded work for the next service, instead of sleeping a fixed period.

#include <atomic>
#include <chrono>
#include <span>

namespace Platform::Net {

// A socket to wait on, for reading, or for writing as well while a send is pending.
struct WaitHandle {
    int fd = -1;
    bool write = false;
};

class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    // The calls but Wait are made under the owner's lock, so that work recorded between the
    // owner's service and its wait cannot be missed.
    //
    // Work for the next service: rings a waiting Wait, or makes the next one return at once.
    void Wake();
    // Before a wait: false when work came since the last Serviced.
    bool Arm();
    // The service has done everything recorded so far.
    void Serviced() { pending_ = false; }
    // Blocks until a handle is ready, Wake is called or `timeout` passes.
    void Wait(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout);

    // A wait shared with other owners, on one thread (WaitOnAny): after Arm, the wake-up's handle
    // joins the others', and Disarm follows the wait.
    WaitHandle Handle() const { return {.fd = fd_}; }
    void Disarm();

  private:
    int fd_ = -1;
    bool pending_ = false;
    std::atomic<bool> armed_{false};
};

// Blocks until one of `handles` is ready or `timeout` passes.
void WaitOnAny(std::span<const WaitHandle> handles, std::chrono::milliseconds timeout);

}  // namespace Platform::Net
