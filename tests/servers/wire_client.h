#pragma once
// A client of the game server that speaks the wire directly through the platform's peer, so that
// a test can play several at once, or one that sends what the real client never would. It has no
// network thread: the test's own steps service it beside the servers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/peer.h"
#include "protocol/core/abstract_operation.h"
#include "servers/servers.h"

namespace BrasskeepTest {

class WireClient final : public Platform::Net::IPeerListener {
  public:
    // To servers in this process, which each step services.
    WireClient(BrasskeepServer::Servers::Servers& servers, Platform::Net::Transport transport);
    // To a server elsewhere: `address` is the game server's over TCP, the login server's over UDP.
    WireClient(std::string address, const Platform::Net::PublicKey& key, Platform::Net::Transport transport,
               std::function<void()> beside = {});

    // Connects and finishes the key exchange.
    bool Connect();
    // Sends the request as the real client would: its fields under their keys.
    void Send(const BrasskeepServer::AbstractOperation& request);
    void SendRaw(const Platform::Net::OperationRequest& request);
    // An authorization of `login`; true once its answer came and was no refusal.
    bool Authorize(const std::string& login, bool reconnecting = false);

    // Services both sides until `done`, for at most `limit`.
    bool StepUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5));
    void Step();

    // The answers, in arrival order.
    const std::vector<Platform::Net::OperationResponse>& Responses() const { return responses_; }
    const std::vector<Platform::Net::EventData>& Events() const { return events_; }
    const std::vector<Platform::Net::StatusCode>& Statuses() const { return statuses_; }
    bool Closed() const;
    // The last answer of that code, or null.
    const Platform::Net::OperationResponse* Last(std::uint8_t code) const;

    void DebugReturn(Platform::Net::DebugLevel, const std::string&) override {}
    void OnOperationResponse(const Platform::Net::OperationResponse& response) override {
        responses_.push_back(response);
    }
    void OnStatusChanged(Platform::Net::StatusCode status) override { statuses_.push_back(status); }
    void OnEvent(const Platform::Net::EventData& event) override { events_.push_back(event); }

  private:
    std::string address_;
    std::function<void()> beside_;
    Platform::Net::Transport transport_;
    Platform::Net::Peer peer_;
    std::vector<Platform::Net::OperationResponse> responses_;
    std::vector<Platform::Net::EventData> events_;
    std::vector<Platform::Net::StatusCode> statuses_;
};

}  // namespace BrasskeepTest
