#pragma once
// AIUser: a computer user of the authoritative battle: a brain on the driver's own level that plays
// its team's units from the turn reports it receives. The offline battle does not register one (its
// computer team is played by the client's brain on the client's copy); it is the user a server
// registers for a computer opponent. It receives events only when registered as a human team.

#include <cstdint>
#include <memory>

#include "protocol/users/abstract_user.h"

namespace BrasskeepServer {
class ServerGameLogic;
class ServerUnit;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class Brain;
struct RangeModels;

class AIUser final : public BrasskeepServer::AbstractUser {
  public:
    // The driver owns the user once it is registered, so it outlives it.
    explicit AIUser(BrasskeepServer::ServerGameLogic& serverLogic);
    ~AIUser() override;

    BrasskeepServer::AccountData* GetAccountData() override { return nullptr; }
    // The ready event names the user's team; a turn report for one of its units arms the brain
    // with it and plays. Other events are ignored.
    void SendServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e) override;
    bool IsAi() const override { return true; }
    // Plays the armed unit's turn against the driver: each request the brain chooses, until it
    // chooses none, a request is refused or the turn has moved on; then ends the turn if it is
    // still the unit's. A turn report that arrives meanwhile (the end of this turn handing the turn
    // to another of the team's units) is played once this call's turn is over, not inside it.
    void MakeMove();

  private:
    void Arm(BrasskeepServer::ServerUnit& unit);
    void PlayTurn(BrasskeepServer::ServerUnit& unit);
    void EndTurn(const BrasskeepServer::ServerUnit& unit);

    BrasskeepServer::ServerGameLogic* _serverLogic;  // looks only
    std::int32_t _team = -1;
    std::unique_ptr<RangeModels> models_;
    std::unique_ptr<Brain> brain;  // made on first use, for the driver's level
    bool playing_ = false;
    std::int32_t nextUnitId_ = 0;  // a turn report that came while playing
};

}  // namespace BrasskeepClient
