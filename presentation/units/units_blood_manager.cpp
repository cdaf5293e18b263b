/*
 * Mirrors a scene's decal positions into a process-wide map keyed by level name, from which a
 * later component for the same level reloads them.
 */
#include "presentation/units/units_blood_manager.h"

#include <map>

namespace BrasskeepClient {

namespace {

std::map<std::string, std::vector<Platform::Vector3>>& Saved() {
    static std::map<std::string, std::vector<Platform::Vector3>> saved;
    return saved;
}

}  // namespace

void UnitsBloodManager::AddSplatter(Platform::Vector3 position) {
    splatters_.push_back(position);
    // Stores the whole list, so a level's earlier decals survive only if LoadBloodSplatters ran
    // before the first addition.
    Saved()[levelName] = splatters_;
}

void UnitsBloodManager::LoadBloodSplatters() {
    const auto found = Saved().find(levelName);
    splatters_ = found != Saved().end() ? found->second : std::vector<Platform::Vector3>{};
}

void UnitsBloodManager::ClearSaved() {
    Saved().clear();
}

}  // namespace BrasskeepClient
