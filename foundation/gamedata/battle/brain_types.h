#pragma once
// The AI's behaviour kinds. They belong to the computer player (Brain), which sits above the
// tables; units and unit templates store them, so they live here where the tables can use them,
// and Brain names them as its own (`using BehaviorType = BrainTypes::BehaviorType;`).

#include <cstdint>
#include <string_view>

namespace BrasskeepServer::BrainTypes {

// A unit's aiBehavior.
enum class BehaviorType : std::int32_t { Standing = 0, Agressive = 1, Defensive = 2 };

// A unit's aiAgressiveBehavior and a unit template's agressiveBehaviorType.
enum class AgressiveBehaviorType : std::int32_t { Normal = 0 };

constexpr std::string_view EnumName(BehaviorType v) {
    switch (v) {
        case BehaviorType::Standing:
            return "Standing";
        case BehaviorType::Agressive:
            return "Agressive";
        case BehaviorType::Defensive:
            return "Defensive";
    }
    return {};
}

constexpr std::string_view EnumName(AgressiveBehaviorType v) {
    return v == AgressiveBehaviorType::Normal ? "Normal" : std::string_view{};
}

}  // namespace BrasskeepServer::BrainTypes
