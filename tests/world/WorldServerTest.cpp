#include "world/WorldServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "realtime/Frames.h"
#include "world/ScopedWorld.h"
#include "world/WorldClient.h"

namespace {

// The varint32 bytes of a length.
std::string lengthBytes(std::uint32_t length) {
  std::string bytes;
  while (length >= 0x80) {
    bytes += static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  bytes += static_cast<char>(length);
  return bytes;
}

// Connects as a new player and enters, returning once the server has answered with the
// presence list: from then on the connection receives what the others cause.
std::unique_ptr<WorldClient> entered(ScopedWorld& world, const std::string& map,
                                     const std::string& nickName, int receiveBuffer = 0) {
  const std::string token = world.token(nickName);
  auto client = std::make_unique<WorldClient>(world.port(), receiveBuffer);
  EXPECT_TRUE(client->authenticate(token));
  EXPECT_TRUE(client->send(0, map, nickName));
  const auto list = client->receiveType(0);
  EXPECT_TRUE(list && list->msg().find("\"" + nickName + "\"") != std::string::npos);
  return client;
}

}  // namespace

TEST(WorldServer, PresenceMovementAndDepartureReachTheOthers) {
  ScopedWorld world;
  auto a = entered(world, "灵界", "a");
  auto b = entered(world, "主城", "b");
  const std::string both = R"([{"map":"灵界","nickName":"a"},{"map":"主城","nickName":"b"}])";
  EXPECT_EQ(a->receive()->msg(), both);
  ASSERT_TRUE(b->send(0, "灵界", "b"));
  const std::string realm = R"([{"map":"灵界","nickName":"a"},{"map":"灵界","nickName":"b"}])";
  EXPECT_EQ(a->receive()->msg(), realm);
  EXPECT_EQ(b->receive()->msg(), realm);

  ASSERT_TRUE(a->send(1, "灵界", "a,12,7,0,0"));
  const auto moved = b->receive();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->msgtype(), 1);
  EXPECT_EQ(moved->msg(), "a,12,7,0,0");

  a->close();
  const auto gone = b->receive();
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->msgtype(), 2);
  EXPECT_EQ(gone->msg(), "a");
}

TEST(WorldServer, FramesAreReassembledFromTheStream) {
  ScopedWorld world;
  auto b = entered(world, "灵界", "b");
  const std::string token = world.token("a");
  WorldClient a(world.port());
  ASSERT_TRUE(a.authenticate(token));
  const std::string enterA = frameOf(0, "灵界", "a");

  // Split over three writes, inside the varint too.
  ASSERT_TRUE(a.sendRaw(enterA.substr(0, 1)));
  ASSERT_TRUE(a.sendRaw(enterA.substr(1, 3)));
  ASSERT_TRUE(a.sendRaw(enterA.substr(4)));
  EXPECT_EQ(b->receive()->msg(),
            R"([{"map":"灵界","nickName":"b"},{"map":"灵界","nickName":"a"}])");
  // Two movements in one write.
  ASSERT_TRUE(a.sendRaw(frameOf(1, "灵界", "a,1,2,3,4") + frameOf(1, "灵界", "a,5,6,1,2")));
  EXPECT_EQ(b->receiveType(1)->msg(), "a,1,2,3,4");
  EXPECT_EQ(b->receiveType(1)->msg(), "a,5,6,1,2");
}

TEST(WorldServer, ABadFrameClosesOnlyItsConnection) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a length over 64 KiB", lengthBytes(64 * 1024 + 1) + std::string(100, 'x')},
      {"a length that is no varint", std::string(10, '\xFF')},
      // Field 1 as a length-delimited field of 5 bytes, with only 1 in the body.
      {"a body that is not a Message", lengthBytes(3) + "\x0A\x05\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedWorld world;
    auto good = entered(world, "主城", "good");
    auto bad = entered(world, "主城", "bad");
    ASSERT_TRUE(good->receiveType(0));

    bad->sendRaw(c.bytes);
    EXPECT_TRUE(bad->closedByServer());
    const auto gone = good->receive();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->msgtype(), 2);
    EXPECT_EQ(gone->msg(), "bad");
    ASSERT_TRUE(good->send(0, "灵界", "good"));
    EXPECT_EQ(good->receive()->msg(), R"([{"map":"灵界","nickName":"good"}])");
  }
}

TEST(WorldServer, ABodyOfExactly64KiBIsRelayed) {
  ScopedWorld world;
  auto a = entered(world, "灵界", "a");
  auto b = entered(world, "灵界", "b");
  std::string text = "a,1,2,3,4,";
  // The type (08 01), then tag 22 and a 3-byte length before the text.
  text.resize(64 * 1024 - 6, 'p');
  const std::string big = frameOf(1, "", text);
  ASSERT_EQ(big.size(), 3 + 64 * 1024u);
  ASSERT_TRUE(a->sendRaw(big));
  const auto relayed = b->receiveType(1);
  ASSERT_TRUE(relayed);
  EXPECT_EQ(relayed->msg(), text);
}

