// ServerGameLogic: the in-battle operations. A request comes from a client that may be modified or
// a peer that lies, so every value it carries is checked against the battle before the unit pays
// anything: a refused request changes nothing, is logged with its reason and keeps its plain
// response. A move is planned whole (target, jump line, path, cost) before it is paid.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/core/log.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/battle_requests.h"
#include "rules/cards/use_card_processor.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/pathfind/cell_path.h"
#include "rules/pathfind/path_finder.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

namespace {

using CardRecord = ServerUnit::CardRecord;

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// Accepts 0 to DIRECTIONS_COUNT - 1. The -1 that a card request uses for "keep the facing" fails
// here, so CheckUseCard lets it through before asking, while a plain direction request has no such
// value and is refused.
bool IsDirection(std::int32_t value) {
    return value >= 0 && value < DIRECTIONS_COUNT;
}

// The checks every request about a unit shares: it exists, it has the turn, it is alive (a hero
// waiting for its revive keeps the turn), the sender may play it.
std::optional<std::string> CheckActingUnit(const ServerGameLogic& driver, const ServerUnit* unit,
                                           std::int32_t unitId, const std::optional<std::int32_t>& senderTeam,
                                           const char* request) {
    // Comes first because the checks below read the unit. It also turns a failed lookup into a
    // logged reason, so callers may pass the result of FindUnit unchecked.
    if (unit == nullptr) {
        return std::string(request) + ": Unit not found. unitId = " + std::to_string(unitId);
    }
    if (unit != driver.GetCurrentUnit()) {
        return std::string(request) + ": unit " + std::to_string(unitId) + " does not have the turn";
    }
    if (unit->health <= 0) {
        return std::string(request) + ": unit " + std::to_string(unit->id) + " is dead";
    }
    // A rated match has one user per team; offline the one local client plays every team.
    if (driver.IsPvpGame() && senderTeam != unit->team) {
        // An empty senderTeam compares unequal to every team, so in a PvP game a request without a
        // known sender is refused too.
        return std::string(request) + ": the sender does not play team " + std::to_string(unit->team);
    }
    return std::nullopt;
}

}  // namespace

// A move worked out before anything is paid.
struct ServerGameLogic::PlannedMove {
    // Points into the level's map and is not owned. PlanMove fills it before its later checks, so
    // a plan is usable only when PlanMove returned no error.
    CellData* target = nullptr;
    // True when the target is the unit's own cell. The path then stays null, and Move must test
    // this flag before it touches the path.
    bool turnInPlace = false;
    bool isJump = false;
    std::shared_ptr<const PathFind::CellPath> path;  // null for a jump and a turn in place
};

