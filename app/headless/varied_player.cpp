/*
 * Replaces or alters some of the computer player's decisions with random ones that should still be
 * legal. Vary is the entry: it may ask OwnChoice, which walks the equipment slots and hands each
 * card to Jump, Equip or Use by its kind. Those try random cells or slots against the rules code
 * and return a finished request, or null when nothing fits, in which case the walk goes on.
 * Nothing here changes the level; the result is only a request. Draws depend on what was tried
 * before, so reordering the checks changes what a seed plays.
 */
#include "app/headless/varied_player.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/core/game_utils.h"
#include "protocol/requests/battle_requests.h"
#include "rules/cards/use_card_processor.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/cell_path.h"
#include "rules/pathfind/path_finder.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;

namespace {

// Cells tried for one card before the player gives it up: a few, not the whole map.
constexpr int kTries = 12;

// The slot must hold a card, since its id is read without a test. A null target leaves the
// request's target cell at its defaults.
std::unique_ptr<UseCardRequest> Request(const ServerUnit& unit, int slot, std::uint8_t action,
                                        const CellData* target) {
    auto request = std::make_unique<UseCardRequest>();
    request->action = action;
    request->unitId = unit.id;
    request->cardIndex = slot;
    request->cardId = unit.GetCard(slot)->id;
    if (target != nullptr) {
        request->targetCellI = target->i;
        request->targetCellJ = target->j;
    }
    return request;
}

}  // namespace

std::unique_ptr<UseCardRequest> VariedPlayer::Vary(ServerUnit& unit,
                                                   std::unique_ptr<UseCardRequest> decision) {
    // About one call in three tries a choice of its own, and a unit that cannot act costs no draw.
    // A choice found here drops the decision, even a null one, so the unit may act where the
    // computer player would have ended the turn.
    if (unit.CanPerformAction() && GameUtils::Random(3) == 0) {
        if (std::unique_ptr<UseCardRequest> own = OwnChoice(unit)) {
            return own;
        }
    }
    // About half of the moves get a random final facing; the target cell stays as decided.
    if (decision != nullptr && decision->action == UseCardRequest::ACTION_MOVE && GameUtils::Random(2) == 0) {
        decision->moveDirection = GameUtils::Random(DIRECTIONS_COUNT);
    }
    return decision;
}

std::unique_ptr<UseCardRequest> VariedPlayer::OwnChoice(ServerUnit& unit) const {
    // A random start with wrap-around visits each slot once without favouring the low ones. With
    // six slots and a start of 4 the order is 4, 5, 0, 1, 2, 3.
    const int first = GameUtils::Random(ServerUnit::EQUIPMENT_SIZE);
    for (int k = 0; k < ServerUnit::EQUIPMENT_SIZE; ++k) {
        const int slot = (first + k) % ServerUnit::EQUIPMENT_SIZE;
        const ServerUnit::CardRecord& card = unit.GetCard(slot);
        if (card == nullptr) {
            continue;
        }
        std::unique_ptr<UseCardRequest> choice;
        // The first matching kind wins, so a jump card is not tried as equipment or for use even
        // when Jump finds no cell.
        if (card->IsJump()) {
            choice = Jump(unit, slot);
        } else if (card->IsEquip()) {
            choice = Equip(unit, slot);
        } else if (card->IsUse() && !card->HasDamage()) {
            choice = Use(unit, slot);
        }
        if (choice != nullptr) {
            return choice;
        }
    }
    return nullptr;
}

CellData* VariedPlayer::DrawCell() const {
    const CellMapData& map = level_.map;
    const int count = map.cellNumI * map.cellNumJ;
    if (count <= 0) {
        return nullptr;
    }
    const int index = GameUtils::Random(count);
    // One draw covers both coordinates. On a map of 5 by 8 cells, index 19 gives i = 19 / 8 = 2
    // and j = 19 % 8 = 3.
    return map.GetCellData(index / map.cellNumJ, index % map.cellNumJ);
}

