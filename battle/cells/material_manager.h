#pragma once
// MaterialManager: the cells' highlight materials, one per Cell::Materials value plus the grid
// material. The first instance found stays for the rest of the run: it leaves its parent and is
// kept across scene loads, so a manager placed in a later scene is never used.

#include <memory>

#include "battle/cells/cell.h"
#include "foundation/client/singleton.h"
#include "platform/render/renderer.h"

namespace BrasskeepClient {

class MaterialManager : public SingletonOneScene<MaterialManager> {
  public:
    // The grid material a scene without one of its own gets.
    static const Platform::Material& DefaultCellGrid();

    std::shared_ptr<Platform::Material> cellGrid;
    std::shared_ptr<Platform::Material> cellMoveNear;
    std::shared_ptr<Platform::Material> cellMoveFar;
    std::shared_ptr<Platform::Material> cellMoveSelected;
    std::shared_ptr<Platform::Material> cellMoveEnd;
    std::shared_ptr<Platform::Material> cellTargetNormal;
    std::shared_ptr<Platform::Material> cellTargetSelected;
    std::shared_ptr<Platform::Material> cellTargetSelectedFriend;
    std::shared_ptr<Platform::Material> cellTargetRadius;
    std::shared_ptr<Platform::Material> cellTargetRadiusFriend;
    std::shared_ptr<Platform::Material> cellTargetRange;
    std::shared_ptr<Platform::Material> cellExtendedRange;

    void Awake() override { IsExists(); }
    // The material of a highlight state; null for a value without one or a material not set.
    const std::shared_ptr<Platform::Material>* Find(Cell::Materials matId) const;

  protected:
    void OnSingletonInit() override;
};

}  // namespace BrasskeepClient
