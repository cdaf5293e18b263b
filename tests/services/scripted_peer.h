#pragma once
// A peer that stands in for the networking library's: it keeps what it was asked to do, and the
// tests make its callbacks themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/serializer/wire_bytes.h"
#include "platform/net/peer.h"
#include "protocol/login/message_serializer.h"
#include "services/login/protocol_converter.h"

namespace BrasskeepTest {

class ScriptedPeer final : public Platform::Net::IPeer {
  public:
    ScriptedPeer(Platform::Net::IPeerListener& l, Platform::Net::Transport t) : listener(l), transport(t) {}

    bool Connect(const std::string& a, const std::string& application) override {
        address = a;
        applicationName = application;
        return true;
    }
    bool EstablishEncryption() override {
        ++encryptionStarts;
        return true;
    }
    bool SendOperation(const Platform::Net::OperationRequest& request, std::uint8_t) override {
        sent.push_back(request.code);
        sentParameters.push_back(request.parameters);
        return true;
    }
    void Disconnect() override { ++disconnects; }
    int PingInterval() const override { return 250; }
    void Service() override {}

    Platform::Net::IPeerListener& listener;
    Platform::Net::Transport transport;
    std::string address;
    std::string applicationName;
    int encryptionStarts = 0;
    int disconnects = 0;
    std::vector<std::uint8_t> sent;
    std::vector<Platform::Net::Bytes> sentParameters;
};

// A peer factory that makes scripted peers and keeps a look at each, newest last.
inline auto ScriptedPeers(std::vector<ScriptedPeer*>& peers) {
    return [&peers](Platform::Net::IPeerListener& l, Platform::Net::Transport t) {
        auto peer = std::make_unique<ScriptedPeer>(l, t);
        peers.push_back(peer.get());
        return peer;
    };
}

// An event carrying the message on the login channel, as the servers send their answers.
inline Platform::Net::EventData LoginChannelEvent(const BrasskeepCommon::IMessage& message) {
    BrasskeepCommon::MessageSerializer::Init();
    BrasskeepServer::DataDictionary parameters;
    parameters.Set(BrasskeepServer::ProtocolConverter::FAKE_CODE,
                   BrasskeepServer::DataValue(BrasskeepCommon::MessageSerializer().Serialize(message)));
    return {.code = 0, .parameters = BrasskeepServer::WireBytes::Write(parameters)};
}

}  // namespace BrasskeepTest
