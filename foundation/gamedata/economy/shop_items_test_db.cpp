/*
 * Describes the shop test record to the serializer and answers which marker belongs to a cash
 * pack. The field table ties each marker member to a code and a column name, so rows and files can
 * fill the record before GetCashPackMarkerIdByItem reads it.
 */
#include "foundation/gamedata/economy/shop_items_test_db.h"

#include "foundation/serializer/field_table.h"

namespace BrasskeepServer::GameData {

const ClassInfo& ShopItemsTestData::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ShopItemsTestData, cashPack1MarkerId, {.code = 1, .name = "cashpack1_marker_id"}),
        BK_FIELD(ShopItemsTestData, cashPack2MarkerId, {.code = 2, .name = "cashpack2_marker_id"}),
        BK_FIELD(ShopItemsTestData, cashPack3MarkerId, {.code = 3, .name = "cashpack3_marker_id"}),
        BK_FIELD(ShopItemsTestData, cashPack4MarkerId, {.code = 4, .name = "cashpack4_marker_id"}),
        BK_FIELD(ShopItemsTestData, cashPack5MarkerId, {.code = 5, .name = "cashpack5_marker_id"}),
    };
    // AbstractData as the base brings in id, which holds code 0, so the codes here start at 1.
    static constexpr ClassInfo info = MakeClassInfo<ShopItemsTestData, AbstractData>(
        "ShopItemsTestData", "BrasskeepServer.GameData.ShopItemsTestData", fields);
    return info;
}

std::string ShopItemsTestData::GetCashPackMarkerIdByItem(InappData::Product product) const {
    switch (product) {
        case InappData::Product::CashPack1:
            return cashPack1MarkerId;
        case InappData::Product::CashPack2:
            return cashPack2MarkerId;
        case InappData::Product::CashPack3:
            return cashPack3MarkerId;
        case InappData::Product::CashPack4:
            return cashPack4MarkerId;
        case InappData::Product::CashPack5:
            return cashPack5MarkerId;
        // GetProduct elsewhere casts a raw inappId to the enum, so a number that matches no
        // enumerator can also arrive here.
        default:
            return {};
    }
}

}  // namespace BrasskeepServer::GameData
