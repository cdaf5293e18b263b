#pragma once
// The game server: over TCP on the peer's server end, it authorizes a client by its login, keeps
// that login's account on the server side (account_store.h), executes the client's account
// requests through the same local executions as the offline server, and hosts its battles with
// the authoritative driver and the real quest script. Design note.
//
// - Players. A login's player holds its account, the connection it is bound to (a newer
//   authorization of the same login takes it over) and its battle. Accounts are written
//   atomically after every request that changed one, by the account writer's thread
//   (account_writer.h); a request that fails leaves its account as it was before the request.
// - Battles. A campaign start makes a battle for the one player (its team 0; team 1 is played by
//   the client's own computer player, as offline). A rated start waits for a second rated start
//   and pairs them in arrival order, teams 0 and 1. The sender's team of every in-battle request
//   of a rated match is the team of the connection's player, never anything the request says; the
//   driver refuses a request naming another team's unit. When a rated match ends (or a side
//   aborts it, which gives the match to the other side) the rating calculator's deltas move both
//   ratings and each side is told with its mission-completed event.
// - A login's state lives while a connection speaks for it or a battle holds it, and a while after
//   a broken connection (for a reconnect); a connection that authorizes under another login gives
//   up the first at once, out of the match queue too.
// - A battle outlives its players' connections: a player that authorizes again is offered it (the
//   game-ready event in the authorization answer, the saved game on a reconnect request). Battles
//   live in memory only: after a restart the accounts' saved missions are forgotten.
// - A request runs once: its answer is kept under its id (the player's last few), and the same id
//   sent again (the request a client held while its link was down, which may have run before the
//   link broke) gets that answer again without running.
// - Rules state is process-wide and meant for one thread: every request runs inside a scope that
//   installs the server's own account, local execution, quest script, PvP flag and clock for its
//   length and puts the previous ones back. So a host running a client in the same process calls
//   Service from the client's own thread (Servers in pumped mode).

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/serializer/ordered_map.h"
#include "platform/net/peer_server.h"
#include "protocol/core/abstract_operation.h"
#include "protocol/core/abstract_response.h"
#include "servers/account_store.h"
#include "servers/account_writer.h"
#include "servers/server_faults.h"

namespace BrasskeepServer {
class AbstractEvent;
class ServerGameLogic;
namespace GameData {
class MissionData;
}
}  // namespace BrasskeepServer

namespace BrasskeepServer::Servers {

struct GameServerSettings {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: the system chooses
    Platform::Net::ServerIdentity identity;
    std::filesystem::path dataFolder{};
    std::function<ServerFaults()> faults{};
    // Newer game data to hand out with every authorization (table file name to zipped data).
    std::optional<OrderedMap<std::string, std::vector<std::uint8_t>>> authorizationData{};
    // How long a failed account write waits before it is tried again.
    std::chrono::milliseconds accountRetry{1000};
    // How long a login whose connection broke is held without a battle: a reconnect within it finds
    // the answers it may ask for again.
    std::chrono::milliseconds releaseAfter{30000};
};

class GameServer final : public Platform::Net::IPeerServerListener {
  public:
    // The return code of a refused request.
    static constexpr std::int16_t REFUSED = 1;
    // A refusal's text at most: an error may quote what the client sent.
    static constexpr std::size_t MAX_REFUSAL_TEXT = 200;
    static constexpr std::size_t MAX_LOGIN_BYTES = 256;

    explicit GameServer(GameServerSettings settings);
    ~GameServer() override;
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    std::uint16_t Port() const;
    std::size_t ClientCount() const;
    void Service();
    // As LoginServer's: for a thread waiting for this server's work.
    bool PrepareWait(std::vector<Platform::Net::WaitHandle>& handles) { return peer_->PrepareWait(handles); }
    void FinishWait() { peer_->FinishWait(); }
    void Wake() { peer_->Wake(); }
    std::chrono::steady_clock::time_point NextDue() const;