// Returns nothing when the plan can be carried out, otherwise the reason for the log. The tests
// run from cheap to costly: cell, occupant, own cell, jump line, then the path search. Being
// const, it leaves the unit's points to the caller.
std::optional<std::string> ServerGameLogic::PlanMove(const ServerUnit& unit, const CardRecord& card,
                                                     CellData* target, std::int32_t actionPoints,
                                                     PlannedMove& plan) const {
    if (target == nullptr) {
        return std::string("Target cell does not exist!");
    }
    plan.target = target;
    const ServerUnit* occupant = target->GetOccupant();
    // The unit itself makes its own cell busy, so it is excepted here; otherwise a turn in place
    // would be refused as a move onto an occupied cell.
    if (target->IsBusy() && occupant != &unit) {
        const std::string cell =
            "Target cell (" + std::to_string(target->i) + " : " + std::to_string(target->j);
        // Scenery blocks a cell without standing on it: there is no occupant to name.
        return occupant != nullptr ? cell + ") is busy! Occupant = " + std::to_string(occupant->dataId) +
                                         ", Card = " + card->name
                                   : cell + ") is blocked! Card = " + card->name;
    }
    CellData* start = unit.GetCell();
    // Decided before range and path, so turning on the spot needs neither. The action points of
    // the request are still paid later, in UseCard.
    if (target == start) {
        plan.turnInPlace = true;
        return std::nullopt;
    }
    plan.isJump = card->IsJump();
    const bool isTeleport = card->IsTeleport();
    // The range is bought per action point: a card giving 3 cells, played with 2 points, reaches a
    // cost of 6. One factor is widened before the multiplication, so the product can't overflow 32
    // bits.
    const std::int64_t maxLength =
        static_cast<std::int64_t>(card->GetMovePointsOrJumpRange(unit)) * actionPoints;
    // Must stay ahead of the jump trace and the path search, which both need the start cell.
    if (start == nullptr) {
        return std::string("The unit stands on no cell!");
    }
    const CellMapData& map = _level->map;
    // Walks skip the trace through the short circuit. For a jump, the callback judges the cells
    // that the tracer asks about: a teleport only needs them to exist, any other jump needs
    // CanJumpOver as well.
    if (plan.isJump && !BulletTracer::TraceNullAndJumpOver(
                           start->i, start->j, target->i, target->j, [&map, isTeleport](int i, int j) {
                               const CellData* cell = map.GetCellData(i, j);
                               return cell != nullptr && (isTeleport || cell->CanJumpOver());
                           })) {
        return "Target cell is unreachable for jump! " + target->ToString();
    }
    // FindPath takes a 32-bit limit, so a larger range is capped instead of wrapping to a negative
    // one. A maxLength of 3,000,000,000 becomes 2,147,483,647 here, while the comparison below
    // still uses the full value.
    const std::int32_t limit = static_cast<std::int32_t>(
        std::min<std::int64_t>(maxLength, std::numeric_limits<std::int32_t>::max()));
    std::shared_ptr<const PathFind::CellPath> path =
        PathFind::PathFinder::FindPath(*_level, unit, start, target, plan.isJump, limit);
    // A missing path and one that costs more than the range are refused alike. A cost equal to
    // maxLength is accepted: with a range of 6, a path of 6 passes and one of 7 does not.
    if (path == nullptr || path->GetTotalCostInt() > maxLength) {
        // -1 stands for a battle without mission data; the is_pvp field of the message then reads
        // False whatever _isPvpGame holds.
        const std::int32_t missionId = _missionData != nullptr ? _missionData->id : -1;
        return "target cell is too far! path=" +
               (path != nullptr ? std::to_string(path->GetTotalCostInt()) : "null") +
               ";card_id: " + std::to_string(card->id) + "; mission: " + std::to_string(missionId) +
               "; is_pvp: " + BoolText(missionId >= 1 && _isPvpGame) + "; start_cell: " + start->ToString() +
               "; end_cell: " + target->ToString() + "; isJump: " + BoolText(plan.isJump) +
               "; move_points: " + std::to_string(maxLength) + ";";
    }
    // Walks and jumps both get here, so an accepted plan has a path unless it is a turn in place.
    // Move relies on this when it dereferences the path.
    plan.path = std::move(path);
    return std::nullopt;
}

