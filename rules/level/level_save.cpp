// LevelData: the saved game's units.

#include "foundation/gamedata/battle/units_db.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepServer {

ServerUnit* LevelData::LoadUnit(const UnitSaveRecord& record) {
    record.Check();
    ServerUnit* unit = MakeUnit(record.questObjectId, record.id, *GameData::UnitsDB::Get(record.dataId),
                                record.unitLevel, record.team, record.deckId);
    unit->RestoreSaved(record);
    return unit;
}

}  // namespace BrasskeepServer
