/*
 * Reads the single frame at the start of a byte string and turns every outcome but a whole,
 * parsable message into a log line and an empty result.
 */
#include "realtime/ProtobufEncoding.h"

#include <limits>

#include "platform/Log.h"

std::optional<Message> ProtobufEncoding::Decode(std::string_view bytes) {
  Frame frame = Next(bytes, std::numeric_limits<std::size_t>::max());
  switch (frame.status) {
    case Frame::Status::Complete:
      return std::move(frame.message);
    case Frame::Status::BadBody:
      engine::Log::error("网络数据无法解析为消息，已丢弃");
      return std::nullopt;
    case Frame::Status::Incomplete:
    case Frame::Status::TooLong:
      break;
  }
  engine::Log::error("网络数据读取不完整，丢包了？");
  return std::nullopt;
}
