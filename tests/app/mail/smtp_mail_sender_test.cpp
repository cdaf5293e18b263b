// The feedback mail through a real SMTP relay on 127.0.0.1 (aiosmtpd, STARTTLS and AUTH), its
// certificate made for the test and trusted by it alone.

#include "app/mail/smtp_mail_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/capture_log.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_data_dir.h"
#include "tests/support/scoped_env.h"

namespace BrasskeepApp {
namespace {

using namespace std::chrono_literals;
using BrasskeepTest::ChildProcess;

// Sends feedback mail through a python relay run as a child process and checks both the bytes that
// arrive and the ways a send can fail. The fixture finds a python with aiosmtpd and makes a
// certificate; StartRelay launches the relay and gives back its port, Settings aims a sender at
// that port, and Send pumps the sender until its callback has run. What the relay received is then
// read from its output folder. The refusal tests at the end start no relay.
constexpr const char* kUser = "feedback-relay";
// The relay's command line and the sender's settings both take this value, so a login succeeds
// unless a test case swaps the sender's side of it.
constexpr const char* kPassword = "not-in-any-log-7f3a";

// Binary mode keeps each CRLF pair as it was written, since the tests compare exact bytes. A file
// that cannot be opened reads as an empty string, so a missing mail shows up as a failed check and
// not as an exception.
std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The python that has aiosmtpd, or none.
std::optional<std::string> RelayPython(const std::filesystem::path& scratch) {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        // The import is the whole probe: a python without the module exits with a non-zero code,
        // and the loop goes on to the next name.
        ChildProcess probe(python, {"-c", "import aiosmtpd"}, scratch, "probe");
        if (probe.Wait(20s) == 0) {
            return python;
        }
    }
    return std::nullopt;
}

// A self-signed certificate (for 127.0.0.1 unless said otherwise), which a test trusts as its own
// authority.
void MakeCertificate(const std::filesystem::path& folder, const std::string& name,
                     const std::string& host = "IP:127.0.0.1") {
    // With -nodes the key is written unencrypted, so the relay can load it without a passphrase.
    // The host goes into subjectAltName, the field a client compares with the address it connected
    // to.
    ChildProcess openssl("openssl",
                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                          "/CN=brasskeep test", "-addext", "subjectAltName=" + host, "-keyout",
                          (folder / (name + ".key")).string(), "-out", (folder / (name + ".pem")).string()},
                         folder, "openssl-" + name);
    // ASSERT_EQ leaves this function only. When SetUp is the caller, the fatal failure keeps the
    // test body from running; when a test body is the caller, its next lines still run.
    ASSERT_EQ(openssl.Wait(60s), 0) << openssl.Errors();
}

class SmtpMailSenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        python_ = RelayPython(scratch_.Path());
        if (!python_) {
            // A skip in SetUp returns from here and keeps the test body from running, so python_
            // holds a value whenever StartRelay dereferences it.
            GTEST_SKIP()
                << "python3 with aiosmtpd is missing (Debian's python3-aiosmtpd): no relay to send to";
        }
        MakeCertificate(scratch_.Path(), "relay");
    }

    // A relay with its own output folder and certificate; with `plain`, no STARTTLS.
    int StartRelay(bool plain = false, const std::string& certificate = "relay") {
        // The count before the push is the new relay's index: the first one writes to out0, the
        // second to out1. out_ then names the newest relay's folder, and the mail and login checks
        // look only there, so the cases of a loop do not see each other's files.
        out_ = scratch_.Path() / ("out" + std::to_string(relays_.size()));
        std::filesystem::create_directories(out_);
        std::vector<std::string> arguments{BK_SMTP_RELAY_SCRIPT,
                                           "--cert",
                                           (scratch_.Path() / (certificate + ".pem")).string(),
                                           "--key",
                                           (scratch_.Path() / (certificate + ".key")).string(),
                                           "--user",
                                           kUser,
                                           "--password",
                                           kPassword,
                                           "--out",
                                           out_.string()};
        if (plain) {
            arguments.emplace_back("--plain");
        }
        relays_.push_back(std::make_unique<ChildProcess>(*python_, arguments, scratch_.Path(),
                                                         "relay" + std::to_string(relays_.size())));
        ChildProcess& relay = *relays_.back();
        EXPECT_TRUE(relay.AwaitOutput("port ", 30s)) << relay.Errors();
        // The relay announces its port in its output, so the number is known only after the wait
        // above. The 5 is the length of "port ": "port 40123" leaves "40123", and stoi stops at
        // the first character that is not a digit.
        const std::string output = relay.Output();
        return std::stoi(output.substr(output.find("port ") + 5));
    }
    MailSettings Settings(int port) const {
        MailSettings settings;
        settings.relayHost = "127.0.0.1";
        settings.port = port;
        settings.user = kUser;
        settings.password = kPassword;
        settings.fromEmail = "feedback@brasskeep.test";
        settings.toEmail = "makers@brasskeep.test";
        settings.feedbackId = "402771930516";
        // The relay's certificate is self-signed, so the certificate itself serves as the
        // authority to trust.
        settings.caFile = (scratch_.Path() / "relay.pem").string();
        // Half of the 30 s that Send waits, which leaves a stalled transfer time to end with the
        // sender's own error before Send gives up.
        settings.timeout = 15s;
        return settings;
    }
    // One send to its end, its outcome handed over on this thread.
    static MailOutcome Send(SmtpMailSender& sender, const std::string& from, const std::string& message) {
        std::optional<MailOutcome> outcome;
        const std::thread::id main = std::this_thread::get_id();
        sender.SendEmail(from, message, [&](const MailOutcome& o) {
            EXPECT_EQ(std::this_thread::get_id(), main);
            outcome = o;
        });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // The callback is due on this thread from inside Update(), so the loop has to keep calling
        // it; merely sleeping would leave the outcome empty until the deadline.
        while (!outcome && std::chrono::steady_clock::now() < deadline) {
            sender.Update();
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(outcome.has_value()) << "the send did not end in time";
        // After a timeout the caller still gets an ordinary failed outcome, so its own checks can
        // go on.
        return outcome.value_or(MailOutcome{.sent = false, .error = "timed out"});
    }
    // Numbers start at 1 in each relay's folder and go up with each mail delivered there.
    std::filesystem::path Mail(int n) const { return out_ / ("mail-" + std::to_string(n) + ".txt"); }

    // Declared first and so destroyed last: the relay processes in relays_ go before the folder
    // that holds their certificates and output.
    BrasskeepTest::TempDir scratch_;
    std::optional<std::string> python_;
    std::vector<std::unique_ptr<ChildProcess>> relays_;
    std::filesystem::path out_;
};