// Runs all the checks of a card request and hands back the unit and, for a move, the plan, so that
// UseCard need not work them out again. Both outputs count only when no error is returned. The
// order matters: each check makes the values used by the next one valid.
std::optional<std::string> ServerGameLogic::CheckUseCard(const UseCardRequest& request, ServerUnit*& unit,
                                                         PlannedMove& plan) const {
    if (_level == nullptr) {
        return std::string("UseCardRequest: there is no battle");
    }
    // A negative id is not looked up; the null unit then fails the shared check as "Unit not
    // found".
    unit = request.unitId >= 0 ? _level->FindUnit(request.unitId) : nullptr;
    if (std::optional<std::string> error =
            CheckActingUnit(*this, unit, request.unitId, request.senderTeam, "UseCardRequest")) {
        return error;
    }
    if (!unit->CanPerformAction()) {
        return std::string("Unit has no actions left!");
    }
    // The upper bound keeps a request from spending more than the unit has, and from stretching
    // the range in PlanMove: a unit with 2 points may send 1 or 2, not 0 or 3.
    if (request.actionPoints < 1 || request.actionPoints > unit->GetActionPoints()) {
        return "UseCardRequest: action points " + std::to_string(request.actionPoints) + " out of 1 to " +
               std::to_string(unit->GetActionPoints());
    }
    // Bounds the index before it reaches GetCard and the query for the offered actions.
    if (request.cardIndex < 0 || request.cardIndex >= ServerUnit::EQUIPMENT_SIZE) {
        return "UseCardRequest: no equipment slot " + std::to_string(request.cardIndex);
    }
    const CardRecord& card = unit->GetCard(request.cardIndex);
    if (card == nullptr) {
        return "UseCardRequest: equipment slot " + std::to_string(request.cardIndex) + " is empty";
    }
    // A negative cardId means that the client names no card, and the slot alone decides. Otherwise
    // the ids must agree, which catches a client whose equipment differs from the server's.
    if (request.cardId >= 0 && request.cardId != card->id) {
        return "UseCardRequest: cards don't match! serverCard: " + std::to_string(card->id) +
               ", clientCard: " + std::to_string(request.cardId);
    }
    if (request.moveDirection != -1 && !IsDirection(request.moveDirection)) {
        return "UseCardRequest: no direction " + std::to_string(request.moveDirection);
    }
    // May be null at this point. Moving and using refuse that below, while equipping and reloading
    // need no target cell.
    CellData* target = _level->map.GetCellData(request.targetCellI, request.targetCellJ);
    // A bit mask: each action constant is tested against it with &.
    const std::uint8_t offered = unit->GetCardActionsForEquipmentSlot(request.cardIndex);
    // Built only when it is the answer: most requests are sound.
    const auto notOffered = [&card, &request] {
        return "UseCardRequest: the card " + std::to_string(card->id) + " can't do action " +
               std::to_string(request.action) + " now";
    };
    const bool hasEquipSlot = request.equipSlot >= 0 && request.equipSlot < ServerUnit::EQUIPMENT_SIZE;
    switch (request.action) {
        case UseCardRequest::ACTION_MOVE:
            // A jump card may move even when the mask lacks the move bit; PlanMove still checks
            // its line and range.
            if ((offered & UseCardRequest::ACTION_MOVE) == 0 && !card->IsJump()) {
                return notOffered();
            }
            return PlanMove(*unit, card, target, request.actionPoints, plan);
        case UseCardRequest::ACTION_USE:
            if ((offered & UseCardRequest::ACTION_USE) == 0) {
                return notOffered();
            }
            if (target == nullptr) {
                return "UseCardRequest: no target cell (" + std::to_string(request.targetCellI) + " : " +
                       std::to_string(request.targetCellJ) + ")";
            }
            // The card's aim and its actions too: the use itself would refuse them only after the
            // unit had paid.
            try {
                // Reports a bad aim by throwing. The catch turns the exception's text into the
                // refusal reason, so it doesn't escape from a check.
                UseCardProcessor::ValidateUse(
                    *card, UseCardProcessor::GetTargets(unit, card.get(), target, _level.get()));
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::nullopt;
        case UseCardRequest::ACTION_EQUIP:
            // The slot test stands first so that CanEquipWithReplace is asked only about a slot
            // inside the equipment.
            if (!hasEquipSlot || !card->IsEquip() || !unit->CanEquipWithReplace(*card, request.equipSlot)) {
                return notOffered();
            }
            return std::nullopt;
        case UseCardRequest::ACTION_RELOAD:
            if (!hasEquipSlot || !unit->CanReload(request.equipSlot)) {
                return notOffered();
            }
            return std::nullopt;
        default:
            // Refusing unknown actions here is what allows the default branch in UseCard to assume
            // equip or reload.
            return "UseCardRequest: unknown action " + std::to_string(request.action);
    }
}

// Checks, pays, acts, then reports. A refusal returns null before anything has changed; after
// CardUsed there is no way back, so any new condition belongs in CheckUseCard.
std::unique_ptr<AbstractResponse> ServerGameLogic::UseCard(const UseCardRequest& request) {
    ServerUnit* unit = nullptr;
    PlannedMove plan;
    if (std::optional<std::string> error = CheckUseCard(request, unit, plan)) {
        Log::Error(*error);
        return nullptr;
    }
    // Held in a local, because the card is still needed for the events after the payment and the
    // action, which may change what the slot holds.
    const CardRecord card = unit->GetCard(request.cardIndex);
    CellData* target = _level->map.GetCellData(request.targetCellI, request.targetCellJ);
    unit->CardUsed(request.cardIndex, request.action, request.actionPoints);
    // Stays null except for ACTION_USE, and goes in that state into the response and the event.
    std::shared_ptr<UseCardProcessor> processor;
    switch (request.action) {
        case UseCardRequest::ACTION_MOVE:
            Move(*unit, plan, request.moveDirection);
            break;
        case UseCardRequest::ACTION_USE:
            processor =
                UseCardRequest::UseCard(*unit, card, request.cardIndex, target, *this, true, true, nullptr);
            break;
        // Equip or reload, told apart by the last argument.
        default:
            UseCardRequest::EquipItem(*unit, card, request.equipSlot,
                                      request.action == UseCardRequest::ACTION_RELOAD);
            break;
    }
    CheckAndApplyStatuses(Status::Type::UnitUseCard, unit);
    unit->SendUnitUseCard(card->id, request.action);
    auto answer = std::make_unique<UseCardResponse>(processor, request.action);
    // Equipping and reloading may come without a target, so the event falls back to the unit's own
    // cell. If the unit has none either, no event is sent, but the answer is still returned.
    const CellData* cell = target != nullptr ? target : unit->GetCell();
    if (cell != nullptr) {
        BroadcastUserEvent(std::make_shared<CardUsedEvent>(unit->id, card->id, cell->i, cell->j, processor,
                                                           request.action, request.cardIndex,
                                                           request.actionPoints, request.equipSlot));
    }
    return answer;
}

// Carries out a plan that PlanMove accepted. canUnitTurn links it to ChangeUnitDirection:
// completed steps or a turn in place grant one turn, and the direction change spends it.
void ServerGameLogic::Move(ServerUnit& unit, const PlannedMove& plan, std::int32_t moveDirection) {
    if (!plan.turnInPlace) {
        if (_level->TakeSteps(unit, plan.path->GetCells(), *plan.target, plan.isJump)) {
            canUnitTurn = true;
        }
        // Enemies on overwatch react after the steps and before the requested turn, so the unit
        // still has its earlier facing.
        CheckAndApplyOverwatch(&unit);
    } else {
        canUnitTurn = true;
    }
    if (canUnitTurn && moveDirection != -1) {
        const auto direction = static_cast<UnitDirection>(moveDirection);
        ChangeUnitDirection(unit.id, direction);
        AddTriggeredEvent(std::make_shared<UnitChangedDirectionEvent>(direction));
    }
}

void ServerGameLogic::ChangeUnitDirection(const ChangeUnitDirectionRequest& request) {
    ServerUnit* unit = _level != nullptr ? _level->FindUnit(request.unitId) : nullptr;
    std::optional<std::string> error =
        CheckActingUnit(*this, unit, request.unitId, request.senderTeam, "ChangeUnitDirectionRequest");
    // Looked at only if the shared check passed, so the first reason found is the one logged.
    if (!error && !IsDirection(static_cast<std::int32_t>(request.direction))) {
        error =
            "ChangeUnitDirectionRequest: no direction " + std::to_string(static_cast<int>(request.direction));
    }
    if (error) {
        Log::Error(*error);
        return;
    }
    // Changed first and broadcast after: if the overload throws because no turn is allowed,
    // nothing is announced.
    ChangeUnitDirection(request.unitId, request.direction);
    BroadcastUserEvent(std::make_shared<UnitChangedDirectionEvent>(request.direction));
}

void ServerGameLogic::EndTurn(const EndTurnRequest& request) {
    // Nobody has the turn (a resumed battle whose current unit was gone): there is no turn to take
    // from anyone, the request only hands it to the first team that can act.
    if (request.unitId <= 0 && _currentUnit == nullptr) {
        PassTurn(0, request.changeTeam);
        return;
    }
    // 0 or less names the current unit.
    ServerUnit* unit =
        request.unitId > 0 ? (_level != nullptr ? _level->FindUnit(request.unitId) : nullptr) : _currentUnit;
    if (std::optional<std::string> error =
            CheckActingUnit(*this, unit, request.unitId, request.senderTeam, "EndTurnRequest")) {
        Log::Error(*error);
        return;
    }
    // Uses the id of the unit found, since the request may hold 0 or less for the current unit.
    PassTurn(unit->id, request.changeTeam);
}

// Needs canUnitTurn and clears it, so a second change without a new grant throws. The grant is
// spent even when no unit has the id.
void ServerGameLogic::ChangeUnitDirection(std::int32_t unitId, UnitDirection direction) {
    if (!canUnitTurn) {
        throw std::runtime_error("Unit can't turn now!");
    }
    if (ServerUnit* unit = _level != nullptr ? _level->FindUnit(unitId) : nullptr) {
        unit->SetDirection(direction);
    }
    canUnitTurn = false;
}

// A dead unit is passed over silently, so callers may use this after an action that could have
// killed it. A null unit is a caller's mistake and throws.
void ServerGameLogic::CheckAndApplyStatuses(Status::Type type, ServerUnit* unit) {
    if (unit == nullptr) {
        throw std::invalid_argument("unit");
    }
    if (unit->health > 0) {
        unit->CheckAndApplyStatuses(type);
    }
}

void ServerGameLogic::CheckAndApplyOverwatch(ServerUnit* unit) {
    if (unit == nullptr) {
        throw std::invalid_argument("unit");
    }
    if (unit->health <= 0) {
        return;
    }
    // A shot may change the list (a death card's spawn): its length is read again on each step.
    const std::vector<ServerUnit*>& units = _level->GetUnits();
    // An index survives the list growing, where an iterator might not. A unit appended during the
    // walk is visited too.
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (units[k]->team != unit->team) {
            units[k]->CheckAndApplyOverwatch(unit);
        }
    }
}

