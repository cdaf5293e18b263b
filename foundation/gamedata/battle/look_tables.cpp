/*
 * Describes the colour and character records to the serializer through static tables that pair
 * each member with a numeric code and a name, and converts a colour's integer channels to the
 * platform's float colour.
 */
#include "foundation/gamedata/battle/look_tables.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& ColorData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ColorData, red, {.code = 1, .name = "red"}),
        BK_FIELD(ColorData, green, {.code = 2, .name = "green"}),
        BK_FIELD(ColorData, blue, {.code = 3, .name = "blue"}),
        BK_FIELD(ColorData, colorDodge, {.code = 4, .name = "color_dodge"}),
        BK_FIELD(ColorData, name, {.code = 5, .name = "name"}),
        BK_FIELD(ColorData, cubemapIntensity, {.code = 6, .name = "cubemap_intensity"}),
    };
    // Static, because callers receive a reference that must outlive the call.
    static constexpr ClassInfo info =
        MakeClassInfo<ColorData, AbstractData>("ColorData", "BrasskeepServer.GameData.ColorData", fields);
    return info;
}

Platform::Color ColorData::GetColor() const {
    // The casts come before the division, since 128 / 255 in integers would give 0 instead of
    // about 0.502. Nothing is clamped: a channel of 510 gives 2.0.
    return Platform::Color{static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
                           static_cast<float>(blue) / 255.0f, 1.0f};
}

const ClassInfo& CharacterData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CharacterData, name, {.code = 1, .name = "name"}),
        BK_FIELD(CharacterData, description, {.code = 2, .name = "description"}),
        BK_FIELD(CharacterData, portrait, {.code = 3, .name = "portrait"}),
        BK_FIELD(CharacterData, defaultUnitPrefabId, {.code = 4, .name = "default_unit_prefab_id"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CharacterData, AbstractData>(
        "CharacterData", "BrasskeepServer.GameData.CharacterData", fields);
    return info;
}

}  // namespace BrasskeepServer::GameData
