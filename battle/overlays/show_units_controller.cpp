/*
 * Runs the presentation as a state machine that Update advances by at most one state per call:
 * PrepareTrack, StartTrack, ShowTrack, RestoreCamera, then None. Init fills the unit list and
 * hides the meshes; the later states read that list again and skip views that have gone. Missing
 * cameras, tracks or views do not stop the sequence, they only leave its waits with nothing to
 * wait for.
 */
#include "battle/overlays/show_units_controller.h"

#include <algorithm>
#include <limits>

#include "battle/driver/game_logic.h"
#include "battle/views/i_camera_movement.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "foundation/client/direction_utils.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

using Platform::Vector3;

ShowUnitsController::~ShowUnitsController() {
    DestroyFocus();
}

void ShowUnitsController::DestroyFocus() {
    // The controller may outlive the engine; then there is nothing to destroy the object with, and
    // only the reference is dropped.
    if (Platform::GameObject* focus = focus_.Get(); focus != nullptr && Platform::Engine::HasCurrent()) {
        Platform::Engine::Current().DestroyImmediate(*focus);
    }
    focus_ = nullptr;
}

void ShowUnitsController::Init(const std::vector<int>& units, bool playTrack, bool playSpawnAnimation) {
    _playTrack = playTrack;
    _playSpawnAnimation = playSpawnAnimation;
    // Set before the empty check, so an Init without units ends a running presentation and the
    // next Update answers false.
    _state = State::None;
    _delayStartTrack = 0.0f;
    if (units.empty()) {
        return;
    }
    _state = State::PrepareTrack;
    _units = units;
    _realUnits.clear();
    // Without a driver the list stays empty, yet the states still run through to None.
    const GameLogic* driver = GameLogic::IsExists() ? GameLogic::Instance() : nullptr;
    for (const int id : units) {
        if (IUnit* view = driver != nullptr ? driver->FindUnit(id) : nullptr) {
            _realUnits.emplace_back(view);
        }
    }
    for (const ViewRef<IUnit>& unit : _realUnits) {
        if (IUnitAnimation* animation = unit->GetAnimation()) {
            animation->TurnOffMesh();
        }
    }
}

bool ShowUnitsController::Update() {
    switch (_state) {
        case State::PrepareTrack:
            for (const ViewRef<IUnit>& unit : _realUnits) {
                IUnitAnimation* animation = unit ? unit->GetAnimation() : nullptr;
                if (animation == nullptr) {
                    continue;
                }
                if (_playSpawnAnimation) {
                    if (Platform::Animator* animator = animation->GetAnimator()) {
                        // A culled animator can stand still while its unit is off screen, and
                        // RestoreCamera waits for the spawn animations to end. The mode is
                        // therefore changed before Spawn.
                        animator->cullingMode = Platform::AnimatorCullingMode::AlwaysAnimate;
                    }
                    animation->Spawn();
                }
                animation->TurnOnMesh();
            }
            _delayStartTrack = 0.0f;
            _state = State::StartTrack;
            break;
        case State::StartTrack:
            // The delay starts at 0, so the first frame with time passing starts the track: 0 -
            // 0.016 is below 0. A frame with a delta of 0 stays in this state.
            _delayStartTrack -= Platform::Engine::Current().time().deltaTime();
            if (_delayStartTrack < 0.0f) {
                _delayStartTrack = 0.0f;
                StartTrack(CalculatePosition(), -1, false);
            }
            break;
        case State::ShowTrack:
            // Holds here while the camera flies. Without a camera, the state passes on at the next
            // Update.
            if (_cameraMovement && _cameraMovement->IsMove()) {
                break;
            }
            if (_playTrack && _cameraMovement) {
                _cameraMovement->RestoreTransform(true);
            }
            _state = State::RestoreCamera;
            break;
        case State::RestoreCamera: {
            // The camera's way back and the spawn animations run side by side, and the slower one
            // decides when the presentation ends.
            const bool spawning =
                std::any_of(_realUnits.begin(), _realUnits.end(), [](const ViewRef<IUnit>& unit) {
                    const IUnitAnimation* animation = unit ? unit->GetAnimation() : nullptr;
                    return animation != nullptr && animation->IsSpawn();
                });
            if ((_cameraMovement && _cameraMovement->IsMove()) || spawning) {
                break;
            }
            // Kept until the camera rests, because the focus's transform was handed to the camera
            // as its track node.
            DestroyFocus();
            if (_playSpawnAnimation) {
                for (const ViewRef<IUnit>& unit : _realUnits) {
                    IUnitAnimation* animation = unit ? unit->GetAnimation() : nullptr;
                    if (Platform::Animator* animator =
                            animation != nullptr ? animation->GetAnimator() : nullptr) {
                        // Set outright to CullCompletely, not to a remembered earlier mode.
                        animator->cullingMode = Platform::AnimatorCullingMode::CullCompletely;
                    }
                }
            }
            _state = State::None;
            break;
        }
        case State::None:
            break;
    }
    // The call that reaches None already answers false, so the owner's last call is the one that
    // cleans up.
    return _state != State::None;
}

