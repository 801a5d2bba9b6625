#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "Message.pb.h"

// Frames of the world connection, as both sides write and read them: a varint32 body length,
// then the encoded Message.
class WorldFraming {
 public:
  // The frame of msg.
  static std::string Encode(const Message& msg);

  // The first frame of a byte stream, for readers that reassemble frames.
  struct Frame {
    enum class Status {
      // message holds the frame's message; size is the frame's length.
      Complete,
      // More bytes are needed.
      Incomplete,
      // The announced length is over the limit, or the length itself is malformed.
      TooLong,
      // The body is not a Message; size is the frame's length, so it can be skipped.
      BadBody,
    };
    Status status = Status::Incomplete;
    Message message;
    std::size_t size = 0;
  };
  // Reads the frame at the start of bytes; its whole length, varint and body, may be at most
  // maxFrame bytes.
  static Frame Next(std::string_view bytes, std::size_t maxFrame);

 private:
  // Whether bytes could be the start of a varint32 that has not fully arrived.
  static bool unfinishedLength(std::string_view bytes) {
    if (bytes.size() >= 5) {
      return false;
    }
    for (const char byte : bytes) {
      if ((static_cast<unsigned char>(byte) & 0x80) == 0) {
        return false;
      }
    }
    return true;
  }
};

inline std::string WorldFraming::Encode(const Message& msg) {
  std::string frame;
  {
    google::protobuf::io::StringOutputStream raw(&frame);
    google::protobuf::io::CodedOutputStream coded(&raw);
    coded.WriteVarint32(static_cast<std::uint32_t>(msg.ByteSizeLong()));
    msg.SerializeWithCachedSizes(&coded);
  }
  return frame;
}

inline WorldFraming::Frame WorldFraming::Next(std::string_view bytes, std::size_t maxFrame) {
  Frame frame;
  google::protobuf::io::CodedInputStream coded(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
  std::uint32_t length = 0;
  if (!coded.ReadVarint32(&length)) {
    frame.status = unfinishedLength(bytes) ? Frame::Status::Incomplete : Frame::Status::TooLong;
    return frame;
  }
  const auto header = static_cast<std::size_t>(coded.CurrentPosition());
  if (length > maxFrame || header + length > maxFrame) {
    frame.status = Frame::Status::TooLong;
    return frame;
  }
  if (header + length > bytes.size()) {
    return frame;
  }
  frame.size = header + length;
  frame.status = frame.message.ParseFromArray(bytes.data() + header, static_cast<int>(length))
                     ? Frame::Status::Complete
                     : Frame::Status::BadBody;
  return frame;
}
