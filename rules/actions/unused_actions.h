#pragma once
// Action classes that exist in the class-id table but do nothing and that the factory never
// creates: a peer may still name them on the wire.

#include <cstdint>

#include "rules/actions/action.h"

namespace BrasskeepServer::Actions {

// Every operation empty; no parameter of its own and 0 as the status index.
class InertAction : public Action {
  protected:
    void OnCalculate() override {}
    void OnUse() override {}
    std::int32_t GetMaxParameter() const override { return 0; }
    std::int32_t GetParameterIndexForModifyByStatusPower() const override { return 0; }
};

class EffortAction final : public InertAction {
    BK_SERIALIZABLE()
};
class DrawCardsAction final : public InertAction {
    BK_SERIALIZABLE()
};
class DropCardsFromHand final : public InertAction {
    BK_SERIALIZABLE()
};
class AddHealthForEffortAction final : public InertAction {
    BK_SERIALIZABLE()
};
class EffortForDefenceAction final : public InertAction {
    BK_SERIALIZABLE()
};

}  // namespace BrasskeepServer::Actions
