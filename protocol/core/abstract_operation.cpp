/*
 * Builds requests, turns them into wire form and runs them to a response. CopyThroughWire
 * serializes through ToClientRequest and reads the result into a new object of the same class.
 * Execute puts a plain response in the member, lets ExecuteImpl work on it and moves it out to the
 * caller; the in-battle overload wraps that run with the battle's pending events. The request
 * counter and the installed local execution are shared by the whole process.
 */
#include "protocol/core/abstract_operation.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

#include "account/account_data.h"
#include "foundation/serializer/field_table.h"
#include "foundation/serializer/serializer.h"
#include "protocol/core/i_game_server_logic.h"
#include "protocol/core/protocol_session.h"

namespace BrasskeepServer {

namespace {
// One atomic increment per id: unique and gap-free whichever thread builds the request.
std::atomic<std::int64_t> gRequestCounter{0};

// A function-local static is built on first use, so code that installs an execution during static
// initialization finds it ready.
AbstractOperation::LocalExecution& InstalledLocalExecution() {
    static AbstractOperation::LocalExecution execution;
    return execution;
}
}  // namespace

AbstractOperation::AbstractOperation(OperationCodes code)
    : operationCode(code), requestUID(GetNextUniqueRequestUID()) {
    if (code == OperationCodes::Authorize) {
        return;
    }
    AccountData* account = Account();
    if (account == nullptr) {
        return;
    }
    if (const std::vector<std::uint8_t>* prefs = account->GetPrefsIfChanged()) {
        accountPrefs = *prefs;
    }
}

AbstractOperation::~AbstractOperation() = default;

std::int64_t AbstractOperation::GetNextUniqueRequestUID() {
    // fetch_add returns the value before the addition, so a counter at 0 gives id 1. Relaxed order
    // is enough because the counter publishes no other data between threads.
    return gRequestCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void AbstractOperation::ResetRequestCounterForTests() {
    gRequestCounter.store(0, std::memory_order_relaxed);
}

AccountData* AbstractOperation::Account() {
    return ProtocolSession::CurrentAccount();
}

AbstractOperation::LocalExecution AbstractOperation::SetLocalExecution(LocalExecution execution) {
    // A caller can keep the returned function and pass it back later to restore the earlier state.
    return std::exchange(InstalledLocalExecution(), std::move(execution));
}

void AbstractOperation::ExecuteImpl() {
    if (const LocalExecution& execution = InstalledLocalExecution()) {
        execution(*this);
    }
}

OperationRequest AbstractOperation::ToClientRequest() const {
    return OperationRequest{static_cast<std::uint8_t>(operationCode), Serializer::ToData(*this)};
}

std::unique_ptr<AbstractOperation> AbstractOperation::CopyThroughWire() const {
    OperationRequest wire = ToClientRequest();
    const ClassInfo& info = GetClassInfo();
    if (info.create == nullptr) {
        throw std::logic_error(std::string("Request class ") + info.fullName +
                               " has no parameterless constructor");
    }
    std::unique_ptr<Serializable> object = info.create();
    // The class is this request's own, which derives from AbstractOperation.
    std::unique_ptr<AbstractOperation> copy(static_cast<AbstractOperation*>(object.release()));
    // operationCode has no key, so the copy's code comes from its constructor and not from these
    // parameters.
    Serializer::FromData(std::move(wire.parameters), *copy);
    return copy;
}

std::unique_ptr<AbstractResponse> AbstractOperation::Execute() {
    response = std::make_unique<AbstractResponse>(operationCode, requestUID);
    ExecuteImpl();
    if (!response) {
        throw std::logic_error("Operation " + std::string(EnumName(operationCode)) + " left no response");
    }
    // ExecuteImpl may have put in a response built without an id, which would still hold 0, so the
    // id is written again here.
    response->requestUID = requestUID;
    // The explicit move is needed because response is a member, not a local; it leaves the member
    // null.
    return std::move(response);
}

std::unique_ptr<AbstractResponse> AbstractGameOperation::Execute(IGameServerLogic& logic) {
    // Set before the run so that ExecuteImpl, which takes no arguments, can reach the driver.
    serverLogic = &logic;
    std::unique_ptr<AbstractResponse> result = Execute();
    if (operationCode != OperationCodes::AbortGame) {
        // The events must be taken before the clearing below, which forgets the collected state.
        result->triggeredEvents = logic.ProcessDelayedEvents();
        logic.ClearDelayedEvents(true);
    }
    return result;
}

const ClassInfo& AbstractOperation::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractOperation, accountPrefs,
                 {.code = ProtocolKeys::KEY_ACCOUNT_PREFS, .isOptional = true}),
        BK_FIELD(AbstractOperation, requestUID, {.code = ProtocolKeys::KEY_REQUEST_UID, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbstractOperation>(
        "AbstractOperation", "BrasskeepServer.Operations.AbstractOperation", fields);
    return info;
}

const ClassInfo& AbstractGameOperation::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractGameOperation, unitTurnIndex,
                 {.code = ProtocolKeys::KEY_UNIT_TURN_INDEX, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbstractGameOperation, AbstractOperation>(
        "AbstractGameOperation", "BrasskeepServer.Operations.AbstractGameOperation", fields);
    return info;
}

}  // namespace BrasskeepServer
