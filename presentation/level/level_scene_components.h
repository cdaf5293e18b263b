#pragma once
// The scene form of a level's designed objects, as the level scenes carry them: the spawners, the
// placed unit views with their editor data, the battle driver's mission settings and the camera
// rig. These hold what a level scene sets on them; their behaviour (spawning views, binding units,
// moving the camera) arrives with the views that use them.

#include <vector>

#include "platform/scene/component.h"

namespace Platform {
class Engine;
}

namespace BrasskeepClient {

// The layers picking looks at: floor tiles and unit views.
inline constexpr int LEVEL_CELL_LAYER = 8;
inline constexpr int LEVEL_UNITS_LAYER = 9;

// The mission settings the offline local server reads when it creates the battle.
class MissionParams : public Platform::Component {
  public:
    int sceneIdReadOnly = 0;
    int minCreepsLevel = 0;
    int maxCreepsLevel = 0;
    int forcedMateId = 0;
    int testMate1 = 0;
    int testMate2 = 0;
    int testHeroArmor = 0;
};

// A level spawner; its child objects mark its spawn cells, one child per cell, standing on it.
// The unit kinds are parallel lists, one entry per kind, as the level file keeps them.
class Spawner : public Platform::Component {
  public:
    int questObjectId = 0;
    int unitsQuestObjectId = 0;
    int spawnUnitsCount = 0;
    int team = 0;
    bool spawnOnStart = true;
    bool spawnPlayer = false;
    int aiBehavior = 0;
    int cameraRotationAngle = -1;
    std::vector<int> spawnCellDirections;  // per spawn cell (child), Up 0, Down 1, Right 2, Left 3
    std::vector<int> spawnUnitDataIds;
    std::vector<int> spawnUnitLevels;
    std::vector<int> spawnUnitWeights;
};

// A unit view placed in the scene. Views bind to the level's placed units by the order of their
// object names: the first name binds the unit with id 1, and so on.
class Unit : public Platform::Component {
  public:
    int questObjectId = 0;
    int team = 0;
};

// Editor data of a placed unit: the scene form of the level file's unit record.
class UnitParams : public Platform::Component {
  public:
    int dataId = 0;
    int creepGroup = 0;
    int aiBehavior = 0;
};

// The battle camera rig; the main camera is its child.
class CameraMovement : public Platform::Component {
  public:
    bool allowZoom = true;
    bool allowRotation = true;
    float minZoom = 0.0f;
    float maxZoom = 0.0f;
};

// The layers and component types a level scene names; call once per engine before loading one.
void RegisterLevelSceneTypes(Platform::Engine& engine);

}  // namespace BrasskeepClient
