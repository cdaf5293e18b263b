#pragma once
// The game server's account writes, on a thread of their own: the service thread hands over an
// account's bytes and goes on to the next client, and the writer replaces the file after it
// (atomically and synced, as AccountStore writes). A sync takes a millisecond or more on a busy
// disk, which a burst of arrivals would otherwise make every client wait for. Writes of one login
// keep their order, and bytes still waiting are replaced by the login's newer ones, so the file
// goes straight to the newest. A failed write is logged; the account's next change writes it
// again. Flush waits until everything handed over is written; so does the destructor, so a server
// that stops leaves written every account it answered for.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "servers/account_store.h"

namespace BrasskeepServer::Servers {

class AccountWriter {
  public:
    explicit AccountWriter(const AccountStore& store);
    ~AccountWriter();
    AccountWriter(const AccountWriter&) = delete;
    AccountWriter& operator=(const AccountWriter&) = delete;

    void Write(const std::string& login, std::vector<std::uint8_t> bytes);
    void Flush();

  private:
    void Run(const std::stop_token& stop);

    const AccountStore& store_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    // The newest bytes waiting for each login, and the logins in the order they began to wait.
    std::map<std::string, std::vector<std::uint8_t>> waiting_;
    std::deque<std::string> order_;
    bool writing_ = false;
    std::jthread thread_;
};

}  // namespace BrasskeepServer::Servers
