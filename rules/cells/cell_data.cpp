#include "rules/cells/cell_data.h"

namespace BrasskeepServer {

void CellData::SetBusy(bool value) {
    if (alwaysBusy && !value) {
        return;
    }
    _isBusy = value;
    if (listener != nullptr) {
        listener->SetBusy(value);
    }
}

void CellData::SetCoverType(CoverType coverType) {
    _coverType = coverType;
    if (listener != nullptr) {
        listener->SetCoverType(coverType);
    }
}

void CellData::SetCanJumpOver(bool canJumpOver) {
    _canJumpOver = canJumpOver;
    if (listener != nullptr) {
        listener->SetCanJumpOver(canJumpOver);
    }
}

void CellData::SetOccupant(ServerUnit* unit) {
    if (unit != nullptr) {
        _occupantsStack.push_back(unit);
    } else if (!_occupantsStack.empty()) {
        _occupantsStack.pop_back();
    }
    SetBusy(!_occupantsStack.empty());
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
