#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/WorldFraming.h"

// Frames of the world connection on the client's side: the shared framing, and a decoding of
// one read that logs what it drops through the engine.
class ProtobufEncoding {
 public:
  using Frame = WorldFraming::Frame;

  // The frame of msg.
  static std::string Encode(const Message& msg) { return WorldFraming::Encode(msg); }
  // The message of the frame at the start of bytes; absent, with the error logged, when the
  // frame is incomplete or its body is not a Message. Bytes after the frame are ignored.
  static std::optional<Message> Decode(std::string_view bytes);
  // Reads the frame at the start of bytes, for readers that reassemble frames.
  static Frame Next(std::string_view bytes, std::size_t maxFrame) {
    return WorldFraming::Next(bytes, maxFrame);
  }
};
