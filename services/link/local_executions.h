#pragma once
// What the local server does with each request that has no rules of its own in the protocol
// model: one row per operation code. Offline the account changes on the device, where the client
// applies the account rules itself before or after it asks (decks, cards, armour, upgrades, mates,
// rating counters), so most rows answer with fixed or empty data and change nothing; applying a
// rule here as well would apply it twice. None grants a reward (promo codes and add-ons are
// refused, the daily reward is only named).

#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/core/abstract_operation.h"

namespace BrasskeepServer {

class NotImplementedException : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class LocalExecutions {
  public:
    LocalExecutions() = delete;

    // How a row answers, for the facade's tests and its report of what runs offline.
    enum class Kind { Plain, Answer, NotImplemented };

    // Runs the row of the request's code (a code without a row keeps the plain response). A row
    // that needs the account fails without one.
    static void Run(AbstractOperation& request);
    // The row's kind; none for a code without a row.
    static std::optional<Kind> KindOf(OperationCodes code);
};

}  // namespace BrasskeepServer
