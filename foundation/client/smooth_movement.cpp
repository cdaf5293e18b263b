/*
 * Moves and turns one object to a target pose over a set time. Prepare records the start, the
 * target and the duration; Update must then be called every frame until it returns false. Each
 * call advances a shared timer and eased progress, from which UpdateMove and UpdateRotation work
 * independently, and the motion ends when both have finished or the object is gone.
 */
#include "foundation/client/smooth_movement.h"

#include <cmath>

#include "foundation/core/log.h"
#include "platform/core/engine.h"

void SmoothMovement::Prepare(Platform::Transform* transform, Platform::Vector3 destination,
                             Platform::Quaternion rotation, float moveTime, bool local,
                             bool /*dropVelocity*/) {
    // Rejected arguments leave a motion already under way untouched. A positive time also matters
    // later, because the progress divides by it.
    if (moveTime <= 0.0f || transform == nullptr) {
        return;
    }
    _local = local;
    _moveTime = moveTime;
    _transform = &transform->gameObject();
    PrepareMove(destination);
    PrepareRotation(rotation);
    _timer = 0.0f;
    _isMove = true;
}

void SmoothMovement::PrepareMove(Platform::Vector3 destination) {
    _destination = destination;
    _direction = destination - Position(_transform->transform());
    // The length must be taken before the vector is normalized.
    _distance = _direction.magnitude();
    _currentDistance = 0.0f;
    _direction = _direction.normalized();
}

void SmoothMovement::PrepareRotation(Platform::Quaternion rotation) {
    _destinationRotation = rotation;
    _startRotation = Rotation(_transform->transform());
    // Equal rotations start with their time used up, so UpdateRotation finishes at once.
    _currentRotateTime = _startRotation == _destinationRotation ? _moveTime : 0.0f;
}

bool SmoothMovement::Update() {
    return Update(Platform::Engine::Current().time().deltaTime());
}

bool SmoothMovement::Update(float deltaTime) {
    if (!_isMove) {
        return false;
    }
    Platform::GameObject* object = _transform.Get();
    if (object == nullptr) {
        _isMove = false;
        return false;
    }
    _timer += deltaTime;
    // Fast start, gentle stop: halfway through the time the progress is already 1 - 0.5^5 =
    // 0.96875, and it reaches 1 when the timer equals _moveTime.
    _progress = static_cast<float>(1.0 + std::pow(static_cast<double>(_timer) / _moveTime - 1.0, 5.0));
    // Both results are stored first so that a move still running cannot short-circuit the
    // rotation.
    const bool moving = UpdateMove(object->transform());
    const bool turning = UpdateRotation(object->transform(), deltaTime);
    _isMove = moving || turning;
    return _isMove;
}

bool SmoothMovement::UpdateMove(Platform::Transform& transform) {
    if (_distance <= 0.0f) {
        return false;
    }
    float covered = _distance * _progress;
    float step = covered - _currentDistance;
    bool arrived = false;
    if (_distance - covered < _breakDistance) {
        step += _distance - covered;
        covered = _distance;
        arrived = true;
    }
    _currentDistance = covered;
    if (arrived) {
        // The steps add up to the destination only approximately in floats: land on it exactly.
        _local ? transform.SetLocalPosition(_destination) : transform.SetPosition(_destination);
        _distance = 0.0f;
        return false;
    }
    // Only the increment is added, so a displacement from elsewhere survives until arrival sets
    // the exact destination.
    const Platform::Vector3 delta = _direction * step;
    _local ? transform.SetLocalPosition(transform.localPosition() + delta)
           : transform.SetPosition(transform.position() + delta);
    return true;
}

bool SmoothMovement::UpdateRotation(Platform::Transform& transform, float deltaTime) {
    if (_currentRotateTime >= _moveTime) {
        return false;
    }
    _currentRotateTime = _useSmooth ? _moveTime * _progress : _currentRotateTime + deltaTime;
    if (_moveTime - _currentRotateTime < _rotationBreakTime) {
        _currentRotateTime = _moveTime;
    }
    const float t = _currentRotateTime / _moveTime;
    Platform::Quaternion rotation;
    if (_rotateDirection == RotateDirection::SHORTEST) {
        rotation = t >= 1.0f ? _destinationRotation
                             : Platform::Quaternion::Slerp(_startRotation, _destinationRotation, t);
    } else {
        Platform::Vector3 start = _startRotation.eulerAngles();
        Platform::Vector3 end = _destinationRotation.eulerAngles();
        ConvertToRotateDirection(_rotateDirection, start, end);
        // This branch turns yaw alone and sets pitch and roll to zero. Clockwise from 350 to 10,
        // the end becomes 370, so t = 0.5 gives 360 instead of swinging back through 180.
        rotation = Platform::Quaternion::Euler(0.0f, start.y + (end.y - start.y) * t, 0.0f);
    }
    _local ? transform.SetLocalRotation(rotation) : transform.SetRotation(rotation);
    return _currentRotateTime < _moveTime;
}

void SmoothMovement::ConvertToRotateDirection(RotateDirection direction, Platform::Vector3& start,
                                              Platform::Vector3& end) {
    for (int axis = 0; axis < 3; ++axis) {
        if (direction == RotateDirection::CLOCKWISE) {
            if (end[axis] < start[axis]) {
                end[axis] += 360.0f;
            }
        } else {
            BrasskeepServer::Log::Error("Anticlockwise not implemented");
        }
    }
}
