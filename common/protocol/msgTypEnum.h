#pragma once

#include <cstdint>

// The type of a world message (Message.msgType).
enum class msgTypEnum : std::int32_t {
  // Sent: entering a world, payload the nickname. Received: the presence list.
  login = 0,
  // A movement in the spirit realm, payload a movement text, both ways.
  move = 1,
  // Sent: leaving. Received: a player has left, payload the nickname.
  update = 2,
  loginOut = 3,
  lobby = 4,
};
