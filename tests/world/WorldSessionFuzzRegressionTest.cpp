#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Message.pb.h"
#include "realtime/Frames.h"
#include "world/ScopedWorld.h"
#include "world/WorldClient.h"
#include "world/WorldRoom.h"

namespace {

// Inputs the fuzzer found that took the world server down, each the bytes one connection sent.
struct CrashInput {
  const char* what;
  std::string bytes;
};

const CrashInput kCrashInputs[] = {
    {"an entering whose nickname is cut inside a character",
     std::string("\x13\x12\x06\xe4\xb8\xbb\xe5\x9f\x8e\x22\x09\xe9\x9d\x92\xe4\xba\x91\xe5\xad\x90"
                 "\x13\x12\x06\xe7\x81\xb5\xe7\x95\x8c\x22\x09\xe9\x4e\x31\x30\x5f\x5f\x63\x78\x78"
                 "\x61\x62\x69\x76\x31\x32\x30\x5f\x5f\x73\x69\x5f\x63\x6c\x61\x73\x73\x5f\x74\x79"
                 "\x70\x65\x5f\x69\x6e\x66\x6f\x45\x2c\x30\x21\x08\x01\x12\x06\xe7\x81\xb5\xe7\x95"
                 "\x8c\x22\x15\xe9\x9d\x92\xe4\xba\x91\xe5\xad\x90\x2c\x30\x2c\x2d\x36\x2e\x39\x35"
                 "\x2c\x30\x2c\x30",
                 104)},
};

}  // namespace

TEST(WorldRoomFuzzRegression, NicknamesThatAreNotUtf8AreRefusedAndTheListStaysReadable) {
  const struct {
    const char* what;
    std::string nickName;
    bool accepted;
  } cases[] = {
      {"cut after a lead byte", "\xe9N10", false},
      {"a lone continuation byte", "a\x80", false},
      {"an overlong slash", "\xc0\xaf", false},
      {"an overlong three-byte form", "\xe0\x80\xaf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"a lead byte that never starts a character", "\xf8\x88\x80\x80\x80", false},
      {"Chinese", "青云子", true},
      {"four bytes, the last code point", "\xf4\x8f\xbf\xbf", true},
  };
  for (const auto& c : cases) {
    WorldRoom room;
    room.connect(1);
    room.connect(2);
    const auto entered = room.receive(1, message(0, "灵界", c.nickName));
    EXPECT_EQ(entered.empty(), !c.accepted) << c.what;
    ASSERT_EQ(room.receive(2, message(0, "主城", "b")).size(), 1u) << c.what;
    const nlohmann::json list = nlohmann::json::parse(room.presenceList());
    EXPECT_EQ(list.size(), c.accepted ? 2u : 1u) << c.what;
  }
}

TEST(WorldSessionFuzzRegression, TheServerKeepsServingAfterEachCrashInput) {
  for (const CrashInput& input : kCrashInputs) {
    ScopedWorld world;
    WorldClient attacker(world.port());
    ASSERT_TRUE(attacker.sendRaw(input.bytes)) << input.what;
    // The attacker's own valid entering is answered, so its bytes have all been handled.
    ASSERT_TRUE(attacker.send(0, "主城", "attacker")) << input.what;
    EXPECT_TRUE(attacker.receiveType(0)) << input.what;
    WorldClient player(world.port());
    ASSERT_TRUE(player.send(0, "主城", "player")) << input.what;
    const std::optional<Message> list = player.receiveType(0);
    ASSERT_TRUE(list) << input.what;
    EXPECT_NE(list->msg().find("player"), std::string::npos) << input.what;
  }
}
