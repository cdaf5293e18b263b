#pragma once
// Moves and turns one transform to a destination pose over a fixed time with a quintic ease-out.
// The owner calls Update once per frame.

#include "platform/math/quaternion.h"
#include "platform/scene/game_object.h"

class SmoothMovement {
  public:
    enum class RotateDirection { SHORTEST = 0, CLOCKWISE = 1, ANTICLOCKWISE = 2 };

    SmoothMovement() = default;

    // Does nothing for a moveTime of 0 or less or a missing transform. dropVelocity has no effect.
    void Prepare(Platform::Transform* transform, Platform::Vector3 destination, Platform::Quaternion rotation,
                 float moveTime, bool local, bool dropVelocity = false);
    // Advances by the engine's scaled frame time; true while moving or turning.
    bool Update();
    bool Update(float deltaTime);
    void SetRotateDirection(RotateDirection direction) { _rotateDirection = direction; }
    void SetUseSmooth(bool useSmooth) { _useSmooth = useSmooth; }
    bool IsMove() const { return _isMove; }
    void Stop() { _isMove = false; }
    float progress() const { return _progress; }

  private:
    void PrepareMove(Platform::Vector3 destination);
    void PrepareRotation(Platform::Quaternion rotation);
    bool UpdateMove(Platform::Transform& transform);
    bool UpdateRotation(Platform::Transform& transform, float deltaTime);
    static void ConvertToRotateDirection(RotateDirection direction, Platform::Vector3& start,
                                         Platform::Vector3& end);
    Platform::Vector3 Position(const Platform::Transform& t) const {
        return _local ? t.localPosition() : t.position();
    }
    Platform::Quaternion Rotation(const Platform::Transform& t) const {
        return _local ? t.localRotation() : t.rotation();
    }

    float _breakDistance = 0.01f;
    float _rotationBreakTime = 0.0001f;
    // Held by its object, so a transform destroyed mid-move just ends the move.
    Platform::ObjectRef<Platform::GameObject> _transform;
    bool _local = false;
    float _moveTime = 0.0f;
    Platform::Vector3 _destination;
    Platform::Vector3 _direction;
    float _distance = 0.0f;
    float _currentDistance = 0.0f;
    Platform::Quaternion _destinationRotation;
    Platform::Quaternion _startRotation;
    float _currentRotateTime = 0.0f;
    float _timer = 0.0f;
    float _progress = 0.0f;
    bool _useSmooth = true;
    RotateDirection _rotateDirection = RotateDirection::SHORTEST;
    bool _isMove = false;
};
