#pragma once
// Reading the members of a record field of a scene file: each member is optional and keeps its
// default when absent.

#include <nlohmann/json.hpp>

#include "platform/scene/component_types.h"

namespace BrasskeepClient {

template <class T>
void ReadMember(const nlohmann::json& j, const char* name, T& out) {
    if (!j.is_object()) {
        throw std::invalid_argument("expected an object");
    }
    using Platform::ReadJsonValue;
    if (const auto found = j.find(name); found != j.end()) {
        ReadJsonValue(*found, out);
    }
}

}  // namespace BrasskeepClient
