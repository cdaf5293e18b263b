/*
 * Builds a battle unit from its data record and level, then keeps its place on the grid, its
 * points and its turn state. The constructor fills the stats, chooses a deck and equips from it;
 * SetCell moves the unit, keeping _cells, the cells it covers, in step with _cell; PrepareForTurn
 * and CheckAndApplyOverwatch share the overwatch state that allows one reaction shot between
 * turns. Listeners hear of changes directly, while the level gets game events, so the LevelData
 * must outlive the unit.
 */
#include "rules/units/server_unit.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "account/account_data.h"
#include "account/operations_calculator.h"
#include "foundation/core/game_utils.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/cell_map_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"

namespace BrasskeepServer {

using GameEvents::GameEventType;

namespace {

// Shared by the constructor and CheckTables, so the check runs the same calculation as the build.
std::int32_t MaxHealthOf(const GameData::UnitData& data, std::int32_t unitLevel) {
    return OperationsCalculator::GetUnitHealth(data.health, unitLevel, data.maxHealthCoeff1,
                                               data.maxHealthCoeff2);
}

// How far up its upgrade chain each card of a mate's level-band deck climbs; 0 for other units.
std::int32_t MateCardSteps(const GameData::UnitData& data, std::int32_t unitLevel,
                           const GameData::UnitData::LevelBand& band) {
    if (!AccountData::IsMateType(static_cast<AccountData::PlayerUnits>(data.playerUnitType))) {
        return 0;
    }
    // A coefficient of 0 or less in the game data means mates never climb.
    const std::int32_t coeff = GameData::GameParameters::mateCardUpgradeCoeff;
    // Whole steps only: level 12 in a band starting at 5 with a coefficient of 3 climbs 7 / 3 = 2.
    // A level below the band gives 0.
    return coeff > 0 ? std::max(0, unitLevel - band.level) / coeff : 0;
}

// Stops early at the top of the chain, where greaterCardId is 0, so asking for more steps than
// there are upgrades yields the last card.
ServerUnit::CardRecord Climb(ServerUnit::CardRecord card, std::int32_t steps) {
    for (std::int32_t step = 0; step < steps && card != nullptr && card->greaterCardId != 0; ++step) {
        card = GameData::CardsDB::Get(card->greaterCardId);
    }
    return card;
}

}  // namespace

// Has no floor at zero, so the caller checks that a round is left.
void ServerUnit::EquipmentSlot::SpendAmmo() {
    if (card != nullptr && !card->InfiniteAmmo()) {
        --ammoCapacity;
    }
}

ServerUnit::ServerUnit(std::int32_t questObjectId, std::int32_t unitId, const GameData::UnitData& data,
                       std::int32_t level, LevelData& levelData, std::int32_t unitTeam,
                       std::int32_t unitDeckId)
    : QuestObjectData(questObjectId),
      id(unitId),
      deckId(unitDeckId),
      team(unitTeam),
      unitLevel(level),
      _levelData(&levelData) {
    playerUnitType = static_cast<AccountData::PlayerUnits>(data.playerUnitType);
    dataId = data.id;
    _type = data.type;
    size = data.size;
    movePoints = data.movePoints;
    defencePoints = data.defencePoints;
    visibilityRange = data.visibilityRange;
    // Depends on unitLevel, which the initialiser list has already set; a new unit starts at full
    // health.
    maxHealth = MaxHealthOf(data, unitLevel);
    health = maxHealth;
    deathCard = GameData::CardsDB::Get(data.deathCard);

    if (deckId == DECK_FROM_LIST_ID) {
        TakeDeckFromLevelBands(data);
    } else if (deckId != PLAYER_DECK_ID) {
        SetDeck(deckId);
    }  // a deck put together card by card has no table entry to look for
    // Runs after the deck is final, so mates equip their upgraded cards. The position in the deck
    // is passed as the slot number.
    for (std::size_t k = 0; k < _deck.size(); ++k) {
        EquipNormal(_deck[k], static_cast<int>(k));
    }

    killedByTeam = -1;
    aiAgressiveBehavior = data.agressiveBehaviorType;
    // Sends a game event that points at this unit, so the stats and equipment are filled in before
    // it.
    ChangeActionPoints(GetActionPointsPerTurn());
    _attacksThisTurn = 0;
    covers.fill(CoverType::None);
}

void ServerUnit::TakeDeckFromLevelBands(const GameData::UnitData& data) {
    const std::optional<GameData::UnitData::LevelBand> band = data.GetLevelBand(unitLevel);
    // With no band for this level the unit is marked as having a hand-assembled deck, and no table
    // deck is loaded.
    if (!band) {
        deckId = PLAYER_DECK_ID;
        return;
    }
    SetDeck(band->deckId);
    aiDifficulty = band->aiDifficulty;
    const std::int32_t steps = MateCardSteps(data, unitLevel, *band);
    if (steps < 1) {
        return;
    }
    // Replaces the pointers in the unit's own list; the card records themselves are constant and
    // stay as they are. SetDeck must have filled the list first.
    for (CardRecord& card : _deck) {
        card = Climb(card, steps);
    }
}

// Goes through the table reads that building such a unit from its level band would make and drops
// the results, so a lookup that throws does so here. Keep it in step with the constructor and
// TakeDeckFromLevelBands.
void ServerUnit::CheckTables(const GameData::UnitData& data, std::int32_t unitLevel) {
    MaxHealthOf(data, unitLevel);
    GameData::CardsDB::Get(data.deathCard);
    const std::optional<GameData::UnitData::LevelBand> band = data.GetLevelBand(unitLevel);
    // No band, or a band whose deck is not in the table, ends the check quietly.
    if (!band || !GameData::DecksDB::Contains(band->deckId)) {
        return;
    }
    const std::int32_t steps = MateCardSteps(data, unitLevel, *band);
    for (const CardRecord& card : GameData::DecksDB::Get(band->deckId)->cards) {
        Climb(card, steps);
    }
}

std::int32_t ServerUnit::GetActionPointsPerTurn() const {
    switch (_type) {
        case UnitType::UnitOneTurn:
        case UnitType::Turret:
        case UnitType::TurretAI:
            return SPECIAL_UNITS_ACTIONS_PER_TURN;
        default:
            // A type added later gets the standard allowance unless it is listed above.
            return ACTIONS_PER_TURN;
    }
}

// Turrets count as movable here, which also makes Trigger's count of nearby units include them. An
// unlisted type is not movable.
bool ServerUnit::IsMovable() const {
    switch (_type) {
        case UnitType::Unit:
        case UnitType::Pet:
        case UnitType::UnitWithAI:
        case UnitType::UnitOneTurn:
        case UnitType::Turret:
        case UnitType::TurretAI:
        case UnitType::Pet_2:
            return true;
        default:
            return false;
    }
}

// The movable types plus Barrel, StaticUnit and SemiStatic.
bool ServerUnit::IsTargetable() const {
    switch (_type) {
        case UnitType::Unit:
        case UnitType::Barrel:
        case UnitType::StaticUnit:
        case UnitType::Pet:
        case UnitType::UnitWithAI:
        case UnitType::SemiStatic:
        case UnitType::UnitOneTurn:
        case UnitType::Turret:
        case UnitType::TurretAI:
        case UnitType::Pet_2:
            return true;
        default:
            return false;
    }
}

// The default runs the other way from the two tests above: an unlisted type is never missed.
// Turrets, though movable, fall in that group.
bool ServerUnit::IsNeverMissTarget() const {
    switch (_type) {
        case UnitType::Unit:
        case UnitType::Pet:
        case UnitType::UnitWithAI:
        case UnitType::UnitOneTurn:
        case UnitType::Pet_2:
            return false;
        default:
            return true;
    }
}

// Types that do not block are never entered as a cell's occupant by SetCell, so they can share a
// cell with another unit.
bool ServerUnit::IsBlockingCell() const {
    switch (_type) {
        case UnitType::Mine:
        case UnitType::Grenade:
        case UnitType::PowerUp:
        case UnitType::Ooze:
            return false;
        default:
            return true;
    }
}

bool ServerUnit::CanVisitTriggerZone() const {
    return _type != UnitType::Chest && IsBlockingCell();
}

void ServerUnit::SetCell(CellData* cell) {
    // Old cells are released before new ones are claimed, because the two sets can overlap. A size
    // 2 unit going from (3,3) to (4,3) keeps (4,3) and (4,4); in the reverse order it would erase
    // itself from them.
    if (_cell != nullptr && IsBlockingCell()) {
        for (CellData* covered : _cells) {
            if (covered == nullptr) {
                continue;
            }
            if (_type == UnitType::StaticUnit) {
                covered->SetAlwaysBusy(true);
            }
            covered->SetOccupant(nullptr);
        }
    }
    // Only one step is remembered, for RestoreCell.
    _prevCell = _cell;
    _cell = cell;
    // Overwrites the list that the release loop above walks, so it cannot move ahead of it.
    FillOccupiedCells(cell, _cells);  // the list keeps its storage from step to step
    if (_cell != nullptr && IsBlockingCell()) {
        for (CellData* covered : _cells) {
            if (covered != nullptr) {
                covered->SetOccupant(this);
            }
        }
    }
    CellMapData::GetCoversForCell(_cell, covers);
    // Comes last, so listeners see the new cell, its occupants and the covers together.
    NotifyListeners(&IUnitEventsListener::OnSetCell);
}

std::vector<CellData*> ServerUnit::GetOccupiedCells(const CellData* cell) const {
    std::vector<CellData*> cells;
    FillOccupiedCells(cell, cells);
    return cells;
}

// The span looks into _cells or into the caller's scratch, so it holds only until the unit changes
// cell or the scratch is used again.
std::span<CellData* const> ServerUnit::OccupiedCellsAt(const CellData* cell, CellsScratch& scratch) const {
    if (cell == _cell) {
        return _cells;
    }
    // A size 1 unit needs one pointer, kept in the scratch itself, so no vector is touched.
    if (cell != nullptr && size == 1) {
        scratch.single = _levelData->map.GetCellData(cell->i, cell->j);
        return {&scratch.single, 1};
    }
    FillOccupiedCells(cell, scratch.cells);
    return scratch.cells;
}

// Same lifetime rule as OccupiedCellsAt. A size 1 unit's front is its own cell whichever way it
// faces; without a cell the span is empty.
std::span<CellData* const> ServerUnit::FrontCells(CellsScratch& scratch) const {
    if (_cell != nullptr && size == 1) {
        scratch.single = _levelData->map.GetCellData(_cell->i, _cell->j);
        return {&scratch.single, 1};
    }
    scratch.cells = GetFrontCells(_cell);
    return scratch.cells;
}

// The given cell is the corner with the lowest i and j. Size 2 at (3,4) yields (3,4), (3,5),
// (4,4), (4,5). Whatever the map returns is stored, nulls included, so users of the list check
// each entry.
void ServerUnit::FillOccupiedCells(const CellData* cell, std::vector<CellData*>& cells) const {
    cells.clear();
    if (cell == nullptr) {
        return;
    }
    const CellMapData& map = _levelData->map;
    for (int di = 0; di < size; ++di) {
        for (int dj = 0; dj < size; ++dj) {
            cells.push_back(map.GetCellData(cell->i + di, cell->j + dj));
        }
    }
}

std::vector<CellData*> ServerUnit::GetFrontCells(const CellData* cell) const {
    std::vector<CellData*> cells;
    if (cell == nullptr) {
        return cells;
    }
    const CellMapData& map = _levelData->map;
    if (size == 1) {
        cells.push_back(map.GetCellData(cell->i, cell->j));
        return cells;
    }
    // Walks the edge the unit faces. For size 2 at (3,4), Up gives (3,5) and (4,5), Right gives
    // (4,4) and (4,5).
    for (int k = 0; k < size; ++k) {
        switch (direction) {
            case Direction::Up:
                cells.push_back(map.GetCellData(cell->i + k, cell->j + size - 1));
                break;
            case Direction::Down:
                cells.push_back(map.GetCellData(cell->i + k, cell->j));
                break;
            case Direction::Right:
                cells.push_back(map.GetCellData(cell->i + size - 1, cell->j + k));
                break;
            case Direction::Left:
                cells.push_back(map.GetCellData(cell->i, cell->j + k));
                break;
        }
    }
    return cells;
}

// Puts back the position and the covered-cell list only; occupants, covers and listeners are not
// touched. A second call changes nothing, since _prevCell stays the same.
void ServerUnit::RestoreCell() {
    if (_cell != nullptr || _prevCell != nullptr) {
        _cell = _prevCell;
        FillOccupiedCells(_cell, _cells);
    }
}

void ServerUnit::SetCover(Direction d, CoverType coverType) {
    // A direction outside the array throws std::out_of_range instead of writing past it.
    covers.at(static_cast<std::size_t>(d)) = coverType;
}

CoverType ServerUnit::GetCoverType(Direction d) const {
    return covers.at(static_cast<std::size_t>(d));
}

CoverType ServerUnit::GetMaxCover() const {
    // Ranks covers by their enum values, so the order of CoverType's values matters. The array has
    // a fixed size and is never empty, so the iterator can be read.
    return *std::ranges::max_element(covers, {}, [](CoverType c) { return static_cast<int>(c); });
}

void ServerUnit::ChangeActionPoints(std::int32_t delta) {
    // Added in 64 bits so that a large delta cannot overflow before the clamp. With 1 point and a
    // delta of -3 the result is 0, while listeners and the event receive -3.
    const std::int64_t points = static_cast<std::int64_t>(_actionPoints) + delta;
    _actionPoints = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(points, 0, std::numeric_limits<std::int32_t>::max()));
    _listeners.ForEach([delta](IUnitEventsListener& l) { l.OnActionPointsChanged(delta); });
    _levelData->SendGameEvent(std::make_shared<GameEvents::GameUnitEventWithValue>(
        GameEventType::UnitActionPointsAdded, this, delta));
}

