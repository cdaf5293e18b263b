/*
 * Each action here works in two steps tied together by its record. OnCalculate makes the random
 * rolls and writes the outcome into the entries; OnUse looks the target up again and applies the
 * recorded numbers without rolling anew, so using the same record repeats the same amounts. The
 * queries about death and dealt damage read those entries too, so they mean something only after
 * the calculation.
 */
#include "rules/actions/damage_actions.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/game_utils.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::Actions {

namespace {

// Both damage actions send this after the hit is applied, and only for a unit that survived it.
void SendTakeDamage(LevelData& level, ServerUnit* unit) {
    level.SendGameEvent(
        std::make_shared<GameEvents::GameUnitEvent>(GameEvents::GameEventType::UnitTakeDamage, unit));
}

// value x percent / 100 in single precision, truncated toward zero.
std::int32_t PercentOf(std::int32_t value, std::int32_t percent) {
    // Multiplying as floats avoids the overflow of an integer product. For example, 15 and 50 give
    // 750, then 7.5, and the result is 7.
    const float product = static_cast<float>(value) * static_cast<float>(percent);
    return Truncate(product / 100.0f);
}

}  // namespace

// ---- DamageAction ----

std::int32_t DamageAction::GetWeaponShotsCount() const {
    const CardRecord& card = GetCard();
    if (card == nullptr || card->weapon == nullptr || IsAdditionalAction()) {
        return 1;
    }
    // A weapon without attacks would split its damage by zero.
    return std::max(1, card->weapon->attacks);
}

std::int32_t DamageAction::RecordedShots() const {
    // A negative count in the record becomes 0, so the loops over the shots simply do not run.
    return std::max(0, Entry(DamagePerTarget));
}

void DamageAction::OnCalculate() {
    const std::int32_t n = GetWeaponShotsCount();
    // The count is stored so that later readers walk the shots that were calculated and do not ask
    // the weapon again.
    SetEntry(DamagePerTarget, n);

    // Bounds that arrive reversed (a modifier replaced one of them) still give a range.
    const std::int32_t first = GetParameter(MinDamage);
    const std::int32_t second = GetParameter(MaxDamage);
    const std::int32_t low = std::min(first, second);
    const std::int32_t high = std::max(first, second);
    // Adding 1 to the largest int would overflow, so in that one case the upper bound is passed as
    // it is.
    const std::int32_t roll =
        GameUtils::RandomRange(low, high < std::numeric_limits<std::int32_t>::max() ? high + 1 : high);

    // Cover stays neutral unless the user stands on a cell and there is a target cell to measure
    // against.
    float cover = 1.0f;
    const ServerUnit* user = GetUser();
    if (user != nullptr && user->GetCell() != nullptr && GetTarget() != nullptr) {
        cover = GridUtils::CalculateDamageCoverModifier(&GetLevel()->map, *user->GetCell(), *GetTarget());
    }
    const float covered = cover * static_cast<float>(roll);
    const std::int32_t total = Truncate(covered);

    // The total is split evenly and one random shot gets the whole remainder: 11 over 3 shots
    // gives 3 each with 2 left, so perhaps 3, 5, 3. A negative total leaves no positive remainder
    // and its base is raised to 0, so no shot heals.
    const std::int32_t base = total / n;
    const std::int32_t rest = total % n;
    const int lucky = rest >= 1 ? GameUtils::Random(n) : 0;
    std::vector<std::int32_t> shots(static_cast<std::size_t>(n), std::max(base, 0));
    if (rest >= 1) {
        shots[static_cast<std::size_t>(lucky)] += rest;
    }

    ServerUnit* unit = UnitOnTarget();
    if (unit != nullptr) {
        // Kept in 64 bits so that subtracting several large shots cannot overflow. Only hits lower
        // it; the reduced damage of a miss is not part of the prediction.
        std::int64_t predictedHealth = unit->health;
        for (std::int32_t k = 0; k < n; ++k) {
            std::int32_t damage = shots[static_cast<std::size_t>(k)];
            std::int32_t missPercent = -1;
            if (MissHit(*unit)) {
                // A card without a weapon has no miss percent: its miss deals nothing.
                const std::int32_t p = GetCard() != nullptr ? GetCard()->GetMissDamagePercent() : -1;
                // A negative percent would read back as a hit, because -1 is the mark for one.
                // Raising it to 0 keeps the miss recognisable to IsDealFullDamage.
                missPercent = std::max(p, 0);
                damage = PercentOf(damage, missPercent);
            } else {
                predictedHealth -= damage;
            }
            // Shots are stored in pairs from entry 7: shot 0 uses 7 and 8, shot 1 uses 9 and 10.
            // OnUse and the queries rely on the same step of two.
            SetEntry(Damage + 2 * k, damage);
            SetEntry(Damage + 2 * k + 1, missPercent);
        }
        SetEntry(TargetWillDieParam, predictedHealth < 1 ? 1 : 0);
    }
    SetEntry(RemovedDefencePoints, 0);
}

