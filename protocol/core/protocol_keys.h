#pragma once
// The wire keys the protocol's bases reserve; the fields of each message use keys from 0 upward.
// Key 255 (Serializer::KEY_TYPE) carries a nested object's class id.

#include <cstdint>

namespace BrasskeepServer::ProtocolKeys {

inline constexpr std::uint8_t KEY_SERVER_TIMESTAMP_UTC = 249;
inline constexpr std::uint8_t KEY_REQUEST_UID = 250;
inline constexpr std::uint8_t KEY_TRIGGERED_EVENTS = 251;
inline constexpr std::uint8_t KEY_ACCOUNT_PREFS = 252;
inline constexpr std::uint8_t KEY_UNIT_TURN_INDEX = 253;
inline constexpr std::uint8_t KEY_EVENT_ID = 254;

}  // namespace BrasskeepServer::ProtocolKeys