Platform::Transform* ShowUnitsController::CalculatePosition() {
    // Collected afresh, as views may have gone since Init; the count of those left decides between
    // a unit's own transform and a focus object.
    std::vector<IUnit*> views;
    for (const ViewRef<IUnit>& unit : _realUnits) {
        if (unit) {
            views.push_back(unit.Get());
        }
    }
    if (views.empty()) {
        return nullptr;  // nothing to look at
    }
    if (views.size() == 1) {
        return &views.front()->GetTransform();
    }
    // Starting from the opposite extremes, the first position replaces both corners. The focus is
    // the middle of the bounding box, not the average: units at x = 0, 1 and 10 give 5.
    constexpr float kMax = std::numeric_limits<float>::max();
    Vector3 low{kMax, kMax, kMax};
    Vector3 high{-kMax, -kMax, -kMax};
    for (IUnit* view : views) {
        const Vector3 p = view->GetTransform().position();
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    Platform::Engine& engine = Platform::Engine::Current();
    // A repeated call replaces the earlier focus, so a transform returned before must not be used
    // afterwards.
    DestroyFocus();
    Platform::GameObject& focus = engine.CreateObject("ShowUnitsFocus");
    focus_ = &focus;
    focus.transform().SetPosition((low + high) * 0.5f);
    const int chosen = engine.random().Range(0, static_cast<int>(views.size()));
    Vector3 angles = views[static_cast<std::size_t>(chosen)]->GetTransform().eulerAngles();
    const float yaw = Utils::ClampAngle(angles.y);
    // Only the yaw is varied; pitch and roll stay those of the chosen unit. A yaw of 90 gives a
    // value between 60 and 120.
    angles.y = engine.random().Range(yaw - 30.0f, yaw + 30.0f);
    focus.transform().SetEulerAngles(angles);
    return &focus.transform();
}

void ShowUnitsController::StartTrack(Platform::Transform* node, int trackId, bool /*oneEnemy*/) {
    if (_playTrack && _cameraMovement && node != nullptr) {
        // The first unit's type stands for the whole group, with Mecanim when that unit or its
        // animation is absent.
        IUnitAnimation* animation =
            _realUnits.empty() || !_realUnits.front() ? nullptr : _realUnits.front()->GetAnimation();
        const IUnitAnimation::UnitType type =
            animation != nullptr ? animation->GetUnitType() : IUnitAnimation::UnitType::Mecanim;
        _cameraMovement->StartShowTrackMove({node}, trackId, type, false);
    }
    // Entered even when no track was started, as Update would otherwise call StartTrack again
    // every frame.
    _state = State::ShowTrack;
}

}  // namespace BrasskeepClient
