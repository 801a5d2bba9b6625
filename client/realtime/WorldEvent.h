#pragma once

#include <cstdint>

// The world events by id: SocketClient::Dispatch raises them on
// EventDispatcher::GameWorldEventDispatcher, on the receive thread, and the realm and main
// pages listen. Each id holds listeners of one signature.
namespace WorldEvent {

// Act<std::string>: a realm player without a roster entry.
inline constexpr std::int32_t unknownPlayer = 0;
// Act<std::string, float, float>: a player's first movement: id, origin x, origin y.
inline constexpr std::int32_t firstMovement = 2;
// Act<std::string>: a player has left.
inline constexpr std::int32_t left = 3;
// Act<std::vector<PersonInfo>>: every presence list.
inline constexpr std::int32_t presenceList = 4;

}  // namespace WorldEvent
