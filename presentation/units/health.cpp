/*
 * Paces the floating numbers of a unit: new values wait in queue_, and Update moves one at a time
 * to shown_ once numberInterval seconds have passed since the last. Numbers caused by the unit
 * given to SetDamageManualSpawn are held out of that pacing until ManualDamageSpawn shows them one
 * by one or the hold ends.
 */
#include "presentation/units/health.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace BrasskeepClient {

void Health::SetHealth(int maxHealthValue, int currentHealth) {
    maxHealth = maxHealthValue;
    // The inner max keeps the upper bound at 0 or above, as std::clamp needs: (10, 15) gives 10
    // and (-5, 3) gives 0.
    health = std::clamp(currentHealth, 0, std::max(maxHealthValue, 0));
}

void Health::SetDamageManualSpawn(bool value, int unitId) {
    if (!showNumbers) {
        return;
    }
    manualSpawn_ = value;
    manualUnitId_ = value ? unitId : 0;
    for (Number& n : queue_) {
        n.held = value && n.unitId == unitId;
    }
}

void Health::ManualDamageSpawn(int unitId) {
    if (!showNumbers) {
        return;
    }
    const auto first = std::ranges::find_if(queue_, [unitId](const Number& n) { return n.unitId == unitId; });
    if (first != queue_.end()) {
        Show(static_cast<std::size_t>(first - queue_.begin()));
    }
}

int Health::GetDamageQueueCount() const {
    if (!showNumbers) {
        return 0;
    }
    return static_cast<int>(std::ranges::count_if(queue_, [](const Number& n) { return n.value < 0; }));
}

void Health::AddNumber(int value, int unitId) {
    if (!showNumbers) {
        return;
    }
    queue_.push_back({value, unitId, manualSpawn_ && unitId == manualUnitId_});
}

void Health::Update() {
    sinceLast_ += engine().time().deltaTime();
    // The clock runs on while nothing can be shown, so a number queued after a quiet spell appears
    // at the next Update.
    if (sinceLast_ < numberInterval) {
        return;
    }
    const auto next = std::ranges::find_if(queue_, [](const Number& n) { return !n.held; });
    if (next != queue_.end()) {
        Show(static_cast<std::size_t>(next - queue_.begin()));
    }
}

void Health::Show(std::size_t index) {
    shown_.push_back(queue_[index].value);
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(index));
    sinceLast_ = 0.0f;
}

}  // namespace BrasskeepClient
