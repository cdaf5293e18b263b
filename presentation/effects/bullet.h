#pragma once
// Projectiles as the player sees them: the outcome is the rules' and was decided before the shot,
// so a bullet only flies from the muzzle to its aim point and tells the shooter how long that
// takes. Bullets and their spawn and impact effects come from the scene's pool and go back to it.

#include <string>

#include "platform/math/vector.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace BrasskeepClient {

class Bullet : public Platform::Component {
  public:
    float speed = 5.0f;
    float lifeTime = 0.0f;
    // Ends after lifeTime instead of at the aim point.
    bool useLifeTime = false;
    // Effect templates by packaged path; empty for none.
    std::string onSpawnEffect;
    std::string onDestroyEffect;

    void Awake() override;
    void Update() override;
    // The bullet must already sit at the muzzle. Returns the flight time in seconds. A flight ends
    // on the frame its distance left reaches zero (exactly at the aim point, or at once for an aim
    // point at the bullet's own position) or below.
    virtual float Init(Platform::Vector3 target);
    bool IsFlying() const;

  protected:
    virtual void Step(float dt);
    // Counts the flight down, moves the bullet when it moves itself, ends it at its end.
    void BaseStep(float dt);
    void End();

    float _timer = 0.0f;
    float _distance = 0.0f;
    Platform::Vector3 _direction;
    bool _changePosition = true;
};

// Flies a fixed arc that peaks one unit above the straight line halfway.
class BulletGrenade : public Bullet {
  public:
    float Init(Platform::Vector3 target) override;

  protected:
    void Step(float dt) override;

    Platform::Vector3 _position;
    float _overallDistance = 0.0f;
};

// Flies an arc of random height towards a random point around the target.
class BulletMissile : public Bullet {
  public:
    float minTrajectoryOffset = 0.2f;
    float maxTrajectoryOffset = 0.5f;
    // The box around the target in which the aim point is drawn.
    Platform::Vector3 hitAreaSize;

    float Init(Platform::Vector3 target) override;

  protected:
    void Step(float dt) override;

  private:
    Platform::Vector3 CurvePoint(Platform::Vector3 point, float distance) const;

    Platform::Vector3 _position;
    float _overallDistance = 0.0f;
    float _sign = 1.0f;
    float _trajectoryOffset = 0.0f;
};

// A beam from the muzzle to the flying head, drawn by the first line renderer of the bullet's
// hierarchy (a reference field would name the template's renderer in every pooled copy).
class BulletLaser : public Bullet {
  public:
    float Init(Platform::Vector3 target) override;
    void LateUpdate() override;

  private:
    Platform::LineRenderer* Line() const;
};

}  // namespace BrasskeepClient
