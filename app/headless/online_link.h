#pragma once
// Headless battles played online: both servers on 127.0.0.1 in this process, and the phone's own
// client between the computer player and the game server. Design note.
//
// - One link per run: it starts the servers in a scratch folder of its own, owns the engine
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

#include <memory>
#include <string>

#include "app/headless/headless_battle.h"

namespace BrasskeepServer::Servers {
class Servers;
}  // namespace BrasskeepServer::Servers

namespace BrasskeepApp {

class OnlineLink {
  public:
    // Throws when the lobby is not reached within the connection's own timeout. The packaged
    // folder is the one the set-up pinned.
    OnlineLink();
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
    // The servers the link plays against.
    BrasskeepServer::Servers::Servers& Servers();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace BrasskeepApp
