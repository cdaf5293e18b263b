#pragma once
// The game server's account writes, on a thread of their own: the service thread hands over an
// account's bytes and goes on to the next client, and the writer replaces the file after it
// (atomically and synced, as AccountStore writes). A sync takes a millisecond or more on a busy
// disk, which a burst of arrivals would otherwise make every client wait for. Writes of one login
// keep their order, and bytes still waiting are replaced by the login's newer ones, so the file
// goes straight to the newest. A write that fails (a full disk) is kept and tried again every
// `retryAfter` until it succeeds or newer bytes replace it: the server has answered for it. Flush
// waits until everything handed over was tried; the destructor writes what waits, tries what
// failed a few times more and logs each account it could still not write.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "servers/account_store.h"

namespace BrasskeepServer::Servers {

class AccountWriter {
  public:
    explicit AccountWriter(const AccountStore& store,
                           std::chrono::milliseconds retryAfter = std::chrono::milliseconds(1000));
    ~AccountWriter();
    AccountWriter(const AccountWriter&) = delete;
    AccountWriter& operator=(const AccountWriter&) = delete;

    void Write(const std::string& login, std::vector<std::uint8_t> bytes);
    void Flush();
    // Logins whose newest bytes are not in their file yet.
    std::size_t Unwritten() const;

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr int FINAL_TRIES = 3;

    void Run(const std::stop_token& stop);
    // Under the lock: the failed writes wait again.
    void Retry();

    const AccountStore& store_;
    const std::chrono::milliseconds retryAfter_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    // The newest bytes waiting for each login, and the logins in the order they began to wait.
    std::map<std::string, std::vector<std::uint8_t>> waiting_;
    std::deque<std::string> order_;
    // Writes that failed, with why, until their next try.
    std::map<std::string, std::pair<std::vector<std::uint8_t>, std::string>> failed_;
    Clock::time_point retryAt_{};
    // Logins whose last write failed: a failure is logged when it starts, not at every try.
    std::set<std::string> failing_;
    bool writing_ = false;
    std::jthread thread_;
};

}  // namespace BrasskeepServer::Servers
