#pragma once
// The blood decals of a level.

namespace BrasskeepClient {

class IUnitsBloodManager {
  public:
    virtual ~IUnitsBloodManager() = default;

    // Restores the decals saved for the current level.
    virtual void LoadBloodSplatters() = 0;

  protected:
    IUnitsBloodManager() = default;
    IUnitsBloodManager(const IUnitsBloodManager&) = default;
    IUnitsBloodManager& operator=(const IUnitsBloodManager&) = default;
};

}  // namespace BrasskeepClient
