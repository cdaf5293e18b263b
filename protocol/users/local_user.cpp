/*
 * Passes each server event on, inside the sender's own call, to whatever battle driver the
 * installed lookup returns at that moment.
 */
#include "protocol/users/local_user.h"

#include <stdexcept>
#include <utility>

#include "protocol/core/protocol_session.h"

namespace BrasskeepServer {

namespace {
LocalUser::DriverLookup& Lookup() {
    // A function-local static is built on first use, so a lookup can be installed even during
    // static initialisation.
    static LocalUser::DriverLookup lookup;
    return lookup;
}
}  // namespace

LocalUser::DriverLookup LocalUser::SetBattleDriverLookup(DriverLookup lookup) {
    return std::exchange(Lookup(), std::move(lookup));
}

AccountData* LocalUser::GetAccountData() {
    return ProtocolSession::CurrentAccount();
}

void LocalUser::SendServerEvent(const std::shared_ptr<AbstractEvent>& e) {
    const DriverLookup& lookup = Lookup();
    IServerEventReceiver* driver = lookup ? lookup() : nullptr;
    if (driver == nullptr) {
        throw std::logic_error("LocalUser: no battle driver in the current scene");
    }
    driver->OnServerEvent(e);
}

}  // namespace BrasskeepServer