void ServerUnit::PrepareForTurn() {
    _levelData->SendGameEvent(
        std::make_shared<GameEvents::GameUnitEvent>(GameEventType::UnitPreparedForTurn, this));
    _overwatchState = OverwatchState::None;
    // Statuses act before their durations drop, so one with a single turn left still works this
    // turn.
    CheckAndApplyStatuses(Status::Type::UnitStartTurn);
    // Durations fall for every status, also those that act on card use.
    for (const std::unique_ptr<Status>& status : _statuses) {
        --status->duration;
    }
    _attacksThisTurn = 0;
    _usedCardsInCurrentTurn = 0;
    // Set after the statuses have run, so the turn opens with the full allowance of the unit's
    // type.
    SetActionPoints(GetActionPointsPerTurn());
}

// Goes through the slots in order and fires the first that passes, at most once until
// PrepareForTurn clears the state.
void ServerUnit::CheckAndApplyOverwatch(ServerUnit* unit) {
    if (unit == nullptr) {
        throw std::invalid_argument("unit");
    }
    if (_overwatchState == OverwatchState::Used || unit->IsDead()) {
        return;
    }
    for (int slotIndex = 0; slotIndex < EQUIPMENT_SIZE; ++slotIndex) {
        EquipmentSlot& slot = _equipment[static_cast<std::size_t>(slotIndex)];
        if (!slot.HasCard() || slot.ammoCapacity < 1) {
            continue;
        }
        // Holding its own reference keeps the card alive through the shot, even if the slot
        // changes meanwhile.
        const CardRecord card = slot.card;
        const int percent = card->GetOverwatchPercent();
        // Each slot rolls for itself, and a failed roll passes the chance to the next. The roll
        // comes before the reach test, so it uses up a random number even for a target out of
        // reach.
        if (percent == 0 || GameUtils::Random(100) > percent) {
            continue;
        }
        CellData* targetCell = unit->GetCell();
        if (!GridUtils::CanAttack(*this, _cell, *unit, *card, direction, targetCell) ||
            targetCell == nullptr) {
            continue;
        }
        // State and ammo are settled before the level hears of the shot, so a call made during it
        // returns at the top.
        _overwatchState = OverwatchState::Used;
        slot.SpendAmmo();
        _levelData->OnOverwatchShot(*this, slotIndex, *card, *targetCell);
        return;
    }
}

