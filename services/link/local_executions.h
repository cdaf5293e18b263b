#pragma once
// What the local server does with each request that has no rules of its own in the protocol
// model: one row per operation code. Offline the account changes on the device, so most rows
// answer with fixed or empty data; none grants a reward (promo codes and add-ons are refused).
//
// A request whose account rule is not built yet has a row that fails as a request without a
// local execution does; giving it its execution is filling in that row.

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
    enum class Kind { Plain, Answer, NotImplemented, WaitsForAccountRule };

    // Runs the row of the request's code (a code without a row keeps the plain response). A row
    // that needs the account fails without one.
    static void Run(AbstractOperation& request);
    // The row's kind; none for a code without a row.
    static std::optional<Kind> KindOf(OperationCodes code);
};

}  // namespace BrasskeepServer