    // What tests look at: a copy of the login's account as the server holds it (none for a login
    // never authorized since the start), its battle's driver, and the store.
    std::optional<AccountData> AccountOf(const std::string& login) const;
    ServerGameLogic* BattleOf(const std::string& login) const;
    std::optional<std::int32_t> TeamOf(const std::string& login) const;
    // Once the account writes handed over so far are done.
    const AccountStore& Store() const {
        writer_->Flush();
        return store_;
    }
    std::int32_t RequestsReceived() const { return requestsReceived_; }
    bool InMatchQueue(const std::string& login) const;
    // Logins whose state the server holds.
    std::size_t PlayersHeld() const { return players_.size(); }

    void OnClientConnected(Platform::Net::ClientId client) override;
    void OnOperationRequest(Platform::Net::ClientId client,
                            const Platform::Net::OperationRequest& request) override;
    void OnClientDisconnected(Platform::Net::ClientId client, Platform::Net::StatusCode reason) override;

  private:
    struct Player;
    struct Battle;
    struct Connection;
    class RemoteUser;
    class Scope;
    struct DelayedAuthorization {
        std::chrono::steady_clock::time_point due;
        Platform::Net::ClientId client = 0;
        Platform::Net::OperationRequest request;
    };

    void Handle(Platform::Net::ClientId client, const Platform::Net::OperationRequest& request,
                const ServerFaults& faults);
    void Authorize(Platform::Net::ClientId client, const DataDictionary& parameters,
                   const ServerFaults& faults);
    void Execute(Player& player, std::unique_ptr<AbstractOperation> request);
    // The rows the game server keeps for itself; false for a request the local executions run.
    bool ExecuteOwn(Player& player, AbstractOperation& request);
    void StartGame(Player& player, const AbstractOperation& request);
    void StartBattle(const std::shared_ptr<const GameData::MissionData>& mission, bool pvp,
                     const std::vector<Player*>& players);
    void ClientReady(Player& player);
    void AbortBattle(Player& player, bool restart);
    // After a request that ran against the battle.
    void CheckBattleEnd(Battle& battle);
    void EndRatedMatch(Battle& battle, std::int32_t winnerTeam);
    void RetireBattle(Battle& battle);
    void SendEvent(const std::string& login, const std::shared_ptr<AbstractEvent>& e);
    void SendResponse(Platform::Net::ClientId client, const AbstractResponse& response);
    static Platform::Net::OperationResponse WireResponse(const AbstractResponse& response);
    // Sends the refusal and answers it.
    Platform::Net::OperationResponse Refuse(Platform::Net::ClientId client, std::uint8_t code,
                                            std::int64_t requestUID, const std::string& why);
    void SaveAccount(Player& player);
    Player* PlayerOf(Platform::Net::ClientId client);
    // The connection no longer speaks for its login: out of the match queue, and released unless
    // a battle holds it (`now`) or once `releaseAfter` has passed.
    void Unbind(Player& player, bool now);
    void ReleaseDue();

    GameServerSettings settings_;
    AccountStore store_;
    // After the store it writes to; a pointer, so that the const accessors may flush it.
    std::unique_ptr<AccountWriter> writer_;
    std::unique_ptr<Platform::Net::PeerServer> peer_;
    std::map<Platform::Net::ClientId, Connection> connections_;
    std::map<std::string, std::unique_ptr<Player>> players_;
    std::vector<std::unique_ptr<Battle>> battles_;
    // A battle dropped while one of its own requests runs lives until that request is done.
    std::vector<std::unique_ptr<Battle>> retired_;
    // Rated starts waiting for an opponent, in arrival order.
    std::vector<std::string> matchQueue_;
    std::vector<DelayedAuthorization> delayedAuthorizations_;
    // Logins that lost their connection, by when, for ReleaseDue.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> releases_;
    std::int32_t requestsReceived_ = 0;
};

}  // namespace BrasskeepServer::Servers
