#pragma once
// ShowUnitsController: the presentation of a group of units that were just spawned. Their meshes
// are hidden from Init on; Update then plays their spawn animation and shows them, lets the camera
// fly a track that shows the group, brings the camera back, and finishes once the camera rests and
// no spawn animation runs. A plain object: its owner calls Update once a frame while it answers
// true. A group of several units gets a focus object of its own for the camera, which dies with
// the presentation (or with the controller).

#include <vector>

#include "battle/views/view_ref.h"
#include "platform/scene/game_object.h"

namespace Platform {
class Transform;
}

namespace BrasskeepClient {

class ICameraMovement;
class IUnit;

class ShowUnitsController {
  public:
    enum class State : int { None = 0, PrepareTrack = 1, StartTrack = 2, ShowTrack = 3, RestoreCamera = 4 };

    explicit ShowUnitsController(ICameraMovement* cameraMovement) : _cameraMovement(cameraMovement) {}
    ~ShowUnitsController();
    ShowUnitsController(const ShowUnitsController&) = delete;
    ShowUnitsController& operator=(const ShowUnitsController&) = delete;

    // Ids without a view in the battle driver are left out.
    void Init(const std::vector<int>& units, bool playTrack, bool playSpawnAnimation);
    // One step; true while the presentation runs.
    bool Update();
    bool HasCameraMovement() const { return static_cast<bool>(_cameraMovement); }
    // Where the camera looks: the one unit itself, or a focus object at the middle of the group,
    // turned like one of them (chosen by the engine's random source) by up to 30 degrees either way.
    // Null without any view.
    Platform::Transform* CalculatePosition();
    void StartTrack(Platform::Transform* node, int trackId, bool oneEnemy);
    State GetState() const { return _state; }
    Platform::GameObject* FocusObject() const { return focus_.Get(); }

  private:
    void DestroyFocus();

    State _state = State::None;
    ViewRef<ICameraMovement> _cameraMovement;
    Platform::ObjectRef<Platform::GameObject> focus_;
    std::vector<int> _units;
    std::vector<ViewRef<IUnit>> _realUnits;
    bool _playTrack = false;
    bool _playSpawnAnimation = false;
    float _delayStartTrack = 0.0f;
};

}  // namespace BrasskeepClient
