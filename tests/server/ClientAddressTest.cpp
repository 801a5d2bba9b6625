/*
 * Covers which address a request is counted under, first on the function that picks it and then
 * through a running server. The forwarded header matters only when the connecting peer is a listed
 * proxy, and then only the last entry of the last header counts, since the proxy adds its own
 * behind whatever the client sent. The server test shows the registration limit following that
 * choice.
 */
#include "game/ClientAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScopedServer.h"

namespace {

const std::vector<std::string> kProxy = {"127.0.0.1"};

TEST(ClientAddress, OnlyATrustedProxyIsBelievedAndOnlyForItsOwnEntry) {
  struct Case {
    const char* name;
    std::string peer;
    std::vector<std::string> forwardedFor;
    std::string counted;
  };
  const std::vector<Case> cases = {
      {"no header", "127.0.0.1", {}, "127.0.0.1"},
      {"the proxy's entry", "127.0.0.1", {"10.0.0.1"}, "10.0.0.1"},
      {"a client's own entries come first", "127.0.0.1", {"10.9.9.9, 10.0.0.2"}, "10.0.0.2"},
      {"a client's own header comes first", "127.0.0.1", {"10.9.9.9", "10.0.0.3"}, "10.0.0.3"},
      {"IPv6, spaced", "127.0.0.1", {" 2001:db8::1 "}, "2001:db8::1"},
      {"not an address", "127.0.0.1", {"nonsense"}, "127.0.0.1"},
      {"an empty entry", "127.0.0.1", {"10.0.0.4,"}, "127.0.0.1"},
      {"from a peer that is no proxy", "10.1.1.1", {"10.0.0.5"}, "10.1.1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClientAddress::of(c.peer, c.forwardedFor, kProxy), c.counted);
  }
  // With no proxies listed, even a loopback peer's header is ignored.
  EXPECT_EQ(ClientAddress::of("127.0.0.1", {"10.0.0.1"}, {}), "127.0.0.1");
}

nlohmann::json registration(const std::string& name) {
  return {{"username", name}, {"password", "secret1"}, {"confirmPassword", "secret1"}};
}

// Behind a balancer every player comes from its address: the registration limit must count the
// forwarded clients apart, and a client talking to the server directly must not escape the limit
// by writing the header itself.
TEST(ClientAddress, TheRegistrationLimitCountsForwardedClientsApart) {
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "behind a trusted proxy" : "without one");
    ScopedServer server([trusted](ServerSettings& s) {
      // A burst of one, refilled at one an hour: the second registration counted under the same
      // address is refused for the rest of the test.
      s.registrationsPerAddress = {1.0 / 3600, 1};
      if (trusted) {
        s.trustedProxies = kProxy;
      }
    });
    const auto from = [&server](const std::string& name, const std::string& client) {
      return server
          .send("POST", "/register", registration(name).dump(),
                {{"Content-Type", "application/json"}, {"X-Forwarded-For", client}})
          .body.value("code", 0);
    };
    EXPECT_EQ(from("first", "10.0.0.1"), 200);
    EXPECT_EQ(from("second", "10.0.0.1"), 429);
    // The third call names a new client. Behind a trusted proxy that client has a full bucket;
    // otherwise all three calls count under the one connecting address, whose bucket is spent.
    EXPECT_EQ(from("third", "10.0.0.2"), trusted ? 200 : 429);
  }
}

}  // namespace
