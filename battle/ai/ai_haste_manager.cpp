/*
 * Swaps unit animation timings between each unit's own values and one shared preset, as a setting
 * read through a callback demands. Spawning records a unit's timings before anything is written to
 * its animation, and Update passes over the whole list only after the dirty flag was raised. The
 * callback sits in a function static rather than in the manager, so it can be set before a manager
 * exists and outlasts it.
 */
#include "battle/ai/ai_haste_manager.h"

#include <algorithm>
#include <utility>

#include "battle/views/i_unit_animation.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

namespace {
std::function<bool()>& HasteSource() {
    static std::function<bool()> source;
    return source;
}
}  // namespace

void AIHasteManager::SetHasteSettingSource(std::function<bool()> source) {
    HasteSource() = std::move(source);
}

bool AIHasteManager::IsHasteAI() {
    return HasteSource() != nullptr && HasteSource()();
}

void AIHasteManager::AIHasteSet::Store() {
    if (ownerAnimation == nullptr) {
        return;
    }
    moveSpeed = ownerAnimation->GetMoveSpeed();
    jumpTime = ownerAnimation->GetJumpTime();
    rotateTime = ownerAnimation->GetRotateTime();
    fullRotateTime = ownerAnimation->GetFullRotateTime();
}

void AIHasteManager::AIHasteSet::Haste(const AIHasteSet& preset) {
    if (_isLocked || ownerAnimation == nullptr) {
        return;
    }
    ownerAnimation->SetMoveSpeed(preset.moveSpeed);
    ownerAnimation->SetJumpTime(preset.jumpTime);
    ownerAnimation->SetRotateTime(preset.rotateTime);
    ownerAnimation->SetFullRotateTime(preset.fullRotateTime);
    _isLocked = true;
}

void AIHasteManager::AIHasteSet::Reset() {
    if (ownerAnimation == nullptr) {
        return;
    }
    // Unlocking lets a later Haste write again; the stored timings stay as they are, so the swap
    // can be repeated.
    _isLocked = false;
    ownerAnimation->SetMoveSpeed(moveSpeed);
    ownerAnimation->SetJumpTime(jumpTime);
    ownerAnimation->SetRotateTime(rotateTime);
    ownerAnimation->SetFullRotateTime(fullRotateTime);
}

void AIHasteManager::Awake() {
    _isAIHaste = IsHasteAI();
    _isDirty = true;
}

void AIHasteManager::OnUnitSpawn(Platform::GameObject& unit) {
    IUnitAnimation* animation = unit.GetComponent<IUnitAnimation>();
    if (animation == nullptr) {
        return;
    }
    AIHasteSet set;
    set.ownerAnimation = animation;
    // Store has to run before Haste, or the preset would be recorded as the unit's own timings and
    // Reset would write hasted values back.
    set.Store();
    // Uses the state cached by Awake or the last Update, not the callback, so the whole list
    // follows one answer until the next dirty pass.
    if (_isAIHaste) {
        set.Haste(hastedAI);
    }
    // The copy carries the lock along, so a later Haste skips a unit hasted here.
    unitsList.push_back(set);
}

void AIHasteManager::OnUnitDead(Platform::GameObject& unit) {
    const IUnitAnimation* animation = unit.GetComponent<IUnitAnimation>();
    const auto found = std::ranges::find_if(
        unitsList, [animation](const AIHasteSet& set) { return set.ownerAnimation == animation; });
    if (found != unitsList.end()) {
        unitsList.erase(found);
    }
}

void AIHasteManager::Update() {
    if (!_isDirty) {
        return;
    }
    _isDirty = false;
    _isAIHaste = IsHasteAI();
    for (AIHasteSet& set : unitsList) {
        if (_isAIHaste) {
            set.Haste(hastedAI);
        } else {
            set.Reset();
        }
    }
}

}  // namespace BrasskeepClient
