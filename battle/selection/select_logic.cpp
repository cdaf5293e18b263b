/*
 * Paints the cells a unit's card or move can reach and remembers the painted ones as the valid
 * cells that later highlighting consults. Init binds the unit and must come before
 * PrepareShowRange, which lays the card's area out from that unit's front cells and then calls the
 * OnPrepaired hook. ShowRange paints in one of two ways: it filters the area's cells by traces, or
 * it floods outwards from the unit's cell. The map is fetched from the game driver at each use, so
 * painting is skipped while there is none.
 */
#include "battle/selection/select_logic.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/selection/cell_select_logic.h"
#include "battle/selection/line_of_sight.h"
#include "battle/selection/unit_select_logic.h"
#include "battle/views/i_unit.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "rules/areas/area.h"
#include "rules/areas/area_factory.h"
#include "rules/cells/bullet_tracer.h"
#include "rules/cells/grid_utils.h"

namespace BrasskeepClient {

using BrasskeepServer::GameData::CardData;

namespace {

const CellMap* DriverMap() {
    const GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    return driver != nullptr ? driver->Map() : nullptr;
}

}  // namespace

SelectLogic::SelectLogic() = default;
SelectLogic::~SelectLogic() = default;

void SelectLogic::Init(IUnit* unit) {
    _unit = unit;
    _validCells.clear();
    OnInit();
}

void SelectLogic::PrepareCellMaterials(Materials normalMaterial, Materials selectedMaterial,
                                       Materials rangeMaterial, Materials radiusMaterial) {
    _normalMaterial = normalMaterial;
    _selectedMaterial = selectedMaterial;
    _rangeMaterial = rangeMaterial;
    _radiusMaterial = radiusMaterial;
}

void SelectLogic::PrepareShowRange(const CardData* card, int minRange, int maxRange, bool showSelected,
                                   bool unobstructed, bool isAttack) {
    _range = maxRange;
    _card = card;
    _showSelected = showSelected;
    _unobstructed = unobstructed;
    _isAttack = isAttack;
    _showRange = !isAttack;
    if (card != nullptr) {
        _area = BrasskeepServer::Areas::AreaFactory::Create(card->areaType);
        IUnit* unit = _unit.Get();
        const BrasskeepServer::ServerUnit* rules = unit != nullptr ? unit->GetServerUnit() : nullptr;
        if (_area != nullptr && rules != nullptr) {
            bool additional = false;
            for (const BrasskeepServer::CellData* front : rules->GetFrontCells()) {
                // The front cells end at the first null; entries after it are not read.
                if (front == nullptr) {
                    break;
                }
                // The first front cell passes false and later ones true: two front cells give
                // false, then true, on the same area object.
                _area->Init(front->i, front->j, unit->GetDirection(), minRange, maxRange, additional);
                additional = true;
            }
        }
    }
    // Last, so that an override sees the finished card, area and flags.
    OnPrepaired();
}

void SelectLogic::ShowRange(bool show) {
    // Repeated calls with the same state cost nothing, which lets UpdateTargetSelection ask for
    // the range on every call.
    if (!_showRange || show == _isShowRange) {
        return;
    }
    const CellMap* map = DriverMap();
    IUnit* unit = _unit.Get();
    Cell* unitCell = unit != nullptr ? unit->GetCell() : nullptr;
    const BrasskeepServer::ServerUnit* rules = unit != nullptr ? unit->GetServerUnit() : nullptr;
    // Leaves _isShowRange as it was, so a later call tries again once map, unit and cell are
    // there.
    if (map == nullptr || unitCell == nullptr || rules == nullptr) {
        return;
    }
    // Hiding repeats the same walk with the none material. It reaches the same cells only while
    // the unit's cell, the area and the occupied cells are as they were when shown.
    const Materials material = show ? _rangeMaterial : _noneMaterial;
    if (_unobstructed) {
        if (_area == nullptr) {
            throw std::logic_error("No area for select logic");
        }
        _area->PrepareForIterate();
        int i = 0;
        int j = 0;
        while (_area->GetNextCell(i, j)) {
            Cell* cell = map->GetCell(i, j);
            if (cell == nullptr || !BrasskeepServer::GridUtils::CanUnitOccupyCell(cell->data(), *rules)) {
                continue;
            }
            // This trace asks only whether cells exist along the way; whether they can be shot
            // through is left to CanShootTarget, which tests it just for cards that need it.
            const bool reachable = BrasskeepServer::BulletTracer::TraceNullAndJumpOver(
                unitCell->i, unitCell->j, cell->i, cell->j,
                [map](int x, int z) { return map->IsExist(x, z); });
            if (reachable && CanShootTarget(cell)) {
                cell->SetMaterial(material, false);
                _validCells.emplace_back(cell);
            }
        }
    } else {
        SetWalkMaterial(*map, material, *unitCell, _range);
    }
    _isShowRange = show;
}

// Breadth-first flood in four directions, one unit of distance per step. The queue is first in,
// first out, so a cell is first met at its shortest distance. On open ground a range of 2 paints 1
// + 4 + 8 = 13 cells.
void SelectLogic::SetWalkMaterial(const CellMap& map, Materials material, Cell& sourceCell, int range) {
    const BrasskeepServer::ServerUnit* rules = _unit ? _unit->GetServerUnit() : nullptr;
    struct Entry {
        Cell* cell;
        int distance;
    };
    std::deque<Entry> queue{{&sourceCell, 0}};
    std::vector<const Cell*> queued{&sourceCell};
    while (!queue.empty()) {
        const Entry entry = queue.front();
        queue.pop_front();
        const bool isSource = entry.cell == &sourceCell;
        // Cells are queued untested and judged here: a refused one is neither painted nor
        // expanded, so the flood has to go round it. The source is exempt, or the flood could end
        // at the unit's own cell.
        if (!isSource && (rules == nullptr ||
                          !BrasskeepServer::GridUtils::CanUnitOccupyCell(entry.cell->data(), *rules))) {
            continue;
        }
        entry.cell->SetMaterial(material, isSource);
        _validCells.emplace_back(entry.cell);
        // A cell at exactly the range is painted but not expanded; a range of 0 paints the source
        // alone.
        if (entry.distance >= range) {
            continue;
        }
        const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : around) {
            Cell* next = map.GetCell(entry.cell->i + step[0], entry.cell->j + step[1]);
            // Cells are noted when queued, not when taken out, so one bordering two expanded cells
            // enters the queue once.
            if (next != nullptr && std::find(queued.begin(), queued.end(), next) == queued.end()) {
                queued.push_back(next);
                queue.push_back({next, entry.distance + 1});
            }
        }
    }
}

