#pragma once
// ActionFactory: the action class of a card action type.

#include <memory>

#include "rules/actions/action.h"

namespace BrasskeepServer::Actions {

class ActionFactory {
  public:
    ActionFactory() = delete;

    // A new action of the type's class (power 1, not calculated); null for the types without a
    // class (Jump, DrawCards, ...). A value outside the enumeration throws std::invalid_argument
    // "Unhandled action type: " + the value.
    static std::shared_ptr<Action> Create(ActionType type);
};

}  // namespace BrasskeepServer::Actions
