/*
 * Sends one plain-text mail per call through an SMTP relay with libcurl, off the caller's thread.
 * SendEmail checks and composes on the calling thread, then a worker runs the blocking Transfer
 * and queues its outcome; Update later takes the queue, logs and calls back. The mutex guards the
 * queue and the running count, but not the worker list, so SendEmail, Update and destruction
 * belong on one thread. Settings are read by workers without a lock and must stay unchanged while
 * a send runs.
 */
#include "app/mail/smtp_mail_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "foundation/core/log.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;

namespace {

constexpr const char* kLogPrefix = "SmtpMailSender: ";

// Global libcurl setup has to be done before a worker makes a handle; call_once keeps several
// senders from repeating it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreakOrControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character. The cast keeps accented text acceptable; a tab is still refused.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// One dot-separated part of a domain: 1 to 63 letters, digits or hyphens, with no hyphen at either
// end.
bool IsLabel(std::string_view label) {
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
           std::ranges::all_of(
               label, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; });
}

// Line ends of the player's text as the mail needs them: CRLF, whatever it had.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\r') {
            out += "\r\n";
            // The line feed of an existing CRLF is skipped so that it does not count twice:
            // "a\r\nb\n", five bytes, becomes "a\r\nb\r\n", six bytes.
            if (k + 1 < text.size() && text[k + 1] == '\n') {
                ++k;
            }
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The time is broken down in UTC because the format below writes a fixed +0000 offset.
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

// Holds a reference, so the payload must outlive the transfer; at is the number of bytes already
// handed over.
struct Upload {
    const std::string& bytes;
    std::size_t at = 0;
};

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    // Gives at most what the buffer holds and what is left. Once everything is read this is 0,
    // which libcurl takes as the end of the mail.
    const std::size_t n = std::min(size * count, upload.bytes.size() - upload.at);
    std::copy_n(upload.bytes.data() + upload.at, n, buffer);
    upload.at += n;
    return n;
}

}  // namespace

// Throws when the file cannot be read, is not a JSON object or holds a value of the wrong kind. A
// missing key is no error here: the setting keeps its default, and Refusal reports what is still
// unusable at send time.
MailSettings MailSettings::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error(std::string(kLogPrefix) + "cannot read the mail settings file " +
                                 file.string());
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string(kLogPrefix) + "the mail settings file " + file.string() +
                                 " is not JSON: " + e.what());
    }
    if (!json.is_object()) {
        throw std::runtime_error(std::string(kLogPrefix) + "the mail settings file " + file.string() +
                                 " holds no object");
    }
    MailSettings settings;
    const auto text = [&json, &file](const char* key, std::string& into) {
        if (const auto found = json.find(key); found != json.end()) {
            if (!found->is_string()) {
                throw std::runtime_error(std::string(kLogPrefix) + "\"" + key + "\" of " + file.string() +
                                         " is not a text");
            }
            into = found->get<std::string>();
        }
    };
    const auto number = [&json, &file](const char* key, int min, int max) -> std::optional<int> {
        const auto found = json.find(key);
        if (found == json.end()) {
            return std::nullopt;
        }
        // The type is tested before the value is read, so 2.5 or a quoted number is refused. The
        // range is checked on the wide type, before the cast to int could cut the value.
        if (!found->is_number_integer() || found->get<long long>() < min || found->get<long long>() > max) {
            throw std::runtime_error(std::string(kLogPrefix) + "\"" + key + "\" of " + file.string() +
                                     " is not a number from " + std::to_string(min) + " to " +
                                     std::to_string(max));
        }
        return static_cast<int>(found->get<long long>());
    };
    text("relay_host", settings.relayHost);
    text("user", settings.user);
    text("password", settings.password);
    text("from_email", settings.fromEmail);
    text("to_email", settings.toEmail);
    text("subject", settings.subject);
    text("xsmtpapi", settings.xsmtpapiJSON);
    text("feedback_id", settings.feedbackId);
    text("ca_file", settings.caFile);
    settings.port = number("port", 1, 65535).value_or(settings.port);
    settings.timeout = std::chrono::seconds(number("timeout_seconds", 1, 600).value_or(30));
    // Runs after the file's keys are read, so the environment wins over the file.
    settings.ReadCredentialsFromEnvironment();
    return settings;
}

