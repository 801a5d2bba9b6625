#include "realtime/SocketClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Message.pb.h"
#include "platform/Log.h"
#include "realtime/ProtobufEncoding.h"
#include "realtime/Protoc.h"
#include "realtime/RealtimeScene.h"
#include "support/Frames.h"
#include "support/LoopbackPeer.h"

namespace {

using engine::Log;
using Order = std::vector<std::string>;

std::string movement(const std::string& text) {
  return frameOf(1, "灵界", text);
}

// Nothing listens on port 1 of loopback (a port freed by another socket could be taken by a
// test running beside this one).
constexpr unsigned short kNothingListens = 1;

// A client connected to a peer the test plays.
class SocketClientPeer : public RealtimeScene {
 protected:
  void SetUp() override {
    RealtimeScene::SetUp();
    ASSERT_NE(peer.port(), 0);
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(peer.accept());
  }

  LoopbackPeer peer;
  SocketClient client;
};

class SocketClientAlone : public RealtimeScene {};

}  // namespace

TEST_F(SocketClientAlone, AConnectWithNothingListeningFailsAndSendsShowTheNotice) {
  expectLogError("服务器未连接！");
  SocketClient client;
  Log::Capture log;
  EXPECT_FALSE(client.Connect("127.0.0.1", kNothingListens));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_TRUE(log.contains(Log::Level::Info, "连接服务器失败"));
  EXPECT_EQ(error(), "");

  const Message enter = message(0, "主城", "me");
  client.Send(enter);
  EXPECT_EQ(log.errors(), Order{"服务器未连接！"});
  EXPECT_EQ(error(), "连接出错,请退出游戏重进");
  // An absent message on a client that is not connected reports the same.
  client.Send(nullptr);
  EXPECT_EQ(log.errors(), (Order{"服务器未连接！", "服务器未连接！"}));
  client.Disconnect();
  EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketClientAlone, ABadAddressIsRefusedWithoutAnAttempt) {
  expectLogError("服务器地址无效");
  const struct {
    const char* ip;
    std::int32_t port;
  } cases[] = {{"localhost", 8010}, {"127.0.0", 8010}, {"", 8010},
               {"::1", 8010},       {"127.0.0.1", -1}, {"127.0.0.1", 65536}};
  for (const auto& c : cases) {
    SocketClient client;
    Log::Capture log;
    EXPECT_FALSE(client.Connect(c.ip, c.port)) << c.ip << ":" << c.port;
    EXPECT_FALSE(client.IsConnected());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("服务器地址无效"), std::string::npos);
  }
}

TEST_F(SocketClientPeer, SendWritesOneFrameOnTheWire) {
  expectLogError("消息不能为空！");
  EXPECT_TRUE(client.IsConnected());
  Log::Capture log;
  client.Send(nullptr);
  EXPECT_EQ(log.errors(), Order{"消息不能为空！"});
  client.Send(message(0, "主城", "abc"));
  client.Send(message(1, "灵界", "abc,1.5,-2,0,0"));

  const std::string first = peer.receive(14);
  EXPECT_EQ(first, ProtobufEncoding::Encode(message(0, "主城", "abc")));
  EXPECT_EQ(Protoc::decode(first.substr(1)),
            "map: \"\\344\\270\\273\\345\\237\\216\"\nmsg: \"abc\"\n");
  const std::string second = peer.receive(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Protoc::decode(peer.receive(static_cast<unsigned char>(second[0]))),
            "msgType: 1\nmap: \"\\347\\201\\265\\347\\225\\214\"\nmsg: \"abc,1.5,-2,0,0\"\n");
}

TEST_F(SocketClientPeer, ConnectingIsLogged) {
  SocketClient other;
  Log::Capture log;
  ASSERT_TRUE(other.Connect("127.0.0.1", peer.port()));
  EXPECT_EQ(log.infos(), Order{"连接服务器成功"});
}

TEST_F(SocketClientAlone, ATokenIsPresentedInAFrameOfItsOwnBeforeAnythingElse) {
  LoopbackPeer world;
  SocketClient client;
  client.token = "0123abcd";
  ASSERT_TRUE(client.Connect("127.0.0.1", world.port()));
  ASSERT_TRUE(world.accept());
  client.Send(message(0, "主城", "abc"));
  const std::string presented = frameOf(4, "", "0123abcd");
  EXPECT_EQ(world.receive(presented.size()), presented);
  const std::string entering = frameOf(0, "主城", "abc");
  EXPECT_EQ(world.receive(entering.size()), entering);
}

