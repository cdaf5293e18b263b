/*
 * Connects battle requests to the running battle and describes their fields to the serializer. The
 * ExecuteImpl methods first make sure that serverLogic is set and then hand the whole request to
 * the battle, which does the checking and the work. The static UseCard and EquipItem carry out a
 * card action directly on a unit, and UseItem wraps UseCard for the battle this request is bound
 * to. The StaticClassInfo methods return references to constant tables with static lifetime, so
 * callers may keep the reference.
 */
#include "protocol/requests/battle_requests.h"

#include <stdexcept>
#include <utility>

#include "foundation/serializer/field_table.h"
#include "protocol/core/i_game_server_logic.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

// A request without fields still needs class info, so that the serializer knows its name and its
// base. The table is an empty span because C++ has no arrays of length zero.
const ClassInfo& AbortGameRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<AbortGameRequest, AbstractGameOperation>(
        "AbortGameRequest", "BrasskeepServer.Operations.AbortGameRequest", fields);
    return info;
}

// The battle is bound to the operation from outside, so it can be absent. The test comes before
// the call because the next step dereferences the pointer; a missing battle counts as a
// programming error and throws.
void ChangeUnitDirectionRequest::ExecuteImpl() {
    if (serverLogic == nullptr) {
        throw std::logic_error("ChangeUnitDirectionRequest: executed without a battle");
    }
    serverLogic->ChangeUnitDirection(*this);
}

const ClassInfo& ChangeUnitDirectionRequest::StaticClassInfo() {
    // A field is identified by its code, which must be unique within the table. Renumbering
    // changes the message format, so both sides have to agree on the numbers.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ChangeUnitDirectionRequest, direction, {.code = 0}),
        BK_FIELD(ChangeUnitDirectionRequest, unitId, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ChangeUnitDirectionRequest, AbstractGameOperation>(
        "ChangeUnitDirectionRequest", "BrasskeepServer.Operations.ChangeUnitDirectionRequest", fields);
    return info;
}

const ClassInfo& ClientReadyRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ClientReadyRequest, AbstractGameOperation>(
        "ClientReadyRequest", "BrasskeepServer.Operations.ClientReadyRequest", fields);
    return info;
}

const ClassInfo& PlayerReadyForTurn::StaticClassInfo() {
    // The optional mark belongs to the table and not to the C++ type: clientTime is a plain
    // integer, so a request in which it was left at its default shows 0.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(PlayerReadyForTurn, clientTime, {.code = 0, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<PlayerReadyForTurn, AbstractGameOperation>(
        "PlayerReadyForTurn", "BrasskeepServer.Operations.PlayerReadyForTurn", fields);
    return info;
}

const ClassInfo& DropCardsRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<DropCardsRequest, AbstractGameOperation>(
        "DropCardsRequest", "BrasskeepServer.Operations.DropCardsRequest", fields);
    return info;
}

void EndTurnRequest::ExecuteImpl() {
    if (serverLogic == nullptr) {
        throw std::logic_error("EndTurnRequest: executed without a battle");
    }
    // Guards against a request that was sent for an earlier unit turn. With the battle at index 7,
    // a request carrying 6 returns here in a player-versus-player battle and the turn goes on; in
    // other battles the index is not compared and the same request reaches EndTurn.
    if (serverLogic->IsPvpGame() && unitTurnIndex != serverLogic->UnitTurnIndex()) {
        return;
    }
    serverLogic->EndTurn(*this);
}

const ClassInfo& EndTurnRequest::StaticClassInfo() {
    // The unitTurnIndex that ExecuteImpl compares is inherited and not declared in this class, so
    // it has no row here.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(EndTurnRequest, changeTeam, {.code = 0}),
        BK_FIELD(EndTurnRequest, unitId, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<EndTurnRequest, AbstractGameOperation>(
        "EndTurnRequest", "BrasskeepServer.Operations.EndTurnRequest", fields);
    return info;
}

const ClassInfo& ReconnectGameRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ReconnectGameRequest, AbstractGameOperation>(
        "ReconnectGameRequest", "BrasskeepServer.Operations.ReconnectGameRequest", fields);
    return info;
}

const ClassInfo& ReserveQteTimeRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ReserveQteTimeRequest, AbstractGameOperation>(
        "ReserveQteTimeRequest", "BrasskeepServer.Operations.ReserveQteTimeRequest", fields);
    return info;
}

const ClassInfo& RestartGameRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<RestartGameRequest, AbstractGameOperation>(
        "RestartGameRequest", "BrasskeepServer.Operations.RestartGameRequest", fields);
    return info;
}