// Answers true whenever there is nothing to test with: no unit, card, target, map or unit cell, or
// a card that needs no check. Only a failed trace refuses a target.
bool SelectLogic::CanShootTarget(const Cell* target) const {
    const IUnit* unit = _unit.Get();
    const Cell* unitCell = unit != nullptr ? unit->GetCell() : nullptr;
    if (unit == nullptr || _card == nullptr || target == nullptr || !_card->NeedCheckShootable()) {
        return true;
    }
    const CellMap* map = DriverMap();
    if (map == nullptr || unitCell == nullptr) {
        return true;
    }
    return BrasskeepServer::BulletTracer::Trace(unitCell->i, unitCell->j, target->i, target->j,
                                                [map](int x, int z) { return map->IsShootable(x, z); });
}

void SelectLogic::ShowNormal(Cell* cell, bool show) {
    if (cell != nullptr) {
        cell->SetMaterial(show ? _normalMaterial : _noneMaterial, false);
    }
}

void SelectLogic::ShowSelected(Cell* cell, bool selected) {
    if (!_showSelected || cell == nullptr) {
        return;
    }
    cell->SetMaterial(selected ? _selectedMaterial : _normalMaterial, false);
    // The radius is painted for attacks only, as a full square with its corners: r = 1 touches up
    // to 8 cells around the target, r = 2 up to 24.
    const int r = GetCardAffectRadius(_card);
    const CellMap* map = DriverMap();
    if (r <= 0 || !_isAttack || map == nullptr) {
        return;
    }
    for (int di = -r; di <= r; ++di) {
        for (int dj = -r; dj <= r; ++dj) {
            Cell* around = di == 0 && dj == 0 ? nullptr : map->GetCell(cell->i + di, cell->j + dj);
            if (around == nullptr) {
                continue;
            }
            around->SetMaterial(selected ? _radiusMaterial : _normalMaterial, false);
            // A cell outside the valid cells had no range paint to return to, so the normal
            // material just set is taken off again.
            if (!selected && !IsValidCell(around)) {
                around->SetMaterial(Materials::None, false);
            }
        }
    }
}

