/*
 * Supplies the id field that table records inherit and passes filling, saving and loading on to
 * the serializer.
 */
#include "foundation/gamedata/framework/abstract_data.h"

#include "foundation/serializer/field_table.h"
#include "foundation/serializer/serializer.h"

namespace BrasskeepServer::GameData {

const ClassInfo& AbstractData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractData, id, {.code = 0, .name = "id"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<AbstractData>("AbstractData", "BrasskeepServer.GameData.AbstractData", fields);
    return info;
}

// Here *this is only an AbstractData, so the serializer has to find the record's concrete class at
// run time to reach its own fields.
void AbstractData::SetData(const ValuesMap& map) {
    Serializer::SetData(*this, map);
}

void AbstractData::Save(BinaryWriter& writer) const {
    Serializer::Save(*this, writer);
}

void AbstractData::Load(BinaryReader& reader) {
    Serializer::Load(*this, reader);
}

}  // namespace BrasskeepServer::GameData
