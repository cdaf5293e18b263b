#pragma once
// The phone's own battle user: the local server registers it with its battle, and it hands every
// event at once, inside the rules' own call, to the battle driver of the current scene. The
// event is not copied through the wire form, so the client shares the object with the rules.
//
// The driver belongs to the battle client above this library: the client installs a lookup of
// the current scene's driver (SetBattleDriverLookup) and this user asks it at every event, so a
// driver that goes with its scene is never reached afterwards.

#include <functional>
#include <memory>

#include "protocol/users/abstract_user.h"

namespace BrasskeepServer {

// The client's battle driver as the local user reaches it.
class IServerEventReceiver {
  public:
    virtual ~IServerEventReceiver() = default;
    virtual void OnServerEvent(const std::shared_ptr<AbstractEvent>& e) = 0;

  protected:
    IServerEventReceiver() = default;
    IServerEventReceiver(const IServerEventReceiver&) = default;
    IServerEventReceiver& operator=(const IServerEventReceiver&) = default;
};

class LocalUser final : public AbstractUser {
  public:
    // The battle driver of the current scene, or null when the scene has none.
    using DriverLookup = std::function<IServerEventReceiver*()>;

    // Installs the lookup and returns the one it replaces; an empty one uninstalls.
    static DriverLookup SetBattleDriverLookup(DriverLookup lookup);

    LocalUser() = default;

    // The request facade's current account.
    AccountData* GetAccountData() override;
    // Fails with "LocalUser: no battle driver in the current scene" when there is none.
    void SendServerEvent(const std::shared_ptr<AbstractEvent>& e) override;
    bool IsAi() const override { return false; }
};

}  // namespace BrasskeepServer