void ServerUnit::SetOwner(ServerUnit* unitOwner) {
    if (CanHasOwner()) {
        owner = unitOwner;
    }
}

void ServerUnit::SetDeathCard(CardRecord card, std::int32_t modifierVal) {
    deathCard = std::move(card);
    deathCardModifierVal = modifierVal;
}

void ServerUnit::AddVisualUpgrade(int accessoryIndex) {
    _listeners.ForEach([accessoryIndex](IUnitEventsListener& l) { l.AccessoryAdded(accessoryIndex); });
}

void ServerUnit::SetStats(int hp, int /*effort*/, int defence, int /*rage*/, int actionPoints,
                          int /*cardsCount*/, int newVisibilityRange, int deathCardId) {
    // The lookup may throw, so it comes before any change.
    CardRecord newDeathCard = deathCard;
    // 0 removes the death card, a positive id replaces it, a negative one keeps it.
    if (deathCardId == 0) {
        newDeathCard = nullptr;
    } else if (deathCardId > 0) {
        newDeathCard = GameData::CardsDB::Get(deathCardId);
    }
    // A value out of range is ignored, not clamped: 50 against a maximum of 40 leaves health as it
    // was, while 0 is accepted.
    if (hp >= 0 && hp <= maxHealth) {
        health = hp;
    }
    if (defence >= 0 && defence <= MAX_DEFENCE_POINTS) {
        defencePoints = defence;
    }
    if (actionPoints >= 0) {
        SetActionPoints(actionPoints);
    }
    if (newVisibilityRange >= 0) {
        visibilityRange = newVisibilityRange;
    }
    deathCard = std::move(newDeathCard);
    NotifyListeners(&IUnitEventsListener::OnSetStats);
}

// Takes the listener method as a pointer, so one helper serves the notifications that have no
// arguments.
void ServerUnit::NotifyListeners(void (IUnitEventsListener::*slot)()) {
    _listeners.ForEach([slot](IUnitEventsListener& l) { (l.*slot)(); });
}

}  // namespace BrasskeepServer