// Hides first because ShowRange ignores a request for the state it is already in. The given
// material serves this one repaint; the prepared one is put back afterwards.
void SelectLogic::SetRangeMaterial(Materials mat) {
    ShowRange(false);
    const Materials kept = _rangeMaterial;
    _rangeMaterial = mat;
    ShowRange(true);
    _rangeMaterial = kept;
}

// A card that spawns a unit with a death card shows the death card's radius instead of its own. If
// either record is not found, the card's own radius stands; a negative radius counts as 0, which
// ShowSelected treats as no surroundings.
int SelectLogic::GetCardAffectRadius(const CardData* card) {
    if (card == nullptr) {
        return 0;
    }
    BrasskeepServer::GameData::CardsDB::Record deathCard;
    if (const std::int32_t spawnId = card->GetSpawnUnitDataId(); spawnId != 0) {
        const BrasskeepServer::GameData::UnitsDB::Record spawned =
            BrasskeepServer::GameData::UnitsDB::Get(spawnId);
        if (spawned != nullptr && spawned->deathCard != 0) {
            deathCard = BrasskeepServer::GameData::CardsDB::Get(spawned->deathCard);
        }
    }
    const CardData& shown = deathCard != nullptr ? *deathCard : *card;
    return std::max(shown.radius, 0);
}

void SelectLogic::ShowExtendedRange(bool show) {
    if (!_showExtendedRange || show == _isShowExtendedRange) {
        return;
    }
    const CellMap* map = DriverMap();
    const Cell* unitCell = _unit ? _unit->GetCell() : nullptr;
    if (map == nullptr || unitCell == nullptr) {
        return;
    }
    LineOfSight sight;
    // Radius 10 gives 21 lines: the first and last hold one cell, the middle one 21, 221 positions
    // in all. Line offsets run along i and row offsets along j.
    sight.Build(10);
    for (int n = 0; n < sight.GetLinesNum(); ++n) {
        for (int i = unitCell->i + sight.GetXStartOffset(n); i <= unitCell->i + sight.GetXEndOffset(n); ++i) {
            Cell* cell = map->GetCell(i, unitCell->j + sight.GetYOffset(n));
            // Busy cells with full cover that cannot be jumped over are left unpainted; the cells
            // behind them are still painted, as nothing is traced here.
            if (cell == nullptr ||
                (cell->isBusy && cell->coverType == BrasskeepServer::CoverType::Full && !cell->canJumpOver)) {
                continue;
            }
            cell->SetMaterial(show ? Materials::ExtendedRange : Materials::None, cell == unitCell);
        }
    }
    _isShowExtendedRange = show;
}

std::vector<Cell*> SelectLogic::ValidCells() const {
    std::vector<Cell*> cells;
    for (const auto& cell : _validCells) {
        cells.push_back(cell.Get());
    }
    return cells;
}

bool SelectLogic::IsValidCell(const Cell* cell) const {
    return std::any_of(_validCells.begin(), _validCells.end(),
                       [cell](const Platform::ObjectRef<Cell>& c) { return c.Get() == cell; });
}

// Goes from a rules cell to the scene cell at the same position; null without a map or data.
Cell* SelectLogic::SceneCell(const BrasskeepServer::CellData* data) {
    const CellMap* map = DriverMap();
    return map != nullptr && data != nullptr ? map->GetCell(data->i, data->j) : nullptr;
}

// Self and Unit share one logic. Any other type yields null, which the caller has to handle.
std::unique_ptr<SelectLogic> SelectLogicFactory::Create(CardData::SelectionType type) {
    switch (type) {
        case CardData::SelectionType::Self:
        case CardData::SelectionType::Unit:
            return std::make_unique<UnitSelectLogic>();
        case CardData::SelectionType::Cell:
            return std::make_unique<CellSelectLogic>();
    }
    return nullptr;
}

}  // namespace BrasskeepClient
