/*
 * Runs a blocking libcurl transfer on a worker thread and publishes its outcome for polling. The
 * worker gathers the reply in a local Transfer without locking, then moves the results into the
 * members under lock_ and sets done_ last. In the other direction only cancelled_ is shared, which
 * the destructor sets and the progress callback reads.
 */
#include "platform/net/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace Platform::Net {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    const std::atomic<bool>* cancelled = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The body never exceeds the cap, so this cannot wrap. With 65000 bytes held and 1000
    // arriving, 536 are kept, yet 1000 is returned: a smaller count would make libcurl fail the
    // transfer.
    const std::size_t room = HttpGet::MAX_BODY_BYTES - transfer.body.size();
    transfer.body.append(data, bytes < room ? bytes : room);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Non-zero aborts the transfer.
    return static_cast<Transfer*>(user)->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

HttpGet::HttpGet(std::string url, std::chrono::milliseconds timeout)
    : url_(std::move(url)), timeout_(timeout) {
    // Global setup comes before the thread that uses libcurl, and the thread starts in the
    // constructor body, when the members Run reads are initialized.
    GlobalInit();
    thread_ = std::thread([this] { Run(); });
}

HttpGet::~HttpGet() {
    cancelled_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HttpGet::Run() {
    Transfer transfer;
    transfer.cancelled = &cancelled_;
    std::string error;
    long status = 0;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        error = "could not start a request";
    } else {
        char message[CURL_ERROR_SIZE] = {};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for timeouts, which would affect the whole process from
        // a worker thread.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_.count()));
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        // Without this libcurl never calls the progress function, and cancelling would have to
        // wait for the timeout.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        const CURLcode result = curl_easy_perform(c);
        if (result != CURLE_OK) {
            error = message[0] != '\0' ? message : curl_easy_strerror(result);
        } else {
            // An HTTP error such as 404 also lands here: it leaves the error empty and shows only
            // in the status.
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        }
    }
    {
        const std::lock_guard guard(lock_);
        error_ = std::move(error);
        body_ = std::move(transfer.body);
        status_ = status;
    }
    // The release store pairs with the acquire load in isDone, so a caller that sees true also
    // finds the results in place.
    done_.store(true, std::memory_order_release);
}

std::string HttpGet::error() const {
    const std::lock_guard guard(lock_);
    return error_;
}

long HttpGet::statusCode() const {
    const std::lock_guard guard(lock_);
    return status_;
}

std::string HttpGet::body() const {
    const std::lock_guard guard(lock_);
    return body_;
}

}  // namespace Platform::Net
