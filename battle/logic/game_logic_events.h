#pragma once
// The notifications that animations and physics send to the running client logics, and what
// each carries. The battle driver re-exports the enumeration as `GameLogic::Events`.

#include <cstdint>
#include <variant>

namespace BrasskeepClient {

class IUnit;

enum class GameLogicEvents : std::uint8_t {
    HitSpawnBullet = 0,     // the attacking unit
    Hit = 1,                // the attacking unit
    Death = 2,              // the dying unit's id; only for a unit with a death card
    TakeDamage = 3,         // the damaged unit
    Jump = 4,               // nothing
    HitCollider = 5,        // the attacking unit
    HitColliderInUnit = 6,  // the touched unit
    EndMove = 7,            // nothing
};

// Nothing, a unit view (only looks) or a unit id.
using GameLogicEventArgs = std::variant<std::monostate, IUnit*, std::int32_t>;

inline IUnit* EventUnit(const GameLogicEventArgs& args) {
    const auto* unit = std::get_if<IUnit*>(&args);
    return unit != nullptr ? *unit : nullptr;
}

}  // namespace BrasskeepClient