TEST_F(SocketClientPeer, FramesAreReassembledFromTheStream) {
  expectLogError("网络数据无法解析为消息，已丢弃");
  // Two frames in one write.
  ASSERT_TRUE(peer.send(movement("a,1,0,0,0") + movement("b,2,0,0,0")));
  ASSERT_TRUE(events.waitFor("2 b 0 0"));
  // A frame split over reads: its second half is sent once the frame before it is in.
  const std::string split = movement("c,3,0,0,0");
  ASSERT_TRUE(peer.send(movement("a,4,0,0,0") + split.substr(0, 5)));
  ASSERT_TRUE(eventually([&] { return events.stored().size() == 3; }));
  ASSERT_TRUE(peer.send(split.substr(5, 3)));
  ASSERT_TRUE(peer.send(split.substr(8)));
  ASSERT_TRUE(events.waitFor("2 c 0 0"));
  // A body that is not a Message is dropped, the stream goes on.
  Log::Capture log;
  ASSERT_TRUE(peer.send(std::string("\x02\x0A\x05", 3) + movement("d,5,0,0,0")));
  ASSERT_TRUE(events.waitFor("2 d 0 0"));
  EXPECT_EQ(events.stored(), (Order{"a 1 0", "b 2 0", "a 4 0", "c 3 0", "d 5 0"}));
  EXPECT_TRUE(log.contains(Log::Level::Error, "网络数据无法解析为消息，已丢弃"));
}

TEST_F(SocketClientPeer, AFrameFillingTheReceiveBufferIsTaken) {
  // A 3-byte length, the type (08 01), tag 22 and a 3-byte payload length around the text.
  const std::string text =
      "e,1,0,0,0," + std::string(SocketClient::receiveBufferSize - 9 - 10, 'p');
  const std::string frame = ProtobufEncoding::Encode(message(1, "", text));
  ASSERT_EQ(frame.size(), SocketClient::receiveBufferSize);
  ASSERT_TRUE(peer.send(frame));
  EXPECT_TRUE(events.waitFor("2 e 0 0"));
}

TEST_F(SocketClientPeer, ALengthOverTheReceiveBufferClosesTheConnection) {
  expectLogError("网络数据长度超出接收缓冲区，连接已关闭");
  Log::Capture log;
  // 1 MiB + 1 announced as the body length.
  ASSERT_TRUE(peer.send(std::string("\x81\x80\x40", 3) + std::string(1000, 'x')));
  EXPECT_TRUE(peer.closedByClient());
  EXPECT_TRUE(eventually(
      [&] { return log.contains(Log::Level::Error, "网络数据长度超出接收缓冲区，连接已关闭"); }));
}

TEST_F(SocketClientPeer, TheServerClosingEndsTheReceiveThreadAndTheNextWritesFail) {
  expectLogError("服务器未连接！");
  Log::Capture log;
  peer.closeConnection();
  EXPECT_TRUE(eventually([&] { return log.contains(Log::Level::Info, "与服务器的连接已断开"); }));
  EXPECT_TRUE(client.IsConnected());
  // The first write after the peer went away may still be taken by the system.
  for (int i = 0; i < 10 && client.IsConnected(); ++i) {
    client.Send(message(1, "灵界", "me,1,1,0,0"));
  }
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(error(), "");
  client.Send(message(1, "灵界", "me,1,1,0,0"));
  EXPECT_EQ(log.errors(), Order{"服务器未连接！"});
  EXPECT_EQ(error(), "连接出错,请退出游戏重进");
}

TEST_F(SocketClientPeer, DisconnectClosesTheConnection) {
  expectLogError("服务器未连接！");
  client.Disconnect();
  EXPECT_TRUE(peer.closedByClient());
  // The flag stays as it was; a second call does nothing.
  EXPECT_TRUE(client.IsConnected());
  client.Disconnect();
  // The next send fails quietly, and the one after reports.
  Log::Capture log;
  client.Send(message(0, "主城", "me"));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_TRUE(log.errors().empty());
  client.Send(message(0, "主城", "me"));
  EXPECT_EQ(log.errors(), Order{"服务器未连接！"});
}
