/*
 * Flies projectiles from where they stand to an aim point and swaps them for an impact effect at
 * the end. Init sets the direction and the distance left; Update then calls the virtual Step,
 * which places the bullet on its path and hands over to BaseStep for the countdown and the ending.
 * The arcing variants clear _changePosition and track the straight line in their own _position,
 * adding the height on top. Awake leaves the component disabled, so nothing moves until Init runs.
 */
#include "presentation/effects/bullet.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/math/mathf.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/spawn_object_manager.h"

namespace BrasskeepClient {

using Platform::GameObject;
using Platform::Vector3;

namespace {

const GameObject* EffectTemplate(Platform::Engine& engine, const std::string& path) {
    return path.empty() ? nullptr : engine.templates().TryLoad(path);
}

void SpawnEffectAt(const GameObject* effect, const Platform::Transform& at) {
    if (effect != nullptr && SpawnObjectManager::IsExists()) {
        SpawnObjectManager::Instance()->Spawn(effect, at.position(), at.rotation());
    }
}

}  // namespace

void Bullet::Awake() {
    SetEnabled(false);
    if (SpawnObjectManager::IsExists()) {
        SpawnObjectManager& pool = *SpawnObjectManager::Instance();
        pool.CreateObjectsPool(EffectTemplate(engine(), onDestroyEffect),
                               SpawnObjectManager::DEFAULT_POOL_SIZE);
        pool.CreateObjectsPool(EffectTemplate(engine(), onSpawnEffect),
                               SpawnObjectManager::DEFAULT_POOL_SIZE);
    }
}

void Bullet::Update() {
    Step(engine().time().deltaTime());
}

// End does not disable the component, so the object's active flag is checked as well.
bool Bullet::IsFlying() const {
    return enabled() && gameObject().activeSelf();
}

// Restarts all flight state, so a bullet reused from the pool carries nothing over. The magnitude
// must be taken before the direction is normalized. A target 10 units away at speed 5 gives 2
// seconds; a speed of zero or less gives 0.
float Bullet::Init(Vector3 target) {
    SetEnabled(true);
    _direction = target - transform().position();
    _distance = _direction.magnitude();
    _direction = _direction.normalized();
    _timer = 0.0f;
    SpawnEffectAt(EffectTemplate(engine(), onSpawnEffect), transform());
    return speed > 0.0f ? _distance / speed : 0.0f;
}

void Bullet::Step(float dt) {
    BaseStep(dt);
}

void Bullet::BaseStep(float dt) {
    _timer += dt;
    if (_distance > 0.0f) {
        if (_changePosition) {
            transform().SetPosition(transform().position() + _direction * (speed * dt));
        }
        _distance -= speed * dt;
    }
    // With useLifeTime a bullet that has covered its distance stays in place until the timer
    // passes lifeTime.
    const bool ended = useLifeTime ? _timer > lifeTime : (_distance <= 0.0f || speed <= 0.0f);
    if (ended) {
        End();
    }
}

void Bullet::End() {
    // The effect takes its pose from this transform, so it is spawned before the object is given
    // up.
    SpawnEffectAt(EffectTemplate(engine(), onDestroyEffect), transform());
    if (SpawnObjectManager::IsExists()) {
        SpawnObjectManager::Instance()->DestroyObject(&gameObject());
    } else {
        engine().Destroy(gameObject());
    }
}

float BulletGrenade::Init(Vector3 target) {
    const float time = Bullet::Init(target);
    _position = transform().position();
    _overallDistance = _distance;
    _changePosition = false;
    return time;
}

void BulletGrenade::Step(float dt) {
    // The guard also keeps a zero-length flight from dividing by an _overallDistance of 0.
    if (_distance > 0.0f) {
        _position = _position + _direction * (speed * dt);
        // The sine runs from 0 through 1 and back to 0: with 5 of 10 units left it is sin(0.5 *
        // PI) = 1, the peak.
        const float h = std::sin((1.0f - _distance / _overallDistance) * Platform::Mathf::PI);
        transform().SetPosition(_position + Vector3(0.0f, h, 0.0f));
    }
    BaseStep(dt);
}

float BulletMissile::Init(Vector3 target) {
    Platform::EngineRandom& random = engine().random();
    const Vector3 half = hitAreaSize * 0.5f;
    const Vector3 aim(target.x + random.Range(-half.x, half.x), target.y + random.Range(-half.y, half.y),
                      target.z + random.Range(-half.z, half.z));
    // Bullet::Init measures the distance to the scattered point, so the returned time fits the
    // real flight and not the nominal target.
    const float time = Bullet::Init(aim);
    _position = transform().position();
    _overallDistance = _distance;
    _changePosition = false;
    _sign = 1.0f;
    _trajectoryOffset = random.Range(minTrajectoryOffset, maxTrajectoryOffset);
    return time;
}

// Lifts a point of the straight line onto the arc for the given distance left. With 2.5 of 10
// units left and an offset of 0.4 the height is sin(0.75 * PI) * 0.4, about 0.28.
Vector3 BulletMissile::CurvePoint(Vector3 point, float distance) const {
    const float h =
        _sign * std::sin((1.0f - distance / _overallDistance) * Platform::Mathf::PI) * _trajectoryOffset;
    return point + Vector3(0.0f, h, 0.0f);
}

void BulletMissile::Step(float dt) {
    if (_distance > 0.0f) {
        _position = _position + _direction * (speed * dt);
        transform().SetPosition(CurvePoint(_position, _distance));
        constexpr float kAhead = 0.0001f;
        // Aims the nose along the curve by looking at a point slightly further on. Both the
        // position and the distance left shift by the same amount, which keeps that point on the
        // arc.
        transform().LookAt(CurvePoint(_position + _direction * (speed * kAhead), _distance - speed * kAhead));
    }
    BaseStep(dt);
}

Platform::LineRenderer* BulletLaser::Line() const {
    return gameObject().GetComponentInChildren<Platform::LineRenderer>(true);
}

float BulletLaser::Init(Vector3 target) {
    const float time = Bullet::Init(target);
    if (Platform::LineRenderer* line = Line()) {
        // Both ends start at the muzzle, which also wipes the beam a reused bullet had from its
        // last flight. Point 0 then stays there.
        line->SetPositionCount(2);
        line->SetPosition(0, transform().position());
        line->SetPosition(1, transform().position());
    }
    return time;
}

// Runs after Update has moved the bullet, so the beam's end matches the head in the same frame.
void BulletLaser::LateUpdate() {
    if (Platform::LineRenderer* line = Line(); line != nullptr && line->positionCount() >= 2) {
        line->SetPosition(1, transform().position());
    }
}

}  // namespace BrasskeepClient
