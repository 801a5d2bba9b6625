#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Message.pb.h"
#include "protocol/msgTypEnum.h"
#include "realtime/ProtobufEncoding.h"
#include "realtime/SocketClient.h"
#include "support/Frames.h"
#include "support/LoopbackPeer.h"

// A world server played by the test: reads the client's frames and sends it messages.
class WorldPeer : public LoopbackPeer {
 public:
  // The next frame the client sent, as "type map payload"; "" when none came in time or the
  // client closed.
  std::string nextFrame() {
    std::string bytes;
    for (;;) {
      const std::string byte = receive(1);
      if (byte.empty()) {
        return "";
      }
      bytes += byte;
      const auto frame = ProtobufEncoding::Next(bytes, SocketClient::receiveBufferSize);
      if (frame.status == ProtobufEncoding::Frame::Status::Complete) {
        const Message& m = frame.message;
        return std::to_string(m.msgtype()) + " " + m.map() + " " + m.msg();
      }
      if (frame.status != ProtobufEncoding::Frame::Status::Incomplete) {
        return "(not a frame)";
      }
    }
  }
  void tell(msgTypEnum type, const std::string& payload) {
    EXPECT_TRUE(send(frameOf(static_cast<std::int32_t>(type), "", payload)));
  }
};