void MailSettings::ReadCredentialsFromEnvironment() {
    // A variable that is set but empty counts as not set and leaves the user from the file in
    // place.
    if (const char* value = std::getenv("BRASSKEEP_SMTP_USER"); value != nullptr && *value != '\0') {
        user = value;
    }
    if (const char* value = std::getenv("BRASSKEEP_SMTP_PASSWORD"); value != nullptr && *value != '\0') {
        password = value;
    }
}

// A deliberately narrow check: quoted local parts and domains without a dot are refused. Accepted
// addresses hold no line break, and no angle bracket that could end the <...> they are later
// written into.
bool IsValidMailAddress(std::string_view address) {
    if (address.empty() || address.size() > 254 || HasLineBreakOrControl(address) ||
        std::ranges::count(address, '@') != 1) {
        return false;
    }
    const std::size_t at = address.find('@');
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    constexpr std::string_view kForbidden = " \"(),:;<>[\\]";
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos ||
        local.find_first_of(kForbidden) != std::string_view::npos) {
        return false;
    }
    if (domain.find('.') == std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // The bound includes the domain's size so that an ending dot is caught. For "a.b." the last
    // round starts at 4, takes an empty label and fails.
    while (start <= domain.size()) {
        const std::size_t dot = domain.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
        if (!IsLabel(domain.substr(start, end - start))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return true;
}

SmtpMailSender::SmtpMailSender(MailSettings settings) : settings_(std::move(settings)) {
    InitCurlOnce();
}

SmtpMailSender::~SmtpMailSender() {
    // Must happen before the members are destroyed, since running workers still use the mutex, the
    // queue and the settings. Destruction can therefore wait for a transfer to end or time out,
    // and outcomes not yet taken by Update are dropped without their callback.
    workers_.clear();  // joins
}

// Returns the first reason not to send, or nothing when the mail may go. No connection is made for
// a refused mail.
std::optional<std::string> SmtpMailSender::Refusal(const std::string& from) const {
    if (!IsValidMailAddress(from)) {
        return "the sender's address is malformed";
    }
    if (settings_.user.empty()) {
        return "no relay user name: set BRASSKEEP_SMTP_USER or \"user\" in the mail settings file";
    }
    if (settings_.password.empty()) {
        return "no relay password: set BRASSKEEP_SMTP_PASSWORD or \"password\" in the mail settings file";
    }
    if (settings_.relayHost.empty() || HasLineBreakOrControl(settings_.relayHost)) {
        return "no relay host configured";
    }
    if (!IsValidMailAddress(settings_.fromEmail) || !IsValidMailAddress(settings_.toEmail)) {
        return "the configured from or to address is malformed";
    }
    // These texts are written into the mail as they are. A line break inside one would end its
    // header early and turn the rest into further headers or body.
    if (HasLineBreakOrControl(settings_.subject) || HasLineBreakOrControl(settings_.xsmtpapiJSON) ||
        HasLineBreakOrControl(settings_.feedbackId)) {
        return "a configured header holds a line break";
    }
    return std::nullopt;
}

// Checks nothing itself, so Refusal must have passed on the same address and settings.
std::string SmtpMailSender::Compose(const std::string& replyTo, const std::string& message) const {
    std::string mail;
    mail += "Date: " + DateHeader() + "\r\n";
    mail += "From: <" + settings_.fromEmail + ">\r\n";
    mail += "To: <" + settings_.toEmail + ">\r\n";
    // The mail comes from the configured address; the player's own appears only here, so that a
    // reply reaches the player.
    mail += "Reply-To: <" + replyTo + ">\r\n";
    mail += "Subject: " + settings_.subject + "\r\n";
    mail += "X-SMTPAPI: " + settings_.xsmtpapiJSON + "\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: text/plain; charset=utf-8\r\n";
    mail += "Content-Transfer-Encoding: 8bit\r\n";
    // The empty line ends the headers; what follows is body.
    mail += "\r\n";
    mail += WithCrLf(message) + "\r\n" + std::string(ID_PREFIX) + settings_.feedbackId;
    return mail;
}

// Blocks until the mail is accepted, fails or times out. It runs on a worker and makes its own
// handle, so several transfers can run side by side.
MailOutcome SmtpMailSender::Transfer(const std::string& payload) const {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return {.sent = false, .error = "libcurl could not start"};
    }
    char errors[CURL_ERROR_SIZE] = {};
    const std::string url = "smtp://" + settings_.relayHost + ":" + std::to_string(settings_.port);
    const std::string mailFrom = "<" + settings_.fromEmail + ">";
    // libcurl does not copy this list, so it is freed only after the transfer.
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + settings_.toEmail + ">").c_str());
    Upload upload{.bytes = payload};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for timeouts, which would not be sound with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // STARTTLS or nothing: the credentials never cross a plain connection.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the relay host; the option above checks that
    // its issuer is trusted.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a configured file libcurl keeps its default certificate store.
    if (!settings_.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The same limit serves connecting and the whole transfer. With 30 seconds, a connection that
    // took 20 leaves 10 for the rest.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(settings_.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        // The general text comes first, then libcurl's detail for this transfer if it wrote any;
        // the buffer starts zeroed, so an empty one means none.
        return {.sent = false,
                .error = std::string(curl_easy_strerror(code)) +
                         (errors[0] != '\0' ? std::string(": ") + errors : "")};
    }
    return {.sent = true, .error = {}};
}

