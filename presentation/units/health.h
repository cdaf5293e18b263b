#pragma once
// The health display of a unit view: the shown values and the queue of damage and heal numbers
// waiting to float up. The numbers show only with a number display (showNumbers); a number held
// for its attacker waits until the attacker's hit releases it.

#include <cstdint>
#include <vector>

#include "battle/views/i_health.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class Health final : public Platform::Component, public IHealth {
  public:
    // One number waiting to show; negative numbers are damage.
    struct Number {
        int value = 0;
        int unitId = 0;  // the unit that caused it; 0 for none
        bool held = false;
    };

    int health = 0;
    int maxHealth = 0;
    bool showNumbers = true;
    // Seconds between two numbers of the queue.
    float numberInterval = 0.3f;

    int GetDisplayedHealth() const override { return health; }
    void SetHealth(int maxHealthValue, int currentHealth) override;
    void SetDamageManualSpawn(bool value, int unitId) override;
    void ManualDamageSpawn(int unitId) override;
    int GetDamageQueueCount() const override;
    void ClearDamageQueue() override { queue_.clear(); }

    // A number caused by that unit (0: none), queued behind the others.
    void AddNumber(int value, int unitId);
    // The numbers shown so far, oldest first.
    const std::vector<int>& ShownNumbers() const { return shown_; }
    const std::vector<Number>& Queue() const { return queue_; }

    void Update() override;

  private:
    void Show(std::size_t index);

    std::vector<Number> queue_;
    std::vector<int> shown_;
    bool manualSpawn_ = false;
    int manualUnitId_ = 0;
    float sinceLast_ = 0.0f;
};

}  // namespace BrasskeepClient
