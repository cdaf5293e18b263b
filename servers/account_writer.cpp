#include "servers/account_writer.h"

#include <exception>
#include <utility>

#include "foundation/core/log.h"

namespace BrasskeepServer::Servers {

AccountWriter::AccountWriter(const AccountStore& store)
    : store_(store), thread_([this](const std::stop_token& stop) { Run(stop); }) {}

// The thread's stop, asked by its own end, wakes its wait; it writes what still waits first.
AccountWriter::~AccountWriter() = default;

void AccountWriter::Write(const std::string& login, std::vector<std::uint8_t> bytes) {
    {
        const std::lock_guard lock(mutex_);
        if (waiting_.insert_or_assign(login, std::move(bytes)).second) {
            order_.push_back(login);
        }
    }
    changed_.notify_all();
}

void AccountWriter::Flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void AccountWriter::Run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (!changed_.wait(lock, stop, [this] { return !order_.empty(); })) {
            return;  // stopped, and nothing waits
        }
        const std::string login = std::move(order_.front());
        order_.pop_front();
        auto found = waiting_.find(login);
        std::vector<std::uint8_t> bytes = std::move(found->second);
        waiting_.erase(found);
        writing_ = true;
        lock.unlock();
        try {
            store_.Save(login, bytes);
        } catch (const std::exception& e) {
            Log::Error("Game server: account of " + login + " not saved: " + e.what());
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace BrasskeepServer::Servers
