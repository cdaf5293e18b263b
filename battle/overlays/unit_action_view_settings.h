#pragma once
// The look of one overlay kind (a settings asset): the object to create for it, the offset added
// to every drawn position, and how far a line stops short of its ends. A container on an overlay's
// object creates one object per kind from its list of these.

#include <string>
#include <utility>
#include <vector>

#include "platform/math/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

class UnitActionViewSettings {
  public:
    enum class ActionType : int {
        NearMove = 0,  // a move of at most 1 action point: path line and target marker
        FarMove = 1,
        Attack = 2,      // the marker on an attack target's cell
        CoverMove = 3,   // the cover icons around a move target
        CoverAttack = 4  // the cover icon of an attack target
    };

    struct ActionViewObject {
        Platform::ObjectRef<Platform::GameObject> gameObject;
        Platform::Vector3 drawOffset;
        float tailCutRadius = 0.0f;
        float startCutRadius = 0.0f;
    };

    ActionType actionType = ActionType::NearMove;
    // The marker or line to create; without one a bare object is made.
    Platform::ObjectRef<Platform::GameObject> viewTemplate;
    Platform::Vector3 drawOffset;
    float startCutRadius = 0.0f;
    float tailCutRadius = 0.0f;

    ActionType GetActionType() const { return actionType; }
    Platform::Vector3 GetDrawOffset() const { return drawOffset; }
    float GetStartCutRadius() const { return startCutRadius; }
    float GetTailCutRadius() const { return tailCutRadius; }
    // An instance of the template under parent, with copies of the offsets.
    ActionViewObject CloneActionViewObject(Platform::GameObject& parent) const;
};

const char* EnumName(UnitActionViewSettings::ActionType type);

// The objects of one overlay, one per kind, in the order of its settings list.
class UnitActionsViewSettingsContainer : public Platform::Component {
  public:
    using ActionType = UnitActionViewSettings::ActionType;
    using ActionObjects = std::vector<std::pair<ActionType, UnitActionViewSettings::ActionViewObject>>;

    std::vector<UnitActionViewSettings> settings;

    // Creates the objects anew; a kind listed twice keeps its first settings (the later ones are
    // logged and skipped).
    void Init();
    const ActionObjects& GetActionObjects() const { return _actionObjects; }
    // The object of a kind, or null.
    const UnitActionViewSettings::ActionViewObject* Find(ActionType type) const;

  private:
    ActionObjects _actionObjects;
};

}  // namespace BrasskeepClient
