#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "Message.pb.h"
#include "realtime/ProtobufEncoding.h"

// What the world benchmarks and fault rounds send: whole frames as the client encodes them,
// and the monotonic clock that movements carry to measure their delivery.

inline std::string worldFrame(std::int32_t type, const std::string& map,
                              const std::string& payload) {
  Message message;
  message.set_msgtype(type);
  message.set_map(map);
  message.set_msg(payload);
  return ProtobufEncoding::Encode(message);
}

inline long long monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
