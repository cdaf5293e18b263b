#pragma once
// The request class of each operation code, as the game server builds what a client sends: the
// class's parameterless constructor, then the wire form read into it.

#include <cstdint>
#include <memory>

#include "foundation/serializer/data_dictionary.h"
#include "protocol/core/abstract_operation.h"

namespace BrasskeepServer::Servers {

// Null for a code without a request class.
std::unique_ptr<AbstractOperation> CreateRequest(std::uint8_t code);
// Throws std::invalid_argument for a code without a request class, and the wire reader's
// exception for parameters that do not fit the class.
std::unique_ptr<AbstractOperation> ReadRequest(std::uint8_t code, const DataDictionary& parameters);

}  // namespace BrasskeepServer::Servers
