#pragma once
// The requests of a running battle. All but the sync request are in-battle operations; they reach
// the battle's driver only through IGameServerLogic.

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/core/abstract_operation.h"
#include "protocol/responses/battle_responses.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class CellData;
class ServerUnit;

class AbortGameRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    AbortGameRequest() : AbstractGameOperation(OperationCodes::AbortGame) {}
};

class ChangeUnitDirectionRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    ChangeUnitDirectionRequest() : AbstractGameOperation(OperationCodes::ChangeUnitDirection) {}

    void ExecuteImpl() override;

    UnitDirection direction = UnitDirection::Up;
    std::int32_t unitId = 0;
};

class ClientReadyRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    ClientReadyRequest() : AbstractGameOperation(OperationCodes::ClientReady) {}
};

class PlayerReadyForTurn final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    PlayerReadyForTurn() : AbstractGameOperation(OperationCodes::PlayerReadyForTurn) {}
    explicit PlayerReadyForTurn(std::int64_t time) : PlayerReadyForTurn() { clientTime = time; }

    std::int64_t clientTime = 0;
};

class DropCardsRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    DropCardsRequest() : AbstractGameOperation(OperationCodes::DropCards) {}
};

class EndTurnRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    EndTurnRequest() : AbstractGameOperation(OperationCodes::EndTurn) {}

    // Passes the turn once the battle has checked the request; in a player-versus-player battle
    // only when the request carries the battle's unit-turn index (a stale request is ignored and
    // gets the plain response).
    void ExecuteImpl() override;

    bool changeTeam = false;
    std::int32_t unitId = 0;
};

class ReconnectGameRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    ReconnectGameRequest() : AbstractGameOperation(OperationCodes::ReconnectGame) {}
};

class ReserveQteTimeRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    ReserveQteTimeRequest() : AbstractGameOperation(OperationCodes::ReserveQteTime) {}
};

class RestartGameRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    RestartGameRequest() : AbstractGameOperation(OperationCodes::RestartGame) {}
};

class ReviveMainHeroRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    ReviveMainHeroRequest() : AbstractGameOperation(OperationCodes::ReviveMainHero) {}
};

class UseCardRequest final : public AbstractGameOperation {
    BK_SERIALIZABLE()

  public:
    static constexpr std::uint8_t ACTION_MOVE = 2;
    static constexpr std::uint8_t ACTION_USE = 4;
    static constexpr std::uint8_t ACTION_EQUIP = 8;
    static constexpr std::uint8_t ACTION_RELOAD = 16;

    UseCardRequest() : AbstractGameOperation(OperationCodes::UseCard) {}

    // Checked and carried out by the battle; a refused request keeps the plain response.
    void ExecuteImpl() override;
    // A card use computed on the authoritative side (the request's, a death card's, an overwatch
    // shot's alike): set up on the unit's level (trigger cards searched) and, with `use`, carried
    // out; checkKilledUnits then processes the battle's pending events at once.
    static std::shared_ptr<UseCardProcessor> UseCard(ServerUnit& unit, UseCardProcessor::CardRecord card,
                                                     std::int32_t cardIndex, CellData* target,
                                                     IGameServerLogic& serverLogic, bool use,
                                                     bool checkKilledUnits,
                                                     const std::vector<std::int32_t>* additionalParameters);
    // UseCard carried out at once against the battle of the last Execute, its pending events
    // processed. Unchecked: the caller has checked the use. Without a battle throws
    // std::logic_error.
    std::shared_ptr<UseCardProcessor> UseItem(ServerUnit& unit, UseCardProcessor::CardRecord card,
                                              std::int32_t cardIndex, CellData* target) const;
    // Reloads the slot, or equips the card into it. Unchecked, as UseItem.
    static void EquipItem(ServerUnit& unit, UseCardProcessor::CardRecord card, std::int32_t equipSlot,
                          bool reload);

    std::uint8_t action = 0;     // ACTION_MOVE, ACTION_USE, ACTION_EQUIP or ACTION_RELOAD
    std::int32_t cardIndex = 0;  // the equipment slot that holds the card
    std::int32_t actionPoints = 1;
    std::int32_t equipSlot = 0;
    std::int32_t targetCellI = 0;
    std::int32_t targetCellJ = 0;
    std::int32_t moveDirection = -1;  // the facing wanted after a move; -1 keeps it
    std::int32_t cardId = -1;         // compared with the slot's card; negative skips the check
    std::int32_t unitId = -1;
};

// Not an in-battle operation: it asks for the server's unit state without touching the battle.
class SyncGameRequest final : public AbstractOperation {
    BK_SERIALIZABLE()

  public:
    SyncGameRequest() : AbstractOperation(OperationCodes::SyncGame) {}

    std::optional<std::vector<SyncGameResponse::UnitInfo>> units;
};

}  // namespace BrasskeepServer
