/*
 * Answers how much experience a level needs from a copy of the records sorted by level. The copy
 * is built on the first request and dropped by OnClear, so the next request after a clear sorts
 * the new records.
 */
#include "foundation/gamedata/campaign/level_experience_db.h"

#include <algorithm>

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& LevelExperienceData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(LevelExperienceData, level, {.code = 1, .name = "level"}),
        BK_FIELD(LevelExperienceData, experience, {.code = 2, .name = "experience"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<LevelExperienceData, AbstractData>(
        "LevelExperienceData", "BrasskeepServer.GameData.LevelExperienceData", fields);
    return info;
}

std::int32_t LevelExperienceDB::GetExperienceToLevelUp(std::int32_t level) {
    if (!levelExpSorted_) {
        std::vector<Record> sorted = GetAll();
        std::ranges::stable_sort(sorted, {}, [](const Record& r) { return r->level; });
        levelExpSorted_ = std::move(sorted);
    }
    const std::vector<Record>& entries = *levelExpSorted_;
    std::int32_t result = 1;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // An entry covers the levels from its own up to the next entry's, and the last has no
        // upper end: with entries at 1, 5 and 10, level 7 takes the one at 5 and level 12 the one
        // at 10. Of entries sharing a level only the last can match.
        if (level >= entries[k]->level && (k + 1 == entries.size() || level < entries[k + 1]->level)) {
            result = entries[k]->experience;
        }
    }
    return result;
}

}  // namespace BrasskeepServer::GameData
