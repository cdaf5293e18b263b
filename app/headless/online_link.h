#pragma once
// Headless battles played online: both servers on 127.0.0.1 in this process, and the client's
// real connection flow, request facade and networking client between the computer player and
// the game server. Design note.
//
// - One link per run: it starts the servers in a scratch folder of its own and logs in once, at
//   construction, through the connection flow (login server over UDP, game server over TCP) up
//   to the lobby. Each battle is then a campaign start, the battle played over the network, and
//   an abort that ends it on the server.
// - A rated match brings a second client (a networking client of its own, straight to the game
//   server) for its length: the two are paired, each sends the requests of its own team, each
//   keeps a copy, and both copies hear every event before the computer player thinks again. The
//   computer player thinks on the first client's copy for both teams.
// - The servers run pumped, on this thread, between the client's frames: the rules state is the
//   process's, and the seeded generator of a battle is drawn from in the same order as offline
//   (each request is answered before the computer player thinks again).
// - The copy hears the server events as the battle driver does, through the connection flow's
//   hand-over; a request's events have all arrived when its answer does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "app/headless/headless_battle.h"
#include "foundation/gamedata/campaign/mission_data.h"

namespace BrasskeepServer::Servers {
class Servers;
}  // namespace BrasskeepServer::Servers

namespace BrasskeepApp {

class OnlineLink {
  public:
    // Throws when the lobby is not reached within the connection's own timeout.
    OnlineLink();
    ~OnlineLink();
    OnlineLink(const OnlineLink&) = delete;
    OnlineLink& operator=(const OnlineLink&) = delete;

    // One campaign battle against the game server. Throws when the link breaks.
    BattleOutcome Play(const std::shared_ptr<const BrasskeepServer::GameData::MissionData>& mission,
                       const std::vector<std::uint8_t>& levelBytes,
                       const std::vector<std::uint8_t>& questBytes,
                       const BrasskeepServer::AccountData& clientAccount, const BattleOptions& options);

    // The login the servers know the client by, and the rated match's second client's.
    const std::string& Login() const;
    static constexpr const char* RIVAL_LOGIN = "rival";
    // The servers the link plays against.
    BrasskeepServer::Servers::Servers& Servers();

  private:
    // A rated match: a second client joins for its length and plays team 1.
    BattleOutcome PlayRated(const std::shared_ptr<const BrasskeepServer::GameData::MissionData>& mission,
                            const std::vector<std::uint8_t>& levelBytes,
                            const std::vector<std::uint8_t>& questBytes,
                            const BrasskeepServer::AccountData& clientAccount, const BattleOptions& options);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace BrasskeepApp
