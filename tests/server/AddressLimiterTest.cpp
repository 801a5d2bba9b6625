#include "game/AddressLimiter.h"

#include <gtest/gtest.h>

#include <string>

TEST(AddressLimiter, OneClientPerIpv4AddressAndPerIpv6Network) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"::ffff:10.1.2.3", "10.1.2.3"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"", ""},
  };
  for (const auto& [address, client] : cases) {
    EXPECT_EQ(AddressLimiter::clientOf(address), client) << address;
  }
}

// Buckets that filled up again are forgotten, so a stream of one-off addresses leaves little
// behind; while the table is full of buckets still in use, new addresses are refused.
TEST(AddressLimiter, MemoryStaysBounded) {
  const TokenBucket::Rate rate{1, 2};
  AddressLimiter limiter(rate, 3000);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(limiter.take("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), 0));
  }
  EXPECT_FALSE(limiter.take("10.99.0.1", 0)) << "full of buckets still in use";
  EXPECT_TRUE(limiter.take("10.0.0.0", 0)) << "a known address keeps its bucket";
  EXPECT_FALSE(limiter.take("10.0.0.0", 0));
  EXPECT_TRUE(limiter.take("10.99.0.1", 1)) << "one second refilled every bucket";
  EXPECT_LE(limiter.size(), 2u);
  limiter.giveBack("10.99.0.1", 1);
  EXPECT_LE(limiter.size(), 1u) << "a bucket given back to full is dropped";
}
