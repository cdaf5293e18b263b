/*
 * Gives the serializer the field table of the offer state sent to a player, in which the entries
 * carry codes but no names.
 */
#include "foundation/gamedata/economy/suggestion_state.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& SuggestionState::StaticClassInfo() {
    // The codes identify the fields on the wire, so renumbering one breaks the exchange with a
    // peer that uses the old numbers. The array is static because the static class info built from
    // it outlives this call.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SuggestionState, id, {.code = 0}),
        BK_FIELD(SuggestionState, strId, {.code = 1}),
        BK_FIELD(SuggestionState, rewardId, {.code = 2}),
        BK_FIELD(SuggestionState, expirationTimeSec, {.code = 3}),
        BK_FIELD(SuggestionState, impressDelaySec, {.code = 4}),
        BK_FIELD(SuggestionState, discount, {.code = 5}),
        BK_FIELD(SuggestionState, product, {.code = 6}),
        BK_FIELD(SuggestionState, canShowImmediately, {.code = 7}),
        BK_FIELD(SuggestionState, image, {.code = 8}),
        BK_FIELD(SuggestionState, message, {.code = 9}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SuggestionState>(
        "SuggestionState", "BrasskeepServer.GameData.SuggestionState", fields, SendableClassAttribute{});
    return info;
}

}  // namespace BrasskeepServer::GameData
