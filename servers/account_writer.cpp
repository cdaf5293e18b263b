/*
 * Saves accounts on one background thread so that callers don't wait for the disk. Write leaves
 * the bytes in waiting_ and the login in order_; Run takes logins from the front and saves them
 * with the lock released. A failed save goes to failed_, from which Retry puts it back in the
 * queue. mutex_ guards these containers, and changed_ wakes both Run for new work and Flush for
 * finished work.
 */
#include "servers/account_writer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/core/log.h"

namespace BrasskeepServer::Servers {

// thread_ is the last member declared, so Run starts only once the mutex, the condition and the
// containers exist.
AccountWriter::AccountWriter(const AccountStore& store, std::chrono::milliseconds retryAfter)
    : store_(store), retryAfter_(retryAfter), thread_([this](const std::stop_token& stop) { Run(stop); }) {}

// The thread's stop, asked by its own end, wakes its wait; it writes what still waits first.
AccountWriter::~AccountWriter() = default;

void AccountWriter::Write(const std::string& login, std::vector<std::uint8_t> bytes) {
    {
        const std::lock_guard lock(mutex_);
        // An older failed write must not come back through Retry after these newer bytes.
        failed_.erase(login);
        // order_ names each login in waiting_ exactly once: newer bytes for a waiting login
        // replace the old ones and keep its place in the queue.
        if (waiting_.insert_or_assign(login, std::move(bytes)).second) {
            order_.push_back(login);
        }
    }
    changed_.notify_all();
}

void AccountWriter::Flush() {
    std::unique_lock lock(mutex_);
    // Returns even when writes have failed, as those sit in failed_ and not in order_; Unwritten
    // still counts them.
    changed_.wait(lock, [this] { return order_.empty() && !writing_; });
}

std::size_t AccountWriter::Unwritten() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size() + failed_.size() + (writing_ ? 1 : 0);
}

void AccountWriter::Retry() {
    for (auto& [login, failure] : failed_) {
        if (waiting_.emplace(login, std::move(failure.first)).second) {
            order_.push_back(login);
        }
    }
    failed_.clear();
}

void AccountWriter::Run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    int finalTries = 0;
    while (true) {
        if (order_.empty()) {
            if (stop.stop_requested()) {
                if (failed_.empty() || finalTries == FINAL_TRIES) {
                    break;
                }
                ++finalTries;
                lock.unlock();
                std::this_thread::sleep_for(std::min(retryAfter_, std::chrono::milliseconds(100)));
                lock.lock();
                Retry();
                continue;
            }
            const auto work = [this] { return !order_.empty(); };
            if (failed_.empty()) {
                changed_.wait(lock, stop, work);
            } else if (!changed_.wait_until(lock, stop, retryAt_, work) && Clock::now() >= retryAt_) {
                Retry();
            }
            continue;
        }
        const std::string login = std::move(order_.front());
        order_.pop_front();
        auto found = waiting_.find(login);
        std::vector<std::uint8_t> bytes = std::move(found->second);
        waiting_.erase(found);
        // Once the entry has left waiting_, this flag is all that tells Flush and Unwritten of the
        // write in progress.
        writing_ = true;
        lock.unlock();
        std::string error;
        try {
            store_.Save(login, bytes);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        writing_ = false;
        // Newer bytes may have arrived while the lock was released; the failed ones are then
        // dropped, as the login is already queued again.
        if (error.empty()) {
            failing_.erase(login);
        } else if (!waiting_.contains(login)) {
            // The first failure sets the time for the whole batch, so later failures don't push
            // the retry back.
            if (failed_.empty()) {
                retryAt_ = Clock::now() + retryAfter_;
            }
            if (failing_.insert(login).second) {
                Log::Error("Game server: account " + AccountStore::Tag(login) +
                           " not saved, to be tried again: " + error);
            }
            failed_.insert_or_assign(login, std::pair{std::move(bytes), std::move(error)});
        }
        changed_.notify_all();
    }
    for (const auto& [login, failure] : failed_) {
        Log::Error("Game server: account " + AccountStore::Tag(login) +
                   " could not be saved: " + failure.second);
    }
}

}  // namespace BrasskeepServer::Servers
