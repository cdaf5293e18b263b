// The connectivity check against a small HTTP server of the test's own on 127.0.0.1: the success
// document, a captive portal's page, an empty body, a refused connection and a server that never
// answers, on Wi-Fi and on the carrier's network; no request at all when the network is down.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/application_wrapper.h"
#include "platform/core/engine.h"
#include "platform/net/http_get.h"
#include "tests/support/capture_log.h"

namespace {

using namespace BrasskeepApp;
using Status = DeviceInfo::InternetStatus;
using Reach = Platform::NetworkReachability;

// Answers every request on an ephemeral loopback port with `body` (nothing at all when silent),
// until it is dropped.
class LoopbackHttpServer {
  public:
    // The address is zero-initialised, so the bind asks for port 0 and the system picks a free
    // one; getsockname then reads the chosen number back for Url. The socket is already listening
    // when the thread starts, so a client may connect before Serve reaches its first accept.
    explicit LoopbackHttpServer(std::optional<std::string> body) : body_(std::move(body)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("loopback server could not listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: the flag ends both loops of Serve, the join waits until the thread has
    // left them, and only then is the listener closed, so the thread cannot poll a descriptor that
    // is gone.
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/check.html"; }
    int Requests() const { return requests_; }

  private:
    void Serve() {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            // The wait is cut into 20 ms pieces so that the loop comes back to stop_ soon after
            // the destructor sets it; a plain blocking accept would hang the join.
            if (poll(&wait, 1, 20) <= 0) {
                continue;
            }
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            // Counted on accept, before anything is read, so even a client that sends no request
            // shows up in Requests.
            ++requests_;
            std::string request;
            char buffer[1024];
            // The blank line that ends the headers may arrive split over several reads, so the
            // search runs over all the text gathered so far. A client silent for 1 s, or one that
            // hangs up, ends the reading, and the reply is attempted anyway.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable{client, POLLIN, 0};
                if (poll(&readable, 1, 1000) <= 0) {
                    break;
                }
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // An empty string is still a body: it gets a full 200 reply with Content-Length 0.
            // Only nullopt means silence.
            if (body_) {
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                          std::to_string(body_->size()) + "\r\nConnection: close\r\n\r\n" +
                                          *body_;
                // MSG_NOSIGNAL turns a write to a client that has already hung up into an error
                // return; without it SIGPIPE could end the whole test process.
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            } else {
                // The connection stays open without a byte sent, so the client sees neither a
                // reply nor a close. Clients are served one at a time, so no other one is accepted
                // until the server is dropped.
                while (!stop_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            close(client);
        }
    }

    std::optional<std::string> body_;
    int listener_ = -1;
    int port_ = 0;
    // The flag and the counter are shared by the test's thread and the server's thread, hence
    // atomic. The body and the listener are set before the thread starts and are not changed while
    // it runs.
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// A port nothing listens on: bound, then let go.
std::string RefusingUrl() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    // The port number was copied into the address before the close, so the URL can still be built
    // from it. The socket was never put into listening state.
    close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/check.html";
}

// An empty component, needed because a routine has to be started on a component of some object.
class Host final : public Platform::Component {};

struct Outcome {
    Status status;
    std::string error;
    // The number of frames finished before the callback ran. It is 0 both for an answer given
    // while the routine is being started and for one given during the first step.
    int frames;
};

class Connectivity : public ::testing::Test {
  protected:
    // DeviceInfo keeps its address, timeout and last status in static members, so it is reset on
    // both sides of each test; otherwise the shortened timeout of one test could reach the next.
    Connectivity() { DeviceInfo::ResetForTests(); }
    ~Connectivity() override { DeviceInfo::ResetForTests(); }

    // Runs the check with frames of 0.02 s, each after a short real wait; bounded in frames.
    std::optional<Outcome> Check(const std::string& url, Reach reach = Reach::ReachableViaLocalAreaNetwork) {
        DeviceInfo::checkPageUrl = url;
        engine_.device().internetReachability = reach;
        std::optional<Outcome> outcome;
        int frames = 0;
        Host& host = engine_.CreateObject("Checker").AddComponent<Host>();
        host.StartRoutine(DeviceInfo::CheckInternetConnection([&](Status status, const std::string& error) {
            outcome = Outcome{status, error, frames};
        }));
        // The engine's clock moves 0.02 s a frame whatever the real time, so 400 frames are 8 s
        // for the routine but at least 2 s of real time. The 5 ms sleep gives the server's thread
        // and the socket time to work between frames. If the limit is reached, the result is
        // nullopt and the caller's ASSERT_TRUE fails.
        for (; frames < 400 && !outcome; ++frames) {
            engine_.Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return outcome;
    }

    BrasskeepTest::CaptureLog log_;
    Platform::Engine engine_;
};

TEST_F(Connectivity, TheSuccessDocumentMeansInternetOverTheNetworkInUse) {
    LoopbackHttpServer server{std::string(DeviceInfo::SUCCESS_DOCUMENT)};
    // The same server and document are used twice, so the only thing that can change the expected
    // status is the reported kind of network.
    for (const auto& [reach, expected] :
         {std::pair{Reach::ReachableViaLocalAreaNetwork, Status::InternetByWiFi},
          std::pair{Reach::ReachableViaCarrierDataNetwork, Status::InternetByCellular}}) {
        const auto outcome = Check(server.Url(), reach);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, expected);
        EXPECT_EQ(outcome->error, "");
        EXPECT_EQ(DeviceInfo::GetCurrentInternetStatus(), expected);
        EXPECT_TRUE(DeviceInfo::IsConnectedToInternet());
    }
    EXPECT_TRUE(log_.Contains("InternetStatus: InternetByCellular"));
}

TEST_F(Connectivity, APortalPageOrAnEmptyBodyMeansTheServerIsUnavailable) {
    // Both replies are valid 200 responses, so the status alone proves nothing; the body has to be
    // the success document. The error stays empty because the transfer itself worked, unlike the
    // refused connection below.
    for (const std::string body : {"<html><body>Please log in to the hotel network</body></html>", ""}) {
        LoopbackHttpServer server(body);
        auto outcome = Check(server.Url());
        ASSERT_TRUE(outcome) << body;
        EXPECT_EQ(outcome->status, Status::HasWiFiButServerUnavailable) << body;
        EXPECT_EQ(outcome->error, "") << body;
        outcome = Check(server.Url(), Reach::ReachableViaCarrierDataNetwork);
        ASSERT_TRUE(outcome) << body;
        EXPECT_EQ(outcome->status, Status::HasCellularButServerUnavailable) << body;
        EXPECT_FALSE(DeviceInfo::IsConnectedToInternet());
    }
}

TEST_F(Connectivity, ARefusedConnectionIsUnavailableWithTheTransportError) {
    const auto outcome = Check(RefusingUrl());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::HasWiFiButServerUnavailable);
    EXPECT_FALSE(outcome->error.empty());
    EXPECT_EQ(DeviceInfo::connectionError, outcome->error);
    // The same text is handed to the callback, kept in connectionError and logged once with its
    // prefix.
    EXPECT_EQ(log_.Errors(), std::vector<std::string>{"ConnectionError: " + outcome->error});
}

TEST_F(Connectivity, AServerThatNeverAnswersEndsUnavailableAfterTheTimeout) {
    LoopbackHttpServer server(std::nullopt);
    // Set after the fixture's constructor has reset DeviceInfo, and undone by its destructor. 0.5
    // s at 0.02 s a frame is 25 frames, which is the middle of the range checked below.
    DeviceInfo::checkTimeout = 0.5f;
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = Check(server.Url(), Reach::ReachableViaCarrierDataNetwork);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::HasCellularButServerUnavailable);
    // 0.5 s of frames of 0.02 s, give or take a frame.
    EXPECT_GE(outcome->frames, 24);
    EXPECT_LE(outcome->frames, 26);
    // The 25 frames sleep for only about 0.125 s of real time, so the timeout follows the engine's
    // clock. This bound would catch a check that blocks a frame waiting for the silent server. The
    // single request below shows that nothing is retried.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(Connectivity, AnUnreachableNetworkIsNotConnectedWithoutAnyRequest) {
    LoopbackHttpServer server{std::string(DeviceInfo::SUCCESS_DOCUMENT)};
    const auto outcome = Check(server.Url(), Reach::NotReachable);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::NotConnected);
    EXPECT_EQ(outcome->error, "");
    // No frame had finished when the answer came, so the check does not wait for a timeout, and
    // the server, though ready to send the success document, sees no request.
    EXPECT_EQ(outcome->frames, 0);
    EXPECT_EQ(server.Requests(), 0);
}

TEST(HttpGet, OnlyHttpAddressesAreFetched) {
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        Platform::Net::HttpGet get(url, std::chrono::milliseconds(500));
        // Up to 200 waits of 5 ms give about 1 s, twice the request's own limit of 500 ms, so a
        // request that never finishes fails the assertion instead of hanging the test.
        for (int i = 0; i < 200 && !get.isDone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(get.isDone()) << url;
        EXPECT_FALSE(get.error().empty()) << url;
        // A file address that was followed could return the file's text here, so the body has to
        // stay empty as well as the error being set.
        EXPECT_EQ(get.body(), "") << url;
    }
}

}  // namespace
