#pragma once
// The view factory by unit template, for units no scene object stands for.

#include "battle/views/i_units_manager.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class UnitsManager final : public Platform::Component, public IUnitsManager {
  public:
    // A new unbound view named "Unit_<data id>_<n>"; null for a template the units table lacks.
    IUnit* GetUnit(std::int32_t unitDataId) override;

  private:
    int made_ = 0;
};

}  // namespace BrasskeepClient
