#pragma once
// Markers of the cash packs for a shop test.

#include <string>
#include <string_view>

#include "foundation/gamedata/economy/inapps_db.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class ShopItemsTestData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string cashPack1MarkerId;
    std::string cashPack2MarkerId;
    std::string cashPack3MarkerId;
    std::string cashPack4MarkerId;
    std::string cashPack5MarkerId;

    // CashPack1 to CashPack5 give their markers; every other product an empty text.
    std::string GetCashPackMarkerIdByItem(InappData::Product product) const;
};

class ShopItemsTestDB final : public AbstractDB<ShopItemsTestDB, ShopItemsTestData> {
  public:
    static constexpr std::string_view FILE_NAME = "ShopItemsTestDB";
};

}  // namespace BrasskeepServer::GameData
