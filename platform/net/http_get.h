#pragma once
// One HTTP GET on a thread of its own, polled from the main thread. Only http and https addresses
// are fetched, redirects are not followed, the body is kept up to MAX_BODY_BYTES (a longer one is
// cut there), and the whole exchange is bounded by the timeout, so a server that never answers
// ends the request with an error instead of keeping it open. Dropping the request cancels it and
// waits for its thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace Platform::Net {

class HttpGet {
  public:
    static constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;

    HttpGet(std::string url, std::chrono::milliseconds timeout);
    ~HttpGet();
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    bool isDone() const { return done_.load(std::memory_order_acquire); }
    // Valid once done: the transport's error text (empty when a reply arrived), the reply's status
    // code (0 without a reply) and its body.
    std::string error() const;
    long statusCode() const;
    std::string body() const;

  private:
    void Run();

    const std::string url_;
    const std::chrono::milliseconds timeout_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex lock_;
    std::string error_;
    std::string body_;
    long status_ = 0;
    std::thread thread_;
};

}  // namespace Platform::Net