TEST_F(SmtpMailSenderTest, AFeedbackMailArrivesWithItsHeadersAndTheIdLineLast) {
    SmtpMailSender sender(Settings(StartRelay()));
    const MailOutcome outcome = Send(sender, "player@example.org", "The mine on the bridge\nnever fires.");
    ASSERT_TRUE(outcome.sent) << outcome.error;

    const std::string mail = Read(Mail(1));
    // The relay's file opens with the envelope, whose lines end in a bare "\n"; the first
    // "\r\n\r\n" is therefore the end of the message's own headers.
    const std::size_t blank = mail.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos) << mail;
    // The 2 keeps the CRLF that ends the last header, so every pattern below can ask for a line
    // break on both sides and match a whole header line, even the last.
    const std::string headers = mail.substr(0, blank + 2);
    EXPECT_EQ(mail.substr(0, mail.find("\n\n")), "from feedback@brasskeep.test\nto makers@brasskeep.test");
    for (const char* header :
         {"\r\nFrom: <feedback@brasskeep.test>\r\n", "\r\nTo: <makers@brasskeep.test>\r\n",
          "\r\nReply-To: <player@example.org>\r\n", "\r\nSubject: Sendgrid Email Awesomeness\r\n",
          "\r\nX-SMTPAPI: {\"category\":\"quorix_feedback\"}\r\n"}) {
        EXPECT_NE(headers.find(header), std::string::npos) << header << " missing from\n" << headers;
    }
    // The 4 skips the blank line's "\r\n\r\n". The "\n" inside the message is expected to arrive
    // as CRLF.
    EXPECT_EQ(mail.substr(blank + 4), "The mine on the bridge\r\nnever fires.\r\nid=402771930516\r\n");
    // Comparing the whole file admits one login and no more, made with TLS already on.
    EXPECT_EQ(Read(out_ / "auth.log"), "PLAIN ok tls=True\n");

    // An empty message still sends the id line after the new line.
    ASSERT_TRUE(Send(sender, "player@example.org", "").sent);
    const std::string empty = Read(Mail(2));
    EXPECT_EQ(empty.substr(empty.find("\r\n\r\n") + 4), "\r\nid=402771930516\r\n");
}

TEST_F(SmtpMailSenderTest, ATransferThatFailsIsLoggedAndSendsNoMail) {
    MakeCertificate(scratch_.Path(), "stranger");
    // "stranger" names the right address but is not what the relay presents, while "elsewhere" is
    // both presented and trusted, so that case can fail on the host name alone.
    MakeCertificate(scratch_.Path(), "elsewhere", "DNS:mail.elsewhere.test");
    struct Case {
        const char* name;
        bool plainRelay;
        const char* password;
        const char* relayCertificate;
        const char* trusted;  // the certificate the sender trusts
        // Only the wrong password gets as far as a login; in the other cases the transfer must end
        // before the credentials leave the sender.
        bool credentialsSent;
    };
    for (const Case& c :
         {Case{"a relay without STARTTLS", true, kPassword, "relay", "relay", false},
          Case{"a wrong password", false, "wrong-password-c81d", "relay", "relay", true},
          Case{"an untrusted certificate", false, kPassword, "relay", "stranger", false},
          Case{"a certificate of another host", false, kPassword, "elsewhere", "elsewhere", false}}) {
        SCOPED_TRACE(c.name);
        MailSettings settings = Settings(StartRelay(c.plainRelay, c.relayCertificate));
        settings.password = c.password;
        settings.caFile = (scratch_.Path() / (std::string(c.trusted) + ".pem")).string();
        SmtpMailSender sender(settings);
        BrasskeepTest::CaptureLog log;
        const MailOutcome outcome = Send(sender, "player@example.org", "Hello");
        EXPECT_FALSE(outcome.sent);
        // Fatal, because the lines below index the first error.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("SmtpMailSender: the feedback mail was not sent: "), std::string::npos)
            << log.Errors()[0];
        // Searches for the password this case used, which in the second case is the wrong one.
        EXPECT_EQ(log.Errors()[0].find(c.password), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(Mail(1)));
        // The existence of auth.log is the sign that the relay was offered a login, whether or not
        // it accepted it.
        EXPECT_EQ(std::filesystem::exists(out_ / "auth.log"), c.credentialsSent);
    }
}