void SmtpMailSender::SendEmail(const std::string& from, const std::string& message, Done done) {
    if (const std::optional<std::string> refusal = Refusal(from)) {
        const std::lock_guard lock(mutex_);
        // A refusal is queued like any other outcome, so the callback runs from Update and not
        // inside this call.
        finished_.push_back({.outcome = {.sent = false, .error = *refusal}, .done = std::move(done)});
        return;
    }
    std::string payload = Compose(from, message);
    {
        const std::lock_guard lock(mutex_);
        // Counted before the thread starts, so Busy is true as soon as this call returns.
        ++running_;
    }
    // The worker owns its payload and callback, so the caller's strings may go away. The lambda is
    // mutable because the callback is moved out of it.
    workers_.emplace_back([this, payload = std::move(payload), done = std::move(done)]() mutable {
        MailOutcome outcome = Transfer(payload);
        const std::lock_guard lock(mutex_);
        // Queued and counted down under one lock, so Busy cannot see a moment with neither a
        // running send nor a waiting outcome.
        finished_.push_back({.outcome = std::move(outcome), .done = std::move(done)});
        --running_;
    });
}

void SmtpMailSender::Update() {
    std::vector<Finished> finished;
    bool idle = false;
    {
        const std::lock_guard lock(mutex_);
        // Taking the whole queue lets the callbacks run without the lock, so they may call
        // SendEmail or Busy. A refusal queued by a callback waits for the next Update.
        finished.swap(finished_);
        idle = running_ == 0;
    }
    if (idle) {
        // Done before the callbacks: one of them may start a new send, and clearing afterwards
        // would join that worker and hold the frame for its transfer.
        workers_.clear();  // every one has ended its work
    }
    for (Finished& f : finished) {
        if (f.outcome.sent) {
            Log::Debug(std::string(kLogPrefix) + "the feedback mail was sent");
        } else {
            Log::Error(std::string(kLogPrefix) + "the feedback mail was not sent: " + f.outcome.error);
        }
        if (f.done) {
            f.done(f.outcome);
        }
    }
}

// Stays true after the transfer until Update takes the outcome. Inside the last callback it is
// already false, unless another send has been started or queued.
bool SmtpMailSender::Busy() const {
    const std::lock_guard lock(mutex_);
    return running_ > 0 || !finished_.empty();
}

}  // namespace BrasskeepApp
