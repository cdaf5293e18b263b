#pragma once
// What the in-battle requests need of the battle's authoritative driver: the base execution's
// pending events, and the rules of the requests themselves. The driver sits above the protocol
// model and implements this; the requests never include it.

#include <cstdint>
#include <memory>

#include "protocol/core/abstract_event.h"

namespace BrasskeepServer {

class AbstractResponse;
class ChangeUnitDirectionRequest;
class EndTurnRequest;
class UseCardRequest;

class IGameServerLogic {
  public:
    virtual ~IGameServerLogic() = default;

    // Carries out everything pending and returns the server events collected since the last
    // clearing; absent while such a processing is already under way.
    virtual TriggeredEvents ProcessDelayedEvents() = 0;
    // Forgets the collected state; it may pass the turn, and with canSendGameEnded it sends the
    // end-of-mission level event.
    virtual void ClearDelayedEvents(bool canSendGameEnded) = 0;

    virtual bool IsPvpGame() const = 0;
    // Compared with the index an end-turn request of a player-versus-player battle carries.
    virtual std::int32_t UnitTurnIndex() const = 0;

    // The request checked whole against the battle before anything is paid or changed. A refused
    // request is logged and answered null (the caller keeps its plain response); else the
    // use-card response.
    virtual std::unique_ptr<AbstractResponse> UseCard(const UseCardRequest& request) = 0;
    // Turns the unit when a move has just allowed it; throws "Unit can't turn now!" otherwise.
    virtual void ChangeUnitDirection(const ChangeUnitDirectionRequest& request) = 0;
    // Ends the named unit's turn (0 or less: the current unit's) and gives the turn on, once the
    // request has passed the same checks as a card use; a refused request is logged and changes
    // nothing.
    virtual void EndTurn(const EndTurnRequest& request) = 0;

  protected:
    IGameServerLogic() = default;
    IGameServerLogic(const IGameServerLogic&) = default;
    IGameServerLogic& operator=(const IGameServerLogic&) = default;
};

}  // namespace BrasskeepServer
