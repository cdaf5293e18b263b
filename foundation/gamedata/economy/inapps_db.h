/*
 * Defines the product record, the fixed list of product numbers and the table that holds the
 * records. A product number and a record id are the same value: product() casts the id to the
 * enum, and InappsDB::Get casts the enum back to find the record. The reward is held only as an
 * id, so granting it takes a further lookup in the rewards table.
 */
#pragma once
// The in-app product catalogue: each record's id is a product; the store's identifier, an amount
// and the reward the product grants.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

// The product number is not a field of its own; it is the id inherited from AbstractData.
class InappData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    // The numbers are record ids and run without a gap from 0 to 131. Changing one makes the name
    // point at another record, so new products belong at the end.
    enum class Product : std::int32_t {
        CashPack1 = 0,
        CashPack2 = 1,
        CashPack3 = 2,
        CashPack4 = 3,
        CashPack5 = 4,
        StarterPack = 5,
        // Within a numbered series the value is the suffix plus a fixed offset: 5 here, 11 for
        // PlasmaPistolPack, 17 for CardPack.
        HarrowerPistolPack_1 = 6,
        HarrowerPistolPack_2 = 7,
        HarrowerPistolPack_3 = 8,
        HarrowerPistolPack_4 = 9,
        HarrowerPistolPack_5 = 10,
        HarrowerPistolPack_6 = 11,
        PlasmaPistolPack_1 = 12,
        PlasmaPistolPack_2 = 13,
        PlasmaPistolPack_3 = 14,
        PlasmaPistolPack_4 = 15,
        PlasmaPistolPack_5 = 16,
        PlasmaPistolPack_6 = 17,
        CardPack_1 = 18,
        CardPack_2 = 19,
        CardPack_3 = 20,
        CardPack_4 = 21,
        CardPack_5 = 22,
        CardPack_6 = 23,
        GoogleEmberfellPack_1 = 24,
        GoogleEmberfellPack_2 = 25,
        GoogleEmberfellPack_3 = 26,
        OssyansVeteran_1 = 27,
        OssyansNoob_1 = 28,
        OssyansNoob_2 = 29,
        OssyansNoob_3 = 30,
        // The member without a second suffix is the first of its three, so Mate_6_2 follows it as
        // 32.
        Mate_6 = 31,
        Mate_6_2 = 32,
        Mate_6_3 = 33,
        // The offset in this series is 33, so suggestion 1 is 34 and suggestion 90 is 123. The
        // next number, 124, is taken by EpicCardSave, so the series cannot grow in place.
        RevolverSuggestion_1 = 34,
        RevolverSuggestion_2 = 35,
        RevolverSuggestion_3 = 36,
        RevolverSuggestion_4 = 37,
        RevolverSuggestion_5 = 38,
        RevolverSuggestion_6 = 39,
        RevolverSuggestion_7 = 40,
        RevolverSuggestion_8 = 41,
        RevolverSuggestion_9 = 42,
        RevolverSuggestion_10 = 43,
        RevolverSuggestion_11 = 44,
        RevolverSuggestion_12 = 45,
        RevolverSuggestion_13 = 46,
        RevolverSuggestion_14 = 47,
        RevolverSuggestion_15 = 48,
        RevolverSuggestion_16 = 49,
        RevolverSuggestion_17 = 50,
        RevolverSuggestion_18 = 51,
        RevolverSuggestion_19 = 52,
        RevolverSuggestion_20 = 53,
        RevolverSuggestion_21 = 54,
        RevolverSuggestion_22 = 55,
        RevolverSuggestion_23 = 56,
        RevolverSuggestion_24 = 57,
        RevolverSuggestion_25 = 58,
        RevolverSuggestion_26 = 59,
        RevolverSuggestion_27 = 60,
        RevolverSuggestion_28 = 61,
        RevolverSuggestion_29 = 62,
        RevolverSuggestion_30 = 63,
        RevolverSuggestion_31 = 64,
        RevolverSuggestion_32 = 65,
        RevolverSuggestion_33 = 66,
        RevolverSuggestion_34 = 67,
        RevolverSuggestion_35 = 68,
        RevolverSuggestion_36 = 69,
        RevolverSuggestion_37 = 70,
        RevolverSuggestion_38 = 71,
        RevolverSuggestion_39 = 72,
        RevolverSuggestion_40 = 73,
        RevolverSuggestion_41 = 74,
        RevolverSuggestion_42 = 75,
        RevolverSuggestion_43 = 76,
        RevolverSuggestion_44 = 77,
        RevolverSuggestion_45 = 78,
        RevolverSuggestion_46 = 79,
        RevolverSuggestion_47 = 80,
        RevolverSuggestion_48 = 81,
        RevolverSuggestion_49 = 82,
        RevolverSuggestion_50 = 83,
        RevolverSuggestion_51 = 84,
        RevolverSuggestion_52 = 85,
        RevolverSuggestion_53 = 86,
        RevolverSuggestion_54 = 87,
        RevolverSuggestion_55 = 88,
        RevolverSuggestion_56 = 89,
        RevolverSuggestion_57 = 90,
        RevolverSuggestion_58 = 91,
        RevolverSuggestion_59 = 92,
        RevolverSuggestion_60 = 93,
        RevolverSuggestion_61 = 94,
        RevolverSuggestion_62 = 95,
        RevolverSuggestion_63 = 96,
        RevolverSuggestion_64 = 97,
        RevolverSuggestion_65 = 98,
        RevolverSuggestion_66 = 99,
        RevolverSuggestion_67 = 100,
        RevolverSuggestion_68 = 101,
        RevolverSuggestion_69 = 102,
        RevolverSuggestion_70 = 103,
        RevolverSuggestion_71 = 104,
        RevolverSuggestion_72 = 105,
        RevolverSuggestion_73 = 106,
        RevolverSuggestion_74 = 107,
        RevolverSuggestion_75 = 108,
        RevolverSuggestion_76 = 109,
        RevolverSuggestion_77 = 110,
        RevolverSuggestion_78 = 111,
        RevolverSuggestion_79 = 112,
        RevolverSuggestion_80 = 113,
        RevolverSuggestion_81 = 114,
        RevolverSuggestion_82 = 115,
        RevolverSuggestion_83 = 116,
        RevolverSuggestion_84 = 117,
        RevolverSuggestion_85 = 118,
        RevolverSuggestion_86 = 119,
        RevolverSuggestion_87 = 120,
        RevolverSuggestion_88 = 121,
        RevolverSuggestion_89 = 122,
        RevolverSuggestion_90 = 123,
        EpicCardSave = 124,
        LegendaryCardSave = 125,
        QirTrophy_1 = 126,
        QirTrophy_2 = 127,
        QirTrophy_3 = 128,
        QirTrophy_4 = 129,
        QirTrophy_Boost_x2 = 130,
        QirTrophy_Pvp_Skip = 131,
    };
    // One more than the last product, QirTrophy_Pvp_Skip at 131. It is not derived from the enum
    // and must be raised by hand with each product added.
    static constexpr std::int32_t PRODUCT_COUNT = 132;

    std::string productId;  // the store's product identifier
    std::int32_t ammount = 0;
    std::int32_t rewardId = 0;  // what the product grants, a rewards-table id

    // The cast does not check the range. An id of 132 or more gives a Product without a name, for
    // which EnumName returns an empty view.
    Product product() const { return static_cast<Product>(id); }
};

// The member's name; empty for a number without one.
std::string_view EnumName(InappData::Product product);

// Declaring a Get here hides the inherited ones, so the using declaration brings them back. The
// overload below needs it to reach the lookup by number.
class InappsDB final : public AbstractDB<InappsDB, InappData> {
  public:
    static constexpr std::string_view FILE_NAME = "InappsDB";

    using AbstractDB::Get;
    // Product::Mate_6 looks up the record with id 31. What happens on a missing record is decided
    // by the inherited Get.
    static const InappData& Get(InappData::Product product) {
        return Get(static_cast<std::int32_t>(product));
    }
};

}  // namespace BrasskeepServer::GameData
