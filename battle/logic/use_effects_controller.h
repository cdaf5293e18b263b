#pragma once
// UseEffectsController: times the visible effects of one card use to its attack animation:
// projectiles with their flight time, the moment the server's decided use is replayed on the
// client level, the targets' take-damage and death animations, hit effects, damage numbers and
// hit sounds. The card-use logic owns one, prepares it at the first hit moment and passes it every
// hit notification; the controller calls back once, to replay the use, and holds the resulting
// damage numbers back so that they appear one per hit. Units only look.

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/logic/game_logic_events.h"

namespace BrasskeepClient {

class Cell;
class ILogicHost;
class IUnit;

class UseEffectsController {
  public:
    enum class Type : std::uint8_t { BulletsHit = 0, Hit = 1, ColliderHit = 2 };
    struct BulletTimer {
        float timer = 0.0f;       // seconds until the projectile arrives
        IUnit* target = nullptr;  // the first target, or none
    };

    explicit UseEffectsController(ILogicHost& host) : host_(host) {}

    // Ignored when prepared already, or without a user, targets or function.
    void Init(Type type, IUnit* unit, const std::vector<IUnit*>& targets,
              std::function<void()> useActionFunction, bool xRay);
    void Init(Type type, IUnit* unit, const std::vector<Cell*>& targetCells,
              std::function<void()> useActionFunction, bool xRay);
    void OnHitEvent(GameLogicEvents eventId, IUnit* target);
    // Projectiles in flight, every frame of the use.
    void Update();
    void Clear();
    void SetAutoTakeDamageAnim(bool val);

    bool isPrepared() const { return isPrepared_; }
    bool HasBulletsInFlight() const { return !_bulletTimers.empty(); }

  private:
    void Prepare(Type type, IUnit* unit, std::function<void()> useActionFunction, bool xRay);
    void SpawnBullet();
    void CheckAndUseActionIfNeed();
    void HitAll();
    void Hit(IUnit* target);
    void PlayTakeDamageAnim(IUnit& unit);
    void PlayOnHitEffect(IUnit& target);
    void SetAnimationCulling(bool cull);

    ILogicHost& host_;
    bool isPrepared_ = false;
    Type _type = Type::Hit;
    IUnit* _unit = nullptr;
    std::vector<Cell*> _targetCells;
    std::vector<IUnit*> _targets;
    std::vector<IUnit*> _finishedTargets;
    bool _xRay = false;
    std::function<void()> _useActionFunction;
    std::vector<BulletTimer> _bulletTimers;
};

}  // namespace BrasskeepClient