std::unique_ptr<UseCardRequest> VariedPlayer::Jump(const ServerUnit& unit, int slot) const {
    const ServerUnit::CardRecord& card = unit.GetCard(slot);
    CellData* start = unit.GetCell();
    if (start == nullptr) {
        return nullptr;
    }
    const std::int32_t range = card->GetMovePointsOrJumpRange(unit);
    const bool isTeleport = card->IsTeleport();
    const CellMapData& map = level_.map;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        CellData* target = DrawCell();
        // A rejected cell uses up one of the tries, so a crowded map can end with no jump although
        // a free cell exists.
        if (target == nullptr || target == start || target->IsBusy()) {
            continue;
        }
        // The rules the driver holds a jump to: a line over cells it may pass, a path within reach.
        const bool lineIsClear =
            BulletTracer::TraceNullAndJumpOver(start->i, start->j, target->i, target->j, [&](int i, int j) {
                // A teleport may pass over cells that block a jump, but the traced cells must
                // still exist on the map.
                const CellData* cell = map.GetCellData(i, j);
                return cell != nullptr && (isTeleport || cell->CanJumpOver());
            });
        if (!lineIsClear) {
            continue;
        }
        const std::shared_ptr<const PathFind::CellPath> path =
            PathFind::PathFinder::FindPath(level_, unit, start, target, true, range);
        // A clear line is not enough: the path's total cost must also fit the range. A cost equal
        // to the range is accepted.
        if (path == nullptr || path->GetTotalCostInt() > range) {
            continue;
        }
        std::unique_ptr<UseCardRequest> request = Request(unit, slot, UseCardRequest::ACTION_MOVE, target);
        request->moveDirection = GameUtils::Random(DIRECTIONS_COUNT);
        return request;
    }
    return nullptr;
}

std::unique_ptr<UseCardRequest> VariedPlayer::Use(ServerUnit& unit, int slot) const {
    // The slot's actions are a bit mask; without the use bit no cell is tried.
    if ((unit.GetCardActionsForEquipmentSlot(slot) & UseCardRequest::ACTION_USE) == 0) {
        return nullptr;
    }
    const ServerUnit::CardRecord& card = unit.GetCard(slot);
    std::vector<CellData*> targets;
    const std::vector<ServerUnit*>& units = level_.GetUnits();
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Most cards want a unit: every other try aims at one.
        CellData* target =
            card->IsUseOnSelf() ? unit.GetCell()
            : attempt % 2 == 0 && !units.empty()
                ? units[static_cast<std::size_t>(GameUtils::Random(static_cast<int>(units.size())))]
                      ->GetCell()
                : DrawCell();
        // A picked unit may have no cell, hence the null test. FindTargets must run before
        // HasValidTargets, which reads the list it filled.
        if (target != nullptr &&
            UseCardProcessor::FindTargets(&unit, card.get(), target, &level_, targets) ==
                UseCardProcessor::TargetsRefusal::None &&
            UseCardProcessor::HasValidTargets(*card, targets)) {
            return Request(unit, slot, UseCardRequest::ACTION_USE, target);
        }
    }
    return nullptr;
}

std::unique_ptr<UseCardRequest> VariedPlayer::Equip(const ServerUnit& unit, int slot) const {
    const ServerUnit::CardRecord& card = unit.GetCard(slot);
    const int first = GameUtils::Random(ServerUnit::EQUIPMENT_SIZE);
    for (int k = 0; k < ServerUnit::EQUIPMENT_SIZE; ++k) {
        const int equipSlot = (first + k) % ServerUnit::EQUIPMENT_SIZE;
        // A card cannot be equipped onto the slot it is held in. The request names two slots:
        // cardIndex for where the card is, equipSlot for where it goes.
        if (equipSlot != slot && unit.CanEquipWithReplace(*card, equipSlot)) {
            std::unique_ptr<UseCardRequest> request =
                Request(unit, slot, UseCardRequest::ACTION_EQUIP, unit.GetCell());
            request->equipSlot = equipSlot;
            return request;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepApp
