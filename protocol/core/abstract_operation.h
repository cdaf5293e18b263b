#pragma once
// Requests (operations). Design note.
//
// - Every request is an AbstractOperation; its constructor draws the request id from the one
//   process-wide counter (ids start at 1, never reused, safe from any thread) and takes a copy of
//   the current account's preference bytes when they changed since the last request was built
//   (never for an authorization, which leaves the account's changed flag alone).
// - On the wire a request is an operation request: the code byte and the request's own fields
//   under their keys (ToClientRequest). requestUID (250) is always there, accountPrefs (252) only
//   when taken, unitTurnIndex (253) on every in-battle request.
// - Offline, the local server executes a copy made through the wire form (CopyThroughWire), so
//   it sees only what the real server would receive. The copy is built by the class's
//   parameterless constructor, which draws an id of its own before the wire's id overwrites it.
// - Execute is the base execution path: a plain response carrying the request's id, the
//   request's own ExecuteImpl (which may replace it), the id written into whatever came out.
//   A request without rules of its own here runs the local execution the client's local server
//   installs (SetLocalExecution); without one it keeps the plain response.
//   In-battle requests (AbstractGameOperation) run against the battle's driver through
//   IGameServerLogic and take the battle's pending events into their response.
// - The request owns the response while it executes; Execute hands it over to the caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/serializer/class_info.h"
#include "foundation/serializer/data_dictionary.h"
#include "protocol/core/abstract_response.h"
#include "protocol/core/operation_codes.h"
#include "protocol/core/protocol_keys.h"

namespace BrasskeepServer {

class AccountData;
class IGameServerLogic;

// An operation request of the networking library: the code byte and the parameters.
struct OperationRequest {
    std::uint8_t operationCode = 0;
    std::optional<DataDictionary> parameters;
};

class AbstractOperation : public Serializable {
    BK_SERIALIZABLE()

  public:
    static constexpr std::uint8_t KEY_SERVER_TIMESTAMP_UTC = ProtocolKeys::KEY_SERVER_TIMESTAMP_UTC;
    static constexpr std::uint8_t KEY_REQUEST_UID = ProtocolKeys::KEY_REQUEST_UID;
    static constexpr std::uint8_t KEY_TRIGGERED_EVENTS = ProtocolKeys::KEY_TRIGGERED_EVENTS;
    static constexpr std::uint8_t KEY_ACCOUNT_PREFS = ProtocolKeys::KEY_ACCOUNT_PREFS;
    static constexpr std::uint8_t KEY_UNIT_TURN_INDEX = ProtocolKeys::KEY_UNIT_TURN_INDEX;

    ~AbstractOperation() override;
    // One request is one id: a request moves but is never copied (the local copy goes through
    // the wire form).
    AbstractOperation(const AbstractOperation&) = delete;
    AbstractOperation& operator=(const AbstractOperation&) = delete;
    AbstractOperation(AbstractOperation&&) = default;
    AbstractOperation& operator=(AbstractOperation&&) = default;

    // The next request id; the first of a process is 1.
    static std::int64_t GetNextUniqueRequestUID();
    // Tests only: the next id drawn is 1 again.
    static void ResetRequestCounterForTests();

    OperationRequest ToClientRequest() const;
    // A fresh object of this request's class, filled from this request's wire form.
    std::unique_ptr<AbstractOperation> CopyThroughWire() const;

    // A request's own work, which may replace `response`; here the installed local execution.
    virtual void ExecuteImpl();
    // Fails when ExecuteImpl leaves no response.
    virtual std::unique_ptr<AbstractResponse> Execute();
    // The local server's entry for every request that does not run against a battle.
    std::unique_ptr<AbstractResponse> ExecuteLocal() { return Execute(); }

    // The current account, null when there is none.
    static AccountData* Account();

    // What the local server does with a request that has no rules of its own in this library.
    using LocalExecution = std::function<void(AbstractOperation& request)>;
    // Installs the execution and returns the one it replaces; an empty one uninstalls.
    static LocalExecution SetLocalExecution(LocalExecution execution);

    OperationCodes operationCode;                           // no key: the code byte
    std::unique_ptr<AbstractResponse> response;             // while Execute runs
    std::optional<std::vector<std::uint8_t>> accountPrefs;  // key 252, a copy of the account's bytes
    std::int64_t requestUID = 0;                            // key 250

  protected:
    explicit AbstractOperation(OperationCodes code);
};

// The base of the in-battle requests (codes below GAME_OPERATIONS_COUNT).
class AbstractGameOperation : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    using AbstractOperation::Execute;
    // Remembers the driver, runs Execute and, for every request but an abort, gives the response
    // the battle's processed pending events and then clears them.
    std::unique_ptr<AbstractResponse> Execute(IGameServerLogic& logic);

    std::int32_t unitTurnIndex = 0;  // key 253, stamped by the request facade
    // Not sent: the team of the user the server received the request from; none for the one
    // local client of an offline battle, which plays every team.
    std::optional<std::int32_t> senderTeam;
    IGameServerLogic* serverLogic = nullptr;  // the driver of the last Execute(logic); looks only

  protected:
    explicit AbstractGameOperation(OperationCodes code) : AbstractOperation(code) {}
};

}  // namespace BrasskeepServer
