/*
 * Describes four record classes to the serializer and names the sorting values. Each
 * StaticClassInfo keeps a constant table of fields with their codes and a ClassInfo built from it,
 * and hands out the same object on every call. Both are function statics, so the returned
 * reference stays valid after the call.
 */
#include "account/rating_records.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer {

std::string_view EnumName(Sorting value) {
    switch (value) {
        case Sorting::ASC:
            return "ASC";
        case Sorting::DESC:
            return "DESC";
    }
    // A number cast to Sorting that matches neither enumerator ends up here and gets an empty
    // name.
    return {};
}

const ClassInfo& RatingItem::StaticClassInfo() {
    // Codes count from 0 within each class, so 0 stands for place here and for top in Rating.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RatingItem, place, {.code = 0}),  BK_FIELD(RatingItem, accountId, {.code = 1}),
        BK_FIELD(RatingItem, name, {.code = 2}),   BK_FIELD(RatingItem, pvpLeague, {.code = 3}),
        BK_FIELD(RatingItem, values, {.code = 4}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RatingItem>(
        "RatingItem", "BrasskeepServer.Ratings.RatingItem", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& Rating::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Rating, top, {.code = 0}),
        BK_FIELD(Rating, globalCounters, {.code = 1}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<Rating>("Rating", "BrasskeepServer.Ratings.Rating", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& RatingColumn::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RatingColumn, counterId, {.code = 0}),
        BK_FIELD(RatingColumn, sorting, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RatingColumn>(
        "RatingColumn", "BrasskeepServer.Ratings.RatingColumn", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& RatingCounterIncrement::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RatingCounterIncrement, counterId, {.code = 0}),
        BK_FIELD(RatingCounterIncrement, delta, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RatingCounterIncrement>(
        "RatingCounterIncrement", "BrasskeepServer.Ratings.RatingCounterIncrement", fields,
        SendableClassAttribute{});
    return info;
}

}  // namespace BrasskeepServer
