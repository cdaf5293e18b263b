#pragma once
// ReplicaCheck: proves a headless battle's client copy agrees with the authority. After every card
// use and every turn change both levels are compared (their save blocks, field by field), and the
// client's replay runs under a scope that refuses every draw. The first difference or draw ends
// the battle with a ReplicaDifference naming the seed, the round and what differs.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/headless/headless_battle.h"

namespace BrasskeepApp {

class ReplicaDifference : public BattleCheckFailure {
  public:
    using BattleCheckFailure::BattleCheckFailure;
};

class ReplicaCheck {
  public:
    // Installs the check on the options; the check must outlive the battle.
    void Arm(BattleOptions& options);

    std::int32_t Comparisons() const { return comparisons_; }
    std::int32_t ClientDraws() const { return clientDraws_; }

  private:
    std::uint64_t seed_ = 0;
    std::int32_t comparisons_ = 0;
    std::int32_t clientDraws_ = 0;
};

}  // namespace BrasskeepApp
