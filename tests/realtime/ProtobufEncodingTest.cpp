/*
 * Checks the framing of world messages: a varint length followed by that many bytes of protobuf
 * body. Decode takes one read and logs what is wrong with it, while Next examines the start of a
 * growing stream and reports a status and the size to consume. The last test compares with protoc,
 * since an encoder and a decoder that share a mistake would still agree with each other.
 */
#include "realtime/ProtobufEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "realtime/Protoc.h"
#include "support/Frames.h"

namespace {

using Status = ProtobufEncoding::Frame::Status;

// Expected for a short body, a cut length and an empty read alike.
const char* const kIncomplete = "网络数据读取不完整，丢包了？";

}  // namespace

TEST(ProtobufEncoding, EncodesTheExampleFramesByteForByte) {
  // The length 0x0D is 13: tag, length and 6 bytes for the map make 8, and tag, length and 3 bytes
  // for the text make 5. Type 0 is the default and is not written.
  EXPECT_EQ(
      ProtobufEncoding::Encode(message(0, "主城", "abc")),
      bytes({0x0D, 0x12, 0x06, 0xE4, 0xB8, 0xBB, 0xE5, 0x9F, 0x8E, 0x22, 0x03, 0x61, 0x62, 0x63}));
  EXPECT_EQ(ProtobufEncoding::Encode(Message()), bytes({0x00}));
  // A body of 300 bytes: tag, two length bytes and 297 bytes of payload.
  const std::string frame = ProtobufEncoding::Encode(message(0, "", std::string(297, 'x')));
  ASSERT_EQ(frame.size(), 302u);
  // 300 is 2 * 128 + 44. The low seven bits come first with the continuation bit set, 44 + 128 =
  // 0xAC, and then 2.
  EXPECT_EQ(frame.substr(0, 2), bytes({0xAC, 0x02}));
  // The type and the fields in field-number order.
  EXPECT_EQ(ProtobufEncoding::Encode(message(1, "灵界", "a")).substr(0, 4),
            bytes({0x0D, 0x08, 0x01, 0x12}));
}

TEST(ProtobufEncoding, DecodesWhatItEncodes) {
  // The cases include a negative type and a text of NUL bytes, which survives only if strings go
  // by length and not by a terminator.
  const std::vector<Message> cases = {Message(), message(0, "主城", "abc"),
                                      message(1, "灵界", "a,1.5,-2,0,0"),
                                      message(-1, "", std::string(300, '\0'))};
  for (const Message& original : cases) {
    const auto decoded = ProtobufEncoding::Decode(ProtobufEncoding::Encode(original));
    ASSERT_TRUE(decoded) << original.ShortDebugString();
    EXPECT_EQ(decoded->SerializeAsString(), original.SerializeAsString());
  }
  // A length of zero is a whole frame with default fields, not an incomplete one.
  const auto empty = ProtobufEncoding::Decode(bytes({0x00}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->msgtype(), 0);
  EXPECT_EQ(empty->map(), "");
  EXPECT_EQ(empty->msg(), "");
}

TEST(ProtobufEncoding, DecodeTakesTheFirstFrameOfARead) {
  const std::string two = ProtobufEncoding::Encode(message(0, "主城", "a")) +
                          ProtobufEncoding::Encode(message(2, "", "b"));
  const auto first = ProtobufEncoding::Decode(two);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->msg(), "a");
}

TEST(ProtobufEncoding, DecodeReportsAnIncompleteOrBrokenFrame) {
  // 0xAC has the continuation bit set, so its length is unfinished. The broken body has its 2
  // announced bytes, but they open a field of 5 bytes that are not there.
  const struct {
    const char* what;
    std::string read;
    const char* logged;
  } cases[] = {
      {"20 announced, 10 there", bytes({20}) + std::string(10, 'x'), kIncomplete},
      {"nothing", "", kIncomplete},
      {"a length cut short", bytes({0xAC}), kIncomplete},
      {"a body that is not a Message", bytes({2, 0x0A, 0x05}), "网络数据无法解析为消息，已丢弃"},
  };
  for (const auto& c : cases) {
    engine::Log::Capture log;
    EXPECT_FALSE(ProtobufEncoding::Decode(c.read)) << c.what;
    EXPECT_EQ(log.errors(), std::vector<std::string>{c.logged}) << c.what;
  }
}

TEST(ProtobufEncoding, NextFindsTheFrameAtTheStartOfAStream) {
  const std::string frame = ProtobufEncoding::Encode(message(0, "主城", "abc"));  // 14 bytes
  // The limit covers the length bytes too: the 14-byte frame passes at 14 and fails at 13. The
  // length 80 80 40 means 64 * 16384 = 1048576, which with its own three bytes exceeds 1 << 20 and
  // is refused before any body arrives. Six bytes without an end are TooLong, as waiting for more
  // would not help. BadBody still gives its size, 1 + 2 = 3, without the byte that follows.
  const struct {
    const char* what;
    std::string stream;
    std::size_t maxFrame;
    Status status;
    std::size_t size;
  } cases[] = {
      {"whole", frame, 100, Status::Complete, 14},
      {"with the next frame's start", frame + frame.substr(0, 3), 100, Status::Complete, 14},
      {"exactly the limit", frame, 14, Status::Complete, 14},
      {"over the limit", frame, 13, Status::TooLong, 0},
      {"over the limit before it arrives", bytes({0x80, 0x80, 0x40}), 1 << 20, Status::TooLong, 0},
      {"only the length", frame.substr(0, 1), 100, Status::Incomplete, 0},
      {"a part of the body", frame.substr(0, 13), 100, Status::Incomplete, 0},
      {"half a length", bytes({0xAC}), 1000, Status::Incomplete, 0},
      {"empty", "", 100, Status::Incomplete, 0},
      {"a length of six bytes", std::string(6, '\xFF'), 100, Status::TooLong, 0},
      {"a body that is not a Message", bytes({2, 0x0A, 0x05, 0x33}), 100, Status::BadBody, 3},
  };
  for (const auto& c : cases) {
    const ProtobufEncoding::Frame next = ProtobufEncoding::Next(c.stream, c.maxFrame);
    EXPECT_EQ(next.status, c.status) << c.what;
    EXPECT_EQ(next.size, c.size) << c.what;
  }
  EXPECT_EQ(ProtobufEncoding::Next(frame + frame, 100).message.map(), "主城");
}

TEST(ProtobufEncoding, AgreesWithProtoc) {
  // protoc reads a bare body. This one has 15 bytes, so its length takes one byte and substr(1)
  // removes exactly that.
  const std::string body = ProtobufEncoding::Encode(message(1, "主城", "abc")).substr(1);
  EXPECT_EQ(Protoc::decode(body),
            "msgType: 1\nmap: \"\\344\\270\\273\\345\\237\\216\"\nmsg: \"abc\"\n");

  const std::string encoded = Protoc::encode("msg: \"x\" msgType: 2 map: \"灵界\" func: \"f\"");
  // One char serves as the length because the body is shorter than 128 bytes; a longer one would
  // need a second varint byte.
  const auto decoded = ProtobufEncoding::Decode(static_cast<char>(encoded.size()) + encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->msgtype(), 2);
  EXPECT_EQ(decoded->map(), "灵界");
  EXPECT_EQ(decoded->func(), "f");
  EXPECT_EQ(decoded->msg(), "x");
}
