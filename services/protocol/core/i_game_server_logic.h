#pragma once
// What the base execution of an in-battle request needs of the battle's authoritative driver.
// The driver sits above the protocol model and implements this; the requests never include it.

#include "services/protocol/core/abstract_event.h"

namespace BrasskeepServer {

class IGameServerLogic {
  public:
    virtual ~IGameServerLogic() = default;

    // Carries out everything pending and returns the server events collected since the last
    // clearing; absent while such a processing is already under way.
    virtual TriggeredEvents ProcessDelayedEvents() = 0;
    // Forgets the collected state; it may pass the turn, and with canSendGameEnded it sends the
    // end-of-mission level event.
    virtual void ClearDelayedEvents(bool canSendGameEnded) = 0;

  protected:
    IGameServerLogic() = default;
    IGameServerLogic(const IGameServerLogic&) = default;
    IGameServerLogic& operator=(const IGameServerLogic&) = default;
};

}  // namespace BrasskeepServer
