#pragma once
// AIHasteManager: lets the computer's units move, jump and turn faster than their own animation
// timings, so the player waits less during the computer's turns. It keeps, for every registered
// unit, the unit's own four timings and swaps them with the hasted preset while the haste setting
// is on, and back when it is off. The move logic also reads the preset's move speed: a unit at least
// that fast walks without its walk animation. One per battle scene; the unit animations it looks at
// belong to their views, and a set is dropped when its unit dies.

#include <functional>
#include <vector>

#include "foundation/client/singleton.h"

namespace Platform {
class GameObject;
}  // namespace Platform

namespace BrasskeepClient {

class IUnitAnimation;

class AIHasteManager final : public SingletonOneScene<AIHasteManager> {
  public:
    class AIHasteSet {
      public:
        float moveSpeed = 0.0f;
        float jumpTime = 0.0f;
        float rotateTime = 0.0f;
        float fullRotateTime = 0.0f;
        IUnitAnimation* ownerAnimation = nullptr;  // only looks

        // Copies the animation's own timings.
        void Store();
        // Writes the preset's timings into the animation; ignored while hasted already, so the
        // stored timings are never overwritten by hasted ones.
        void Haste(const AIHasteSet& preset);
        // Writes the stored timings back.
        void Reset();
        bool IsLocked() const { return _isLocked; }

      private:
        bool _isLocked = false;
    };

    // The hasted preset: scene content.
    AIHasteSet hastedAI;

    // Where the player's haste setting is read; unset, the setting is off.
    static void SetHasteSettingSource(std::function<bool()> source);

    void Awake() override;
    void Update() override;

    void OnUnitSpawn(Platform::GameObject& unit);
    void OnUnitDead(Platform::GameObject& unit);
    void SetDirty() { _isDirty = true; }
    const AIHasteSet& GetHastedAIDefaults() const { return hastedAI; }
    const std::vector<AIHasteSet>& GetUnitsList() const { return unitsList; }

  private:
    static bool IsHasteAI();

    std::vector<AIHasteSet> unitsList;
    bool _isAIHaste = false;
    bool _isDirty = false;
};

}  // namespace BrasskeepClient