TEST(WorldServer, ADuplicateNicknameIsRefused) {
  ScopedWorld world;
  auto first = entered(world, "灵界", "a");
  const std::string token = world.token("b");
  WorldClient second(world.port());
  ASSERT_TRUE(second.authenticate(token));
  ASSERT_TRUE(second.send(0, "灵界", "a"));
  ASSERT_TRUE(second.send(0, "灵界", "b"));
  // The refused entering sends nothing: the next list is the one of b's entering.
  EXPECT_EQ(first->receive()->msg(),
            R"([{"map":"灵界","nickName":"a"},{"map":"灵界","nickName":"b"}])");
  // Nor can the refused connection move as a.
  ASSERT_TRUE(second.send(1, "灵界", "a,1,1,0,0"));
  ASSERT_TRUE(second.send(1, "灵界", "b,2,2,0,0"));
  EXPECT_EQ(first->receive()->msg(), "b,2,2,0,0");
}

TEST(WorldServer, ASlowReceiverIsClosedWithoutHoldingUpTheOthers) {
  ScopedWorld world([](WorldSettings& s) { s.sendQueueLimit = 256 * 1024; });
  auto sender = entered(world, "灵界", "s");
  auto reader = entered(world, "灵界", "r");
  auto slow = entered(world, "灵界", "slow", 4096);
  ASSERT_TRUE(reader->receiveType(0));

  // Far more than the kernel's buffers and the queue hold, while slow reads nothing; the
  // reader takes each movement before the next is sent.
  const std::string padding(60000, 'p');
  bool slowGone = false;
  for (int i = 0; i < 400; ++i) {
    const std::string text = "s,1,1,0," + std::to_string(i) + padding;
    ASSERT_TRUE(sender->send(1, "灵界", text));
    for (;;) {
      const auto next = reader->receive();
      ASSERT_TRUE(next) << "movement " << i;
      if (next->msgtype() == 2) {
        EXPECT_EQ(next->msg(), "slow");
        slowGone = true;
        continue;
      }
      ASSERT_EQ(next->msg(), text);
      break;
    }
  }
  EXPECT_TRUE(slowGone);
  EXPECT_TRUE(slow->closedByServer());
}

TEST(WorldServer, ALaggingReceiverGetsTheNewestPresenceListInOrder) {
  ScopedWorld world;
  auto lagging = entered(world, "主城", "lagging", 4096);
  auto witness = entered(world, "灵界", "witness");
  auto mover = entered(world, "主城", "mover");
  // Far more lists than the socket buffers hold pile up while lagging reads nothing. The
  // enterings go in small batches, each seen through by the witness in the realm, to whom the
  // mover's movement after it is relayed.
  constexpr int kBatches = 200;
  constexpr int kEnterings = 100 * kBatches;
  for (int batch = 0; batch < kBatches; ++batch) {
    std::string frames;
    for (int i = 0; i < kEnterings / kBatches; ++i) {
      frames += frameOf(0, i % 2 == 0 ? "灵界" : "主城", "mover");
    }
    const bool last = batch + 1 == kBatches;
    if (last) {
      frames += frameOf(2, "主城", "mover") + frameOf(0, "灵界", "mover");
    }
    const std::string movement = "mover,1,1,0," + std::to_string(batch);
    ASSERT_TRUE(mover->sendRaw(frames + frameOf(1, "灵界", movement)));
    const auto moved = witness->receiveType(1);
    ASSERT_TRUE(moved) << batch;
    ASSERT_EQ(moved->msg(), movement);
  }

  std::vector<Message> received;
  while (received.size() < 2 || received[received.size() - 2].msgtype() != 2) {
    auto next = lagging->receive();
    ASSERT_TRUE(next) << "after " << received.size() << " messages";
    received.push_back(*next);
  }
  // Fewer lists than enterings: waiting ones were replaced by newer ones.
  EXPECT_LT(received.size(), kEnterings / 2u);
  // The departure keeps its place before the list that names the player again, the last.
  EXPECT_EQ(received[received.size() - 2].msg(), "mover");
  EXPECT_EQ(received.back().msg(), R"([{"map":"主城","nickName":"lagging"},)"
                                   R"({"map":"灵界","nickName":"witness"},)"
                                   R"({"map":"灵界","nickName":"mover"}])");
  EXPECT_FALSE(lagging->receive(std::chrono::milliseconds(200)));
}
