#pragma once
// One mate's progress in the account, held by AccountData (as AccountData::MateConfig) and taken by
// the battle rules' units, which need it without the whole account record. Its field table and
// file layout are the account's (account_data.cpp).

#include <cstdint>

#include "foundation/serializer/class_info.h"

namespace BrasskeepServer {

class BinaryReader;
class BinaryWriter;

class MateConfig final : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::int32_t level = 0;
    // Game clock in milliseconds at which the mate is rested again.
    std::int64_t timeWhenRested = 0;

    // Strictly before the server clock; the same moment is not rested yet.
    bool IsRested() const;
    bool IsMaxLevelReached() const;
    void Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
    bool operator==(const MateConfig& o) const;
};

}  // namespace BrasskeepServer