void DamageAction::OnUse() {
    // The unit is looked up again because it may have died or stopped being targetable since the
    // calculation; then nothing is applied.
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr || !unit->IsTargetable()) {
        return;
    }
    const std::int32_t n = RecordedShots();
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t damage = Entry(Damage + 2 * k);
        const std::int32_t missPercent = Entry(Damage + 2 * k + 1);
        unit->Damage(damage, GetUser(), GetCard(), missPercent);
    }
    if (!unit->IsDead() && IsDealAtLeastOneDamage()) {
        SendTakeDamage(*GetLevel(), unit);
    }
    PlayEffectOn(unit);
}

bool DamageAction::TargetWillDie() const {
    return GetParameters() && Entry(TargetWillDieParam) == 1;
}

bool DamageAction::IsDealAtLeastOneDamage() const {
    if (!GetParameters()) {
        return false;
    }
    const std::int32_t n = RecordedShots();
    for (std::int32_t k = 0; k < n; ++k) {
        if (Entry(Damage + 2 * k) > 0) {
            return true;
        }
    }
    return false;
}

bool DamageAction::IsDealFullDamage() const {
    if (!GetParameters()) {
        return false;
    }
    const std::int32_t n = RecordedShots();
    for (std::int32_t k = 0; k < n; ++k) {
        // Misses are recorded with 0 or more, so a negative percent means a hit, even one whose
        // damage is 0.
        if (Entry(Damage + 2 * k + 1) < 0) {
            return true;
        }
    }
    return false;
}

// ---- ChanceDamageAction ----

void ChanceDamageAction::OnCalculate() {
    std::int32_t damage = GetParameter(DamageParam);
    bool willDie = false;
    if (ServerUnit* unit = LivingUnitOnTarget()) {
        const int r = GameUtils::Random(100);
        // The roll runs from 0 to 99, so a chance of 30 succeeds on 0 to 29, a chance of 100
        // always and a chance of 0 never.
        if (r < GetParameter(Chance)) {
            if (GetParameter(DamageInPercents) != 0) {
                // The parameter is a share of maximum health here, not of current health: 25 with
                // a maximum of 130 gives 32. The product is made in 64 bits so it cannot overflow
                // before the division.
                damage = static_cast<std::int32_t>(static_cast<std::int64_t>(damage) * unit->maxHealth / 100);
            }
            // Written only when the roll succeeds; OnUse takes an entry of 0 as no hit and leaves
            // without an effect.
            SetEntry(Damage, damage);
            willDie = static_cast<std::int64_t>(unit->health) - damage < 1;
        }
    }
    SetEntry(TargetWillDieParam, willDie ? 1 : 0);
}

void ChanceDamageAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    const std::int32_t damage = Entry(Damage);
    if (unit == nullptr || !unit->IsTargetable() || damage == 0) {
        return;
    }
    // The -1 marks a full hit, as in the records of DamageAction.
    unit->Damage(damage, GetUser(), GetCard(), -1);
    if (!unit->IsDead() && damage > 0) {
        SendTakeDamage(*GetLevel(), unit);
    }
    PlayEffectOn(unit);
}

bool ChanceDamageAction::TargetWillDie() const {
    return GetParameters() && Entry(TargetWillDieParam) == 1;
}

bool ChanceDamageAction::IsDealAtLeastOneDamage() const {
    return GetParameters() && Entry(Damage) > 0;
}

// ---- DecreaseDefenceReceiveHealthAction ----

void DecreaseDefenceReceiveHealthAction::OnCalculate() {
    std::int32_t points = GetParameter(DefencePointsParam);
    // Recorded before points may be lowered below, so OnUse passes the full parameter to
    // DecreaseDefence.
    SetEntry(DefencePoints, points);
    if (const ServerUnit* unit = LivingUnitOnTarget()) {
        if (unit->defencePoints < points) {
            points -= unit->defencePoints;
        }
        SetEntry(Health, Scale(points, GetParameter(HealthPerDefence)));
    }
}

void DecreaseDefenceReceiveHealthAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->DecreaseDefence(Entry(DefencePoints), true);
    unit->Heal(Entry(Health), GetUser(), GetCard(), false);
    PlayEffectOn(unit);
}

// ---- AddHealthForDamageAction ----

void AddHealthForDamageAction::OnCalculate() {
    if (const ServerUnit* unit = LivingUnitOnTarget()) {
        // The total is read now, so damage dealt between calculation and use does not change the
        // healing. With 20 percent and a total of 57 the entry is 11.
        SetEntry(Health, PercentOf(GetParameter(HealthPercentForDamage), unit->GetTotalDamage()));
    }
}

void AddHealthForDamageAction::OnUse() {
    ServerUnit* unit = LivingUnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    unit->Heal(Entry(Health), GetUser(), GetCard(), false);
    PlayEffectOn(unit);
}

}  // namespace BrasskeepServer::Actions
