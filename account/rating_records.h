#pragma once
// The rating records that the rating messages carry: the columns a rating query orders by, the
// table it answers with, and the counter increments. Wire form only; every key is required.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/serializer/class_info.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer {

enum class Sorting : std::int32_t { ASC = 0, DESC = 1 };

std::string_view EnumName(Sorting value);

class RatingItem final : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::int64_t place = 0;
    std::int32_t accountId = 0;
    std::string name;
    std::int32_t pvpLeague = 0;
    OrderedMap<std::int32_t, std::int64_t> values;  // counter id to counter value
};

class Rating final : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::vector<RatingItem> top;
    OrderedMap<std::int32_t, std::int64_t> globalCounters;  // counter id to the total of all players
};

class RatingColumn final : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::int32_t counterId = 0;
    Sorting sorting = Sorting::DESC;
};

class RatingCounterIncrement final : public Serializable {
    BK_SERIALIZABLE()

  public:
    std::int32_t counterId = 0;
    std::int64_t delta = 0;
};

}  // namespace BrasskeepServer
