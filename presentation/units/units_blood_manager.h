#pragma once
// The blood decals of the level scene. The decals a battle leaves are kept per level for as long
// as the process runs, so a resumed battle shows the blood of the part already played.

#include <string>
#include <vector>

#include "battle/views/i_units_blood_manager.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class UnitsBloodManager final : public Platform::Component, public IUnitsBloodManager {
  public:
    // The level the decals belong to; set by the scene.
    std::string levelName;

    void AddSplatter(Platform::Vector3 position);
    void LoadBloodSplatters() override;
    const std::vector<Platform::Vector3>& Splatters() const { return splatters_; }
    // Forgets every level's decals.
    static void ClearSaved();

  private:
    std::vector<Platform::Vector3> splatters_;
};

}  // namespace BrasskeepClient
