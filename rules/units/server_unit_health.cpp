// ServerUnit: damage, healing, defence, death and revive.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

// Sets health first, then tells the listeners of the damage and of a death, then sends the level
// its UnitDied event. A miss leaves health alone, but the listeners still hear it, with
// MISS_DAMAGE as the amount.
void ServerUnit::Damage(int damage, ServerUnit* user, const CardRecord& card, int missDamagePercent) {
    const std::int32_t old = health;
    std::int32_t dealt = 0;
    if (damage != MISS_DAMAGE) {
        // In 64 bits: a hit on a unit far below 0, or a negative hit, must not overflow.
        const std::int64_t fresh = static_cast<std::int64_t>(old) - damage;
        health = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            fresh, std::numeric_limits<std::int32_t>::min() + 1, std::numeric_limits<std::int32_t>::max()));
        // A killing blow counts for the health that was left: 15 damage on a unit with 10 health
        // leaves -5 and credits 10, while 4 damage credits 4.
        dealt = health > 0 ? damage : old;
    }
    // Death is the step from above 0 to 0 or below, so a further hit on a dead unit does not
    // announce it again.
    const bool killed = damage != MISS_DAMAGE && old > 0 && health <= 0;
    const GameData::CardData* cardData = card.get();
    _listeners.ForEach([&](IUnitEventsListener& l) {
        l.OnDamageReceived(damage, user, cardData, missDamagePercent);
        if (killed) {
            l.OnDeath();
        }
    });
    if (killed) {
        if (user != nullptr) {
            // A user that is itself dead passes the kill on to the team that killed it. While a
            // status plays, its userTeam takes the kill instead.
            killedByTeam = user->IsDead() ? user->killedByTeam : user->team;
            if (_currentStatus != nullptr) {
                killedByTeam = _currentStatus->userTeam;
            }
        }
        _levelData->SendGameEvent(std::make_shared<GameEvents::GameUnitDiedEvent>(
            GameEvents::GameEventType::UnitDied, this, user, card));
    }
    if (user != nullptr) {
        user->_totalDamageThisAction += dealt;
    }
}

// Deals exactly the health left, so a living unit ends at 0 and dies through Damage. The unit
// types listed first do not set this off, but a null user does.
void ServerUnit::Interact(ServerUnit* user) {
    if (user != nullptr) {
        switch (user->_type) {
            case UnitType::Chest:
            case UnitType::Mine:
            case UnitType::Grenade:
            case UnitType::PowerUp:
            case UnitType::Ooze:
                return;
            default:
                break;
        }
    }
    if ((IsMine() || IsGrenade()) && _levelData->GetServerLogic() != nullptr) {
        _levelData->GetServerLogic()->AddKillUnitsEvent(id, false);
    }
    Damage(health, user, nullptr, -1);
}

// The fraction is cut off: 2 of 3 gives 66, and a living unit with 1 of 300 gives 0, so 0 does not
// prove death.
std::int32_t ServerUnit::GetHealthPercent() const {
    if (maxHealth == 0) {
        return 0;
    }
    const float percent = static_cast<float>(health) / static_cast<float>(maxHealth) * 100.0f;
    return static_cast<std::int32_t>(percent);
}

// The dead are not healed; Revive raises them. Listeners hear the amount asked for, not the gain:
// 7 on a unit with 28 of 30 fills it to 30 and reports 7.
void ServerUnit::Heal(int hp, ServerUnit* user, const CardRecord& card, bool healInPercents) {
    if (health <= 0) {
        return;
    }
    if (hp > 0 && healInPercents) {
        const std::int64_t amount = static_cast<std::int64_t>(hp) * maxHealth / 100;
        // An amount beyond int32 cannot be told; it fills the unit, so tell the health gained.
        hp = std::in_range<int>(amount)
                 ? static_cast<int>(amount)
                 : static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(maxHealth) - health, 0,
                                                             std::numeric_limits<int>::max()));
    }
    // The upper bound is held at 0 or more because std::clamp is undefined when its bounds cross.
    health = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(health) + hp, 0, std::max(0, maxHealth)));
    const GameData::CardData* cardData = card.get();
    _listeners.ForEach([&](IUnitEventsListener& l) { l.OnHealReceived(hp, user, cardData); });
}

void ServerUnit::IncreaseDefence(int val, bool /*checkBuffs*/) {
    val = std::max(0, val);
    if (val == 0) {
        return;
    }
    defencePoints = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(defencePoints) + val, 0, MAX_DEFENCE_POINTS));
    _listeners.ForEach([val](IUnitEventsListener& l) { l.OnDefenceChange(val); });
}

// Listeners get the amount asked for, negated, even when the floor cuts it short: taking 5 from 3
// leaves 0 and reports -5.
void ServerUnit::DecreaseDefence(int val, bool /*checkBuffs*/) {
    val = std::max(0, val);
    if (val == 0) {
        return;
    }
    defencePoints = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(defencePoints) - val, 0, MAX_DEFENCE_POINTS));
    _listeners.ForEach([val](IUnitEventsListener& l) { l.OnDefenceChange(-val); });
}

void ServerUnit::Revive() {
    health = maxHealth;
    NotifyListeners(&IUnitEventsListener::OnRevived);
}

}  // namespace BrasskeepServer
