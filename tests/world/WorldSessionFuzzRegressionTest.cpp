#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Message.pb.h"
#include "support/ScopedWorld.h"
#include "support/WorldClient.h"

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

TEST(WorldSessionFuzzRegression, TheServerKeepsServingAfterEachCrashInput) {
  for (const CrashInput& input : kCrashInputs) {
    ScopedWorld world;
    WorldClient attacker(world.port());
    // The attacker holds the nickname the input enters as, so that its bytes reach as far as
    // they did.
    ASSERT_TRUE(attacker.authenticate(world.token("青云子"))) << input.what;
    ASSERT_TRUE(attacker.sendRaw(input.bytes)) << input.what;
    // The attacker's own valid entering is answered, so its bytes have all been handled.
    ASSERT_TRUE(attacker.send(0, "主城", "青云子")) << input.what;
    EXPECT_TRUE(attacker.receiveType(0)) << input.what;
    WorldClient player(world.port());
    ASSERT_TRUE(player.authenticate(world.token("player"))) << input.what;
    ASSERT_TRUE(player.send(0, "主城", "player")) << input.what;
    const std::optional<Message> list = player.receiveType(0);
    ASSERT_TRUE(list) << input.what;
    EXPECT_NE(list->msg().find("player"), std::string::npos) << input.what;
  }
}
