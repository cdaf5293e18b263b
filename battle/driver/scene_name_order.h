#pragma once
// The order in which the battle driver links the scene's views by their object names: the way a
// person reads a list, not byte order. Letters compare without case, digit runs by their value
// ("Unit9" before "Unit10" before "unit11"), marks before digits before letters; names equal so
// far put the lower case first, so that distinct names never tie.

#include <string_view>

namespace BrasskeepClient {

bool SceneNameLess(std::string_view a, std::string_view b);

}  // namespace BrasskeepClient
