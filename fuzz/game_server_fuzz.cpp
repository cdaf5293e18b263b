// A hostile client of the game server, through a real connection on loopback: any sequence of
// requests with any codes and field values, after which the server must still serve another
// client (its authorization answered) and every account file it wrote must still read.
//
// Input: records of a code byte, a form byte and a length byte with that many bytes. Form bit 0:
// the bytes are decoded into a dictionary (wire_decoder.h) and sent as its wire bytes; else they
// are the wire bytes themselves. Form bit 1 with the authorization's code sends a sound
// authorization of one of two logins instead (the byte after the form picks it), so that what
// follows reaches the requests of an authorized player.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/serializer/wire_bytes.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/wire_decoder.h"
#include "platform/net/peer.h"
#include "protocol/requests/account_requests.h"
#include "servers/account_store.h"
#include "servers/game_server.h"
#include "services/link/photon_client.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;
namespace Net = Platform::Net;

namespace {

const std::string kLogins[] = {"hostile-a", "hostile-b"};
const std::string kWitness = "witness";
// Services of server and client after each request: enough for an answer, bounded for one that
// never comes.
constexpr int kRounds = 400;

class Counter final : public Net::IPeerListener {
  public:
    void DebugReturn(Net::DebugLevel, const std::string&) override {}
    void OnOperationResponse(const Net::OperationResponse& response) override {
        responses.push_back(response);
    }
    void OnStatusChanged(Net::StatusCode status) override { statuses.push_back(status); }
    void OnEvent(const Net::EventData&) override {}

    bool Has(Net::StatusCode status) const {
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    std::vector<Net::OperationResponse> responses;
    std::vector<Net::StatusCode> statuses;
};

// A client peer on the server, serviced with it on this thread.
class Client {
  public:
    Client(Servers::GameServer& server, const Net::PublicKey& key)
        : server_(server), peer_(counter_, {.transport = Net::Transport::Tcp, .serverKey = key}) {
        peer_.Connect("127.0.0.1:" + std::to_string(server.Port()),
                      std::string(PhotonClient::TCP_APPLICATION));
        if (!Pump([&] { return counter_.Has(Net::StatusCode::Connected); }, 20 * kRounds)) {
            throw std::runtime_error("game_server: no connection");
        }
        peer_.EstablishEncryption();
        if (!Pump([&] { return counter_.Has(Net::StatusCode::EncryptionEstablished); }, 20 * kRounds)) {
            throw FuzzFinding("The game server answered no key exchange");
        }
    }

    // False when the request went unanswered within `rounds`.
    bool Send(std::uint8_t code, Net::Bytes parameters, int rounds = kRounds) {
        const std::size_t before = counter_.responses.size();
        peer_.SendOperation({.code = code, .parameters = std::move(parameters)});
        return Pump([&] { return counter_.responses.size() > before; }, rounds);
    }

    bool Open() const { return peer_.GetState() == Net::Peer::State::Established; }
    const Counter& Heard() const { return counter_; }

    void Close() {
        peer_.Disconnect();
        Pump([] { return false; }, 4);
    }

  private:
    template <class Done>
    bool Pump(Done done, int rounds) {
        for (int i = 0; i < rounds && !done(); ++i) {
            server_.Service();
            peer_.Service();
        }
        return done();
    }

    Servers::GameServer& server_;
    Counter counter_;
    Net::Peer peer_;
};

Net::Bytes Authorization(const std::string& login) {
    AuthorizationRequest request;
    request.login = login;
    return WireBytes::Write(*request.ToClientRequest().parameters);
}

const Net::ServerIdentity& Identity() {
    static const Net::ServerIdentity identity = Net::ServerIdentity::Generate();
    return identity;
}

}  // namespace

namespace {

void Play(Input input, const std::filesystem::path& folder) {
    Servers::GameServer server({.identity = Identity(), .dataFolder = folder});
    {
        Client hostile(server, Identity().publicKey);
        constexpr auto kAuthorize = static_cast<std::uint8_t>(OperationCodes::Authorize);
        for (std::size_t at = 0; at + 3 <= input.size() && hostile.Open();) {
            const std::uint8_t code = input[at];
            const std::uint8_t form = input[at + 1];
            const std::size_t length = std::min<std::size_t>(input[at + 2], input.size() - at - 3);
            const Input bytes = input.subspan(at + 3, length);
            at += 3 + length;
            if (code == kAuthorize && (form & 2) != 0) {
                hostile.Send(code, Authorization(kLogins[!bytes.empty() && (bytes[0] & 1) != 0]));
            } else if ((form & 1) != 0) {
                hostile.Send(code, WireBytes::Write(WireDecoder(bytes).Dictionary()));
            } else {
                hostile.Send(code, Net::Bytes(bytes.begin(), bytes.end()));
            }
        }
        hostile.Close();
    }
    Client witness(server, Identity().publicKey);
    if (!witness.Send(static_cast<std::uint8_t>(OperationCodes::Authorize), Authorization(kWitness),
                      20 * kRounds) ||
        witness.Heard().responses.back().returnCode != 0) {
        throw FuzzFinding("After a hostile client the game server no longer authorizes another");
    }
    witness.Close();
    const Servers::AccountStore store(folder);
    for (const std::string& login : {kLogins[0], kLogins[1], kWitness}) {
        try {
            if (store.Exists(login)) {
                store.Load(login);
            }
        } catch (const std::exception& e) {
            throw FuzzFinding("The account file of " + login + " no longer reads: " + e.what());
        }
    }
}

}  // namespace

void FuzzGameServer(Input input) {
    UsePackagedTables();
    const ScopedFixedRandom random;
    // Beside the persistent directory, which the other targets keep to what the client stores.
    const std::filesystem::path folder = ScratchDirectory() / "game_server";
    std::filesystem::remove_all(folder);
    try {
        Play(input, folder);
    } catch (...) {
        std::filesystem::remove_all(folder);
        throw;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace BrasskeepFuzz
