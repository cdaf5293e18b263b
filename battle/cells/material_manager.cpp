/*
 * Gives each highlight state its material slot and sets up the instance that outlives scene loads.
 * Find hands out the address of a member pointer, so a caller sees the slot as it is now, and that
 * address is good only while the manager lives.
 */
#include "battle/cells/material_manager.h"

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

const Platform::Material& MaterialManager::DefaultCellGrid() {
    // The stand-in has no material files: the plain grid look is made here, a faint white.
    static const Platform::Material grid{nullptr, Platform::Color{1.0f, 1.0f, 1.0f, 0.25f}};
    return grid;
}

// Two results mean no material: nullptr for a value outside the cases, and the address of an empty
// pointer for a slot nobody filled.
const std::shared_ptr<Platform::Material>* MaterialManager::Find(Cell::Materials matId) const {
    switch (matId) {
        case Cell::Materials::None:
            return &cellGrid;
        case Cell::Materials::MoveNear:
            return &cellMoveNear;
        case Cell::Materials::MoveFar:
            return &cellMoveFar;
        case Cell::Materials::MoveSelected:
            return &cellMoveSelected;
        case Cell::Materials::MoveEnd:
            return &cellMoveEnd;
        case Cell::Materials::TargetNormal:
            return &cellTargetNormal;
        case Cell::Materials::TargetSelected:
            return &cellTargetSelected;
        case Cell::Materials::TargetSelectedFriend:
            return &cellTargetSelectedFriend;
        case Cell::Materials::TargetRadius:
            return &cellTargetRadius;
        case Cell::Materials::TargetRadiusFriend:
            return &cellTargetRadiusFriend;
        case Cell::Materials::TargetRange:
            return &cellTargetRange;
        case Cell::Materials::ExtendedRange:
            return &cellExtendedRange;
    }
    return nullptr;
}

void MaterialManager::OnSingletonInit() {
    transform().SetParent(nullptr);
    engine().DontDestroyOnLoad(gameObject());
    // A grid material that is already set is kept. Otherwise the slot gets its own copy, so
    // changing it leaves the shared default alone.
    if (cellGrid == nullptr) {
        cellGrid = std::make_shared<Platform::Material>(DefaultCellGrid());
    }
}

}  // namespace BrasskeepClient
