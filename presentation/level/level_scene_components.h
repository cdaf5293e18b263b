#pragma once
// The scene form of a level's designed objects and the battle's scene views, and the names a
// level scene gives them: the spawners, the placed unit views with their editor data, the battle
// driver's mission settings, the camera rig, and the managers of the battle scene (sound,
// effects, weapons, unit views, blood, quest objects).

#include "platform/scene/component.h"
#include "presentation/camera/camera_level_bounds.h"
#include "presentation/camera/camera_movement.h"
#include "presentation/level/mission_params.h"
#include "presentation/level/spawner.h"
#include "presentation/units/unit.h"

namespace Platform {
class Engine;
}

namespace BrasskeepClient {

// The layers picking looks at: floor tiles and unit views.
inline constexpr int LEVEL_CELL_LAYER = 8;
inline constexpr int LEVEL_UNITS_LAYER = 9;

// Editor data of a placed unit: the scene form of the level file's unit record.
class UnitParams : public Platform::Component {
  public:
    int dataId = 0;
    int creepGroup = 0;
    int aiBehavior = 0;
};

// The layers and component types a level scene names; call once per engine before loading one.
void RegisterLevelSceneTypes(Platform::Engine& engine);

}  // namespace BrasskeepClient