// No relay answers on port 9: each of these is refused before a connection would be tried.
TEST(SmtpMailSenderRefusalTest, AMalformedAddressOrAMissingCredentialIsRefusedBeforeAnyConnection) {
    // With both variables cleared, whatever the shell running the tests has set takes no part in
    // the cases with an empty user or password.
    const BrasskeepTest::ScopedEnv noUser("BRASSKEEP_SMTP_USER", nullptr);
    const BrasskeepTest::ScopedEnv noPassword("BRASSKEEP_SMTP_PASSWORD", nullptr);
    MailSettings settings;
    settings.relayHost = "127.0.0.1";
    settings.port = 9;
    settings.user = kUser;
    settings.password = kPassword;
    settings.fromEmail = "feedback@brasskeep.test";
    settings.toEmail = "makers@brasskeep.test";
    settings.feedbackId = "402771930516";
    struct Case {
        const char* from;
        const char* user;
        const char* password;
        const char* error;
    };
    // The malformed addresses are, in order: no at sign, two at signs, a line break that would add
    // a header, a domain without a dot, and angle brackets around the address. The last two cases
    // have a good address, so the missing credential is what gets reported.
    for (const Case& c : {
             Case{"player.example.org", kUser, kPassword, "the sender's address is malformed"},
             Case{"a@b@example.org", kUser, kPassword, "the sender's address is malformed"},
             Case{"player@example.org\r\nBcc: all@example.org", kUser, kPassword,
                  "the sender's address is malformed"},
             Case{"player@localhost", kUser, kPassword, "the sender's address is malformed"},
             Case{"<player@example.org>", kUser, kPassword, "the sender's address is malformed"},
             Case{"player@example.org", "", kPassword, "no relay user name"},
             Case{"player@example.org", kUser, "", "no relay password"},
         }) {
        SCOPED_TRACE(c.from);
        settings.user = c.user;
        settings.password = c.password;
        SmtpMailSender sender(settings);
        std::optional<MailOutcome> outcome;
        sender.SendEmail(c.from, "Hello", [&](const MailOutcome& o) { outcome = o; });
        // A refusal is held back until Update() just like the result of a transfer, so the
        // callback does not run inside SendEmail.
        EXPECT_FALSE(outcome.has_value()) << "reported before the main thread's update";
        sender.Update();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_FALSE(outcome->sent);
        // Searching backwards from position 0 can match only at the start: the error must begin
        // with the expected text but may go on after it.
        EXPECT_EQ(outcome->error.rfind(c.error, 0), 0u) << outcome->error;
    }
}

TEST(SmtpMailSenderRefusalTest, TheCredentialsComeFromTheSettingsFileOrTheEnvironment) {
    const BrasskeepTest::TempDir folder;
    folder.Put("mail.json",
               R"({"relay_host": "relay.example.org", "user": "from-file", "password": "file-pass",
                                 "to_email": "makers@brasskeep.test", "feedback_id": "402771930516"})");
    {
        const BrasskeepTest::ScopedEnv noUser("BRASSKEEP_SMTP_USER", nullptr);
        const BrasskeepTest::ScopedEnv password("BRASSKEEP_SMTP_PASSWORD", "env-pass");
        // The user stands only in the file and the password in both places, so the checks show the
        // file's value used when the variable is cleared and the variable winning when it is set.
        // The file names no port or subject, so those two are defaults.
        const MailSettings settings = MailSettings::Load(folder.Path() / "mail.json");
        EXPECT_EQ(settings.user, "from-file");
        EXPECT_EQ(settings.password, "env-pass");
        EXPECT_EQ(settings.port, 587);
        EXPECT_EQ(settings.subject, "Sendgrid Email Awesomeness");
    }
    // The port is a JSON string here. A value of the wrong type throws, as a missing file does,
    // and does not fall back to the default.
    folder.Put("broken.json", "{\"port\": \"587\"}");
    EXPECT_THROW(MailSettings::Load(folder.Path() / "broken.json"), std::runtime_error);
    EXPECT_THROW(MailSettings::Load(folder.Path() / "missing.json"), std::runtime_error);
}

}  // namespace
}  // namespace BrasskeepApp
