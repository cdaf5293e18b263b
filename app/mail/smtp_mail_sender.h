#pragma once
// SmtpMailSender: the feedback mail, sent through an authenticated SMTP relay (libcurl). Design
// note.
//
// - The mail: envelope from the configured address to the configured recipient; headers From (the
//   configured address), To, Reply-To (the player's address, once validated), Subject, X-SMTPAPI
//   (the relay's instruction, as configured) and a plain-text body: the message, a new line and
//   "id=" with the feedback id, nothing after it.
// - The relay: STARTTLS before anything else (a relay that does not offer it fails the send before
//   the credentials go out), its certificate chain and host name verified against the system's
//   trust store or the configured CA file.
// - The credentials are never built in: the environment (BRASSKEEP_SMTP_USER,
//   BRASSKEEP_SMTP_PASSWORD) or the settings file gives them at run time; they are never logged.
//   A missing one, a malformed player address or a configured value with a line break fails the
//   send before any connection.
// - The send runs on a thread of its own; its outcome is logged and handed to the caller's
//   callback on the main thread, by Update (MailScreenUI calls it every frame).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace BrasskeepApp {

struct MailSettings {
    std::string relayHost;
    int port = 587;
    std::string user;
    std::string password;  // never shown or logged
    std::string fromEmail;
    std::string toEmail;
    std::string subject = "Sendgrid Email Awesomeness";
    std::string xsmtpapiJSON = R"({"category":"quorix_feedback"})";
    std::string feedbackId;  // 12 digits
    std::string caFile;      // empty: the system's trust store
    std::chrono::seconds timeout{30};

    // The settings file (JSON: relay_host, port, user, password, from_email, to_email, subject,
    // xsmtpapi, feedback_id, ca_file, timeout_seconds; each optional), then the environment's user
    // name and password over it. A file that cannot be read or parsed throws.
    static MailSettings Load(const std::filesystem::path& file);
    // BRASSKEEP_SMTP_USER and BRASSKEEP_SMTP_PASSWORD, where set.
    void ReadCredentialsFromEnvironment();
};

struct MailOutcome {
    bool sent = false;
    std::string error;  // empty when sent
};

// An address fit for a header: no line break or control character, one at sign, a local part and
// a domain of dot-separated labels.
bool IsValidMailAddress(std::string_view address);

class SmtpMailSender {
  public:
    explicit SmtpMailSender(MailSettings settings);
    ~SmtpMailSender();  // waits for a send under way
    SmtpMailSender(const SmtpMailSender&) = delete;
    SmtpMailSender& operator=(const SmtpMailSender&) = delete;

    using Done = std::function<void(const MailOutcome&)>;
    // Starts the send of one feedback mail; `done` runs on the main thread (Update) with the
    // outcome. A failure found before any connection is reported the same way.
    void SendEmail(const std::string& from, const std::string& message, Done done = {});
    // The outcomes of finished sends, each logged and handed to its callback. Main thread.
    void Update();
    bool Busy() const;

    // The mail's bytes as they go to the relay (headers, a blank line, the body), CRLF line ends.
    std::string Compose(const std::string& replyTo, const std::string& message) const;

    // The feedback id's line that ends every body.
    static constexpr std::string_view ID_PREFIX = "id=";

  private:
    struct Finished {
        MailOutcome outcome;
        Done done;
    };
    // Why the mail cannot be sent, before any connection; nullopt when it can.
    std::optional<std::string> Refusal(const std::string& from) const;
    MailOutcome Transfer(const std::string& payload) const;

    MailSettings settings_;
    mutable std::mutex mutex_;
    std::vector<Finished> finished_;  // under mutex_
    int running_ = 0;                 // under mutex_
    std::vector<std::jthread> workers_;
};

}  // namespace BrasskeepApp