// Gives the level a callback for overwatch shots. It captures this, so it must not be called once
// this object is gone.
void ServerGameLogic::InstallOverwatchShot() {
    _level->SetOverwatchShotHandler(
        [this](ServerUnit& shooter, int equipSlotIndex, const GameData::CardData& card, CellData& target) {
            const CardRecord record = shooter.GetCard(equipSlotIndex);
            auto shot = std::make_shared<CardUsedEvent>(shooter.id, card.id, target.i, target.j, nullptr,
                                                        UseCardRequest::ACTION_USE, -1, 0, 0);
            // Read before the shot is carried out, so the event holds the count from before
            // UseCard runs.
            const std::int32_t ammoLeft =
                shooter.GetEquipment()[static_cast<std::size_t>(equipSlotIndex)].ammoCapacity;
            // Queued ahead of UseCard, so events that the shot itself adds come after the one that
            // announces it. The processor doesn't exist yet and is filled in through the shared
            // pointer on the next step.
            AddTriggeredEvent(std::make_shared<OverwatchUsedEvent>(shot, equipSlotIndex, ammoLeft));
            shot->useCardProcessor =
                UseCardRequest::UseCard(shooter, record, -1, &target, *this, true, true, nullptr);
        });
}

}  // namespace BrasskeepServer
