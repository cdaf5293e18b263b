#pragma once
// One participant of a battle, one per team in registration order. The battle's driver sends
// server events only to the users it registered as human.

#include <memory>

namespace BrasskeepServer {

class AbstractEvent;
class AccountData;

class AbstractUser {
  public:
    virtual ~AbstractUser() = default;
    AbstractUser(const AbstractUser&) = delete;
    AbstractUser& operator=(const AbstractUser&) = delete;

    // The account the user plays with; null for a computer user. Looks only.
    virtual AccountData* GetAccountData() = 0;
    // Delivers one server event; the receiver may keep it, and offline it is the very object
    // the rules built.
    virtual void SendServerEvent(const std::shared_ptr<AbstractEvent>& e) = 0;
    virtual bool IsAi() const = 0;

  protected:
    AbstractUser() = default;
};

}  // namespace BrasskeepServer
