#pragma once
// Headless battles played online: both servers on 127.0.0.1 in this process, or servers that run
// apart (brasskeep_serve), and the phone's own client between the computer player and the game
// server. Design note.
//
// - One link per run: it starts the servers in a scratch folder of its own (or is given the login
//   server's address and the servers' key, which it pins), owns the engine
//   stand-in the client runs on and logs in once, at construction, through the connection flow
//   (login server over UDP, game server over TCP) up to the lobby; the flow stays on its own root
//   object across the level scenes. The link installs the facade's clock for its length: real
//   time while it waits outside a battle, FRAME_SECONDS a frame during one.
// - Each battle is the phone's path online: the campaign start request through its builder, the
//   mission's level scene loaded on the link's engine once the game-ready event asks for it, and
//   its battle driver, which takes the server's events from the connection flow's hand-over; the
//   player's units are played by the computer player through the request builders, the
//   computer's by the driver; then an abort that ends the battle on the server, and an empty
//   scene that takes the driver away.
// - The servers run pumped, on this thread, between the client's frames. A frame is not stepped
//   while the server owes the client an answer and nothing of it has arrived: every frame hands
//   the networking client's one queued message on, as a phone's would, and the battle's frames do
//   not depend on the network's timing. The seeded generator is drawn in the offline order (each
//   request is answered before anyone thinks again), so a seed tells the battle as offline.
// - A rated match brings a second client for its length: a bare networking client of its own,
//   straight to the game server, paired with the first (which plays team 0). It keeps no copy: its
//   team's requests are decided by the computer player on the first client's copy, each once the
//   first client has heard every event the second has.
// - Servers that run apart are not pumped: a frame waits for what the server owes, on the network.
//   The link cannot see their battle, so a check asks the game server for its saved game of the
//   battle (the reconnect request, answered to the link alone) and compares its level with the
//   copy; a moment at which another event came first is not compared. A rated match is one client
//   per link: another link (another process) is its rival, and while the rival's team plays, a
//   frame waits for the next message. Each way in fails with its own error within
//   LOGIN_LIMIT_SECONDS: a key that does not match, a server that does not answer, a refused log-in.

#include <memory>
#include <optional>
#include <string>

#include "app/headless/headless_battle.h"
#include "platform/net/secure_channel.h"

namespace BrasskeepServer::Servers {
class Servers;
}  // namespace BrasskeepServer::Servers

namespace BrasskeepApp {

// Servers started apart: the login server's "host:port" and the servers' public key.
struct ServedServers {
    std::string loginAddress;
    Platform::Net::PublicKey key{};
};

class OnlineLink {
  public:
    static constexpr int LOGIN_LIMIT_SECONDS = 20;

    // Throws when the lobby is not reached within LOGIN_LIMIT_SECONDS. The packaged folder is the
    // one the set-up pinned.
    OnlineLink();
    // Against servers that run apart; throws, within LOGIN_LIMIT_SECONDS, for a key that does not
    // match, a login server that does not answer and a refused log-in, each with its own text.
    explicit OnlineLink(const ServedServers& served);
    ~OnlineLink();
    OnlineLink(const OnlineLink&) = delete;
    OnlineLink& operator=(const OnlineLink&) = delete;

    // One battle against the game server: the options' mission, seed and checks, its own level
    // scene (a test's level or quest file is refused with std::invalid_argument). Throws when the
    // link breaks or the server stops answering.
    BattleOutcome Play(const BattleOptions& options);

    // The login the servers know the client by, and the rated match's second client's.
    const std::string& Login() const;
    static constexpr const char* RIVAL_LOGIN = "rival";
    // The servers the link started and plays against; a link to servers apart has none (throws).
    BrasskeepServer::Servers::Servers& Servers();

  private:
    explicit OnlineLink(const std::optional<ServedServers>& served);
    // The facade's hooks put back and the state gone.
    void Release();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace BrasskeepApp
