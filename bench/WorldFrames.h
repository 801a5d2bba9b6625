#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "Message.pb.h"
#include "protocol/WorldFraming.h"
#include "protocol/mapEnum.h"
#include "protocol/msgTypEnum.h"

// What the world benchmarks and fault rounds send: whole frames as the client encodes them,
// and the monotonic clock that movements carry to measure their delivery.

inline std::string worldFrame(msgTypEnum type, mapEnum map, const std::string& payload) {
  Message message;
  message.set_msgtype(static_cast<std::int32_t>(type));
  message.set_map(mapName(map));
  message.set_msg(payload);
  return WorldFraming::Encode(message);
}

// The login's token, which a connection presents first; it names no world.
inline std::string tokenFrame(const std::string& token) {
  Message message;
  message.set_msgtype(static_cast<std::int32_t>(msgTypEnum::lobby));
  message.set_msg(token);
  return WorldFraming::Encode(message);
}

// Whether a received message is of the type.
inline bool isType(const Message& message, msgTypEnum type) {
  return message.msgtype() == static_cast<std::int32_t>(type);
}

inline long long monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
