#pragma once
// A unit's facing (ServerUnit::Direction). It stands alone so that areas and cell helpers can name
// it without the whole unit.

#include <cstdint>
#include <string_view>

namespace BrasskeepServer {

enum class UnitDirection : std::int32_t { Up = 0, Down = 1, Right = 2, Left = 3 };

inline constexpr int DIRECTIONS_COUNT = 4;

// The grid step of a facing: Up (0, +1), Down (0, -1), Right (+1, 0), Left (-1, 0).
struct DirectionStep {
    int di = 0;
    int dj = 0;
};

constexpr DirectionStep StepOf(UnitDirection direction) {
    switch (direction) {
        case UnitDirection::Up:
            return {0, 1};
        case UnitDirection::Down:
            return {0, -1};
        case UnitDirection::Right:
            return {1, 0};
        case UnitDirection::Left:
            return {-1, 0};
    }
    return {0, 0};
}

constexpr std::string_view EnumName(UnitDirection v) {
    switch (v) {
        case UnitDirection::Up:
            return "Up";
        case UnitDirection::Down:
            return "Down";
        case UnitDirection::Right:
            return "Right";
        case UnitDirection::Left:
            return "Left";
    }
    return {};
}

}  // namespace BrasskeepServer
