#pragma once
// The view factory by unit template: views of units no scene object stands for (units created by
// cards, and saved units no spawner can remake).

#include <cstdint>

namespace BrasskeepClient {

class IUnit;

class IUnitsManager {
  public:
    virtual ~IUnitsManager() = default;

    // A new, unbound view for the template; null when it cannot build one.
    virtual IUnit* GetUnit(std::int32_t unitDataId) = 0;

  protected:
    IUnitsManager() = default;
    IUnitsManager(const IUnitsManager&) = default;
    IUnitsManager& operator=(const IUnitsManager&) = default;
};

}  // namespace BrasskeepClient