const ClassInfo& ReviveMainHeroRequest::StaticClassInfo() {
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info = MakeClassInfo<ReviveMainHeroRequest, AbstractGameOperation>(
        "ReviveMainHeroRequest", "BrasskeepServer.Operations.ReviveMainHeroRequest", fields);
    return info;
}

void UseCardRequest::ExecuteImpl() {
    if (serverLogic == nullptr) {
        throw std::logic_error("UseCardRequest: executed without a battle");
    }
    // A null answer means there is nothing to replace the response already held, so it is left
    // alone instead of being overwritten with null.
    if (std::unique_ptr<AbstractResponse> answer = serverLogic->UseCard(*this)) {
        response = std::move(answer);
    }
}

std::shared_ptr<UseCardProcessor> UseCardRequest::UseCard(
    ServerUnit& unit, UseCardProcessor::CardRecord card, std::int32_t cardIndex, CellData* target,
    IGameServerLogic& serverLogic, bool use, bool checkKilledUnits,
    const std::vector<std::int32_t>* additionalParameters) {
    auto processor = std::make_shared<UseCardProcessor>();
    // Setup has to come first: the parameters below are added to a processor that is already set
    // up, and Use runs on the result. The card is moved in, so the parameter must not be read
    // after this line.
    processor->Setup(&unit, std::move(card), cardIndex, target, &unit.GetLevelData(), true);
    // A null pointer and an empty list are treated alike, so callers without extra parameters may
    // pass either.
    if (additionalParameters != nullptr && !additionalParameters->empty()) {
        processor->AddCustomModifierParameters(additionalParameters);
    }
    // Without use the processor is returned set up but not carried out. checkKilledUnits then has
    // no effect, because the pending events are processed only after a use.
    if (use) {
        processor->Use();
        if (checkKilledUnits) {
            serverLogic.ProcessDelayedEvents();
        }
    }
    return processor;
}

std::shared_ptr<UseCardProcessor> UseCardRequest::UseItem(ServerUnit& unit, UseCardProcessor::CardRecord card,
                                                          std::int32_t cardIndex, CellData* target) const {
    // UseCard takes the battle by reference, so the pointer has to be tested before it is
    // dereferenced below.
    if (serverLogic == nullptr) {
        throw std::logic_error("UseCardRequest: used without a battle");
    }
    return UseCard(unit, std::move(card), cardIndex, target, *serverLogic, true, true, nullptr);
}

void UseCardRequest::EquipItem(ServerUnit& unit, UseCardProcessor::CardRecord card, std::int32_t equipSlot,
                               bool reload) {
    // A reload works on what the slot already holds, so the card argument is ignored on this path;
    // only equipping consumes it.
    if (reload) {
        unit.Reload(equipSlot);
    } else {
        unit.Equip(std::move(card), equipSlot);
    }
}

const ClassInfo& UseCardRequest::StaticClassInfo() {
    // The first three codes are required, the other six optional. An omitted optional field keeps
    // its meaning only through the member's default, such as -1 for moveDirection, so changing
    // those defaults changes how short requests are read.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UseCardRequest, action, {.code = 0}),
        BK_FIELD(UseCardRequest, cardIndex, {.code = 1}),
        BK_FIELD(UseCardRequest, actionPoints, {.code = 2}),
        BK_FIELD(UseCardRequest, equipSlot, {.code = 3, .isOptional = true}),
        BK_FIELD(UseCardRequest, targetCellI, {.code = 4, .isOptional = true}),
        BK_FIELD(UseCardRequest, targetCellJ, {.code = 5, .isOptional = true}),
        BK_FIELD(UseCardRequest, moveDirection, {.code = 6, .isOptional = true}),
        BK_FIELD(UseCardRequest, cardId, {.code = 7, .isOptional = true}),
        BK_FIELD(UseCardRequest, unitId, {.code = 8, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UseCardRequest, AbstractGameOperation>(
        "UseCardRequest", "BrasskeepServer.Operations.UseCardRequest", fields);
    return info;
}

const ClassInfo& SyncGameRequest::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SyncGameRequest, units, {.code = 0, .isOptional = true}),
    };
    // The base named here has to match the C++ base class: AbstractOperation, where the other
    // requests in the battle group name AbstractGameOperation.
    static constexpr ClassInfo info = MakeClassInfo<SyncGameRequest, AbstractOperation>(
        "SyncGameRequest", "BrasskeepServer.Operations.SyncGameRequest", fields);
    return info;
}

}  // namespace BrasskeepServer
