#pragma once
// Target selection of one card use. Design note.
//
// - The card-use logic owns one selection per use: SelectLogicFactory picks the kind from the
//   card's selection type (units or the user itself: UnitSelectLogic; cells: CellSelectLogic),
//   Init names the acting unit view, PrepareShowRange the card's area as seen from the unit's
//   front cells. A use the server decided gets its target cell and asks for the affected units;
//   a use the player starts polls UpdateTargetSelection each frame until the choice is made.
// - It paints the scene cells with highlight materials and undoes its own painting in Clear;
//   the show and hide calls are tracked so each toggles once.
// - It reaches the battle through the driver (map, client level, unit views, picking) and the
//   input manager (clicks); the unit view and the cells are looks, kept as references that read
//   null once their objects are gone.

#include <memory>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/views/view_ref.h"
#include "foundation/gamedata/battle/card_data.h"

namespace BrasskeepServer::Areas {
class Area;
}

namespace BrasskeepClient {

class CellMap;
class IUnit;

class SelectLogic {
  public:
    using Materials = Cell::Materials;

    virtual ~SelectLogic();
    SelectLogic(const SelectLogic&) = delete;
    SelectLogic& operator=(const SelectLogic&) = delete;

    void Init(IUnit* unit);
    void PrepareCellMaterials(Materials normalMaterial, Materials selectedMaterial, Materials rangeMaterial,
                              Materials radiusMaterial);
    // The card's area from each front cell of the unit (a larger unit gives several origins).
    void PrepareShowRange(const BrasskeepServer::GameData::CardData* card, int minRange, int maxRange,
                          bool showSelected, bool unobstructed, bool isAttack);
    void SetShowExtendedRange(bool val) { _showExtendedRange = val; }

    // Paints (or unpaints) the cells in range; only a move or jump selection has a range to paint.
    // Throws "No area for select logic" for an area-bound range without a card.
    void ShowRange(bool show);
    void ShowNormal(Cell* cell, bool show);
    void ShowSelected(Cell* cell, bool selected);
    // The range shown in mat; a later hide still clears to none.
    void SetRangeMaterial(Materials mat);
    // Whether a shot from the unit reaches the cell (always, for a card that needs no line of fire).
    bool CanShootTarget(const Cell* target) const;
    // The card's blast radius in cells; a card that throws a unit shows the radius of the card that
    // unit explodes with.
    static int GetCardAffectRadius(const BrasskeepServer::GameData::CardData* card);

    virtual void OnInit() {}
    virtual void OnPrepaired() {}
    virtual void Clear() = 0;
    // True while the player is still choosing.
    virtual bool UpdateTargetSelection() = 0;
    virtual void SetTargetCell(Cell* /*cell*/) {}
    virtual Cell* GetTarget() const = 0;
    // The units the use affects when more than one; empty otherwise (the caller then takes the
    // unit on the target cell).
    virtual std::vector<IUnit*> GetTargets() const { return {}; }

    // The cells the range painting reached, in painting order.
    std::vector<Cell*> ValidCells() const;

  protected:
    SelectLogic();

    bool IsValidCell(const Cell* cell) const;
    // The scene cell of a rules cell, or null.
    static Cell* SceneCell(const BrasskeepServer::CellData* data);

    ViewRef<IUnit> _unit;
    const BrasskeepServer::GameData::CardData* _card = nullptr;  // a table record: lives for the run
    bool _showRange = false;
    bool _showExtendedRange = false;
    bool _showSelected = false;
    bool _isAttack = false;
    int _range = 0;
    std::unique_ptr<BrasskeepServer::Areas::Area> _area;
    std::vector<Platform::ObjectRef<Cell>> _validCells;
    bool _unobstructed = false;
    Materials _noneMaterial = Materials::None;
    Materials _normalMaterial = Materials::TargetNormal;
    Materials _selectedMaterial = Materials::TargetSelected;
    Materials _rangeMaterial = Materials::TargetRange;
    Materials _radiusMaterial = Materials::TargetRadius;
    bool _isShowRange = false;
    bool _isShowExtendedRange = false;

  private:
    void ShowExtendedRange(bool show);
    void SetWalkMaterial(const CellMap& map, Materials material, Cell& sourceCell, int range);
};

class SelectLogicFactory {
  public:
    SelectLogicFactory() = delete;
    // Null for a type outside the three.
    static std::unique_ptr<SelectLogic> Create(BrasskeepServer::GameData::CardData::SelectionType type);
};

}  // namespace BrasskeepClient
