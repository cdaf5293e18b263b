/*
 * Builds a unit view on demand from a template id.
 */
#include "presentation/units/units_manager.h"

#include <string>

#include "presentation/units/unit.h"

namespace BrasskeepClient {

IUnit* UnitsManager::GetUnit(std::int32_t unitDataId) {
    Unit* view = CreateUnitView(engine(), unitDataId,
                                "Unit_" + std::to_string(unitDataId) + "_" + std::to_string(made_ + 1));
    // Only a built view uses up a number: after Unit_7_1, a null result leaves the next suffix at
    // 2.
    if (view != nullptr) {
        ++made_;
    }
    return view;
}

}  // namespace BrasskeepClient
