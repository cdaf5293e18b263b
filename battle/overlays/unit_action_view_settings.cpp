/*
 * Turns a list of overlay settings into scene objects, one per action kind. The container's Init
 * walks the list, lets each setting clone its object under the container's own object, and stores
 * the result by kind. Find serves both callers looking up a kind and Init itself, which uses it to
 * detect duplicates.
 */
#include "battle/overlays/unit_action_view_settings.h"

#include <algorithm>

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

// The name goes into log lines and into the names of bare objects, such as "NearMoveView".
const char* EnumName(UnitActionViewSettings::ActionType type) {
    switch (type) {
        case UnitActionViewSettings::ActionType::NearMove:
            return "NearMove";
        case UnitActionViewSettings::ActionType::FarMove:
            return "FarMove";
        case UnitActionViewSettings::ActionType::Attack:
            return "Attack";
        case UnitActionViewSettings::ActionType::CoverMove:
            return "CoverMove";
        case UnitActionViewSettings::ActionType::CoverAttack:
            return "CoverAttack";
    }
    return "Unknown";
}

UnitActionViewSettings::ActionViewObject UnitActionViewSettings::CloneActionViewObject(
    Platform::GameObject& parent) const {
    Platform::Engine& engine = Platform::Engine::Current();
    Platform::GameObject* made = nullptr;
    if (viewTemplate) {
        made = &engine.Instantiate(*viewTemplate, &parent.transform());
    } else {
        made = &engine.CreateObject(std::string(EnumName(actionType)) + "View");
        made->SetParent(&parent, false);
    }
    // Filled by position: ActionViewObject declares the tail radius before the start radius, the
    // reverse of the settings class. Both are floats, so a swap would compile unnoticed.
    return {made, drawOffset, tailCutRadius, startCutRadius};
}

void UnitActionsViewSettingsContainer::Init() {
    _actionObjects.clear();
    for (const UnitActionViewSettings& s : settings) {
        // Find sees only the entries added so far in this pass, which is why the first setting of
        // a kind wins.
        if (Find(s.GetActionType()) != nullptr) {
            BrasskeepServer::Log::Error(gameObject().name() +
                                        " settings dublicate: " + EnumName(s.GetActionType()));
            continue;
        }
        _actionObjects.emplace_back(s.GetActionType(), s.CloneActionViewObject(gameObject()));
    }
}

// The pointer leads into the vector, so it must not be kept across another Init.
const UnitActionViewSettings::ActionViewObject* UnitActionsViewSettingsContainer::Find(
    ActionType type) const {
    const auto found = std::find_if(_actionObjects.begin(), _actionObjects.end(),
                                    [type](const auto& entry) { return entry.first == type; });
    return found != _actionObjects.end() ? &found->second : nullptr;
}

}  // namespace BrasskeepClient
