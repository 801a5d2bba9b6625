#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Message.pb.h"
#include "protocol/WorldFraming.h"

// Builders for the world protocol's messages and frames in tests.

inline Message message(std::int32_t type, const std::string& map, const std::string& payload) {
  Message m;
  m.set_msgtype(type);
  m.set_map(map);
  m.set_msg(payload);
  return m;
}

// The message as it goes over the wire: its length, then its body.
inline std::string frameOf(std::int32_t type, const std::string& map, const std::string& payload) {
  return WorldFraming::Encode(message(type, map, payload));
}

// Bytes written out by value, for frames checked or sent byte by byte.
inline std::string bytes(std::initializer_list<unsigned> values) {
  std::string text;
  for (const unsigned value : values) {
    text += static_cast<char>(value);
  }
  return text;
}
