/*
 * Keeps a cell's occupant stack and passes changes on to the owning map, whose bytes per slot must
 * follow them. The calls to the owner sit here because the header only forward-declares
 * CellMapData.
 */
#include "rules/cells/cell_data.h"

#include "rules/cells/cell_map_data.h"

namespace BrasskeepServer {

void CellData::SetOccupant(ServerUnit* unit) {
    if (unit != nullptr) {
        _occupantsStack.push_back(unit);
    } else if (!_occupantsStack.empty()) {
        _occupantsStack.pop_back();
    }
    Changed();
    SetBusy(!_occupantsStack.empty());
    // When the last unit leaves an always busy cell, the cell stays busy but its slot must go from
    // occupied to closed.
    if (owner_ != nullptr && alwaysBusy_) {
        TellOwnerStanding();  // SetBusy(false) is ignored there, but the occupant changed
    }
}

void CellData::TellOwnerCover() const {
    owner_->CoverChanged(*this);
}

void CellData::TellOwnerStanding() const {
    owner_->StandingChanged(*this);
}

std::string CellData::ToString() const {
    std::string text = "(";
    text += std::to_string(i);
    text += " , ";
    text += std::to_string(j);
    text += ')';
    return text;
}

}  // namespace BrasskeepServer
