#include "world/WorldRoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Message.pb.h"
#include "protocol/WorldFraming.h"
#include "support/Frames.h"

namespace {

using Connection = WorldRoom::Connection;
using Connections = std::vector<Connection>;

Message decoded(const WorldRoom::Outgoing& out) {
  WorldFraming::Frame frame = WorldFraming::Next(*out.frame, out.frame->size());
  EXPECT_EQ(frame.status, WorldFraming::Frame::Status::Complete);
  EXPECT_EQ(frame.size, out.frame->size());
  return frame.message;
}

// A connection whose token has been accepted as the nickname's.
void connectAs(WorldRoom& room, Connection id, const std::string& nickName) {
  room.connect(id);
  room.bind(id, nickName);
}

// A room with four connections: 1 "a" and 2 "b" in the realm, 3 "c" in the main city, 4 "d"
// not entered.
class WorldRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connectAs(room, 1, "a");
    connectAs(room, 2, "b");
    connectAs(room, 3, "c");
    connectAs(room, 4, "d");
    room.receive(1, message(0, "灵界", "a"));
    room.receive(2, message(0, "灵界", "b"));
    room.receive(3, message(0, "主城", "c"));
  }
  WorldRoom room;
};

}  // namespace

TEST(WorldRoom, EnteringChangesThePresenceListOfEveryConnection) {
  WorldRoom room;
  connectAs(room, 7, "a");
  connectAs(room, 3, "b");
  room.connect(5);

  auto out = room.receive(7, message(0, "主城", "a"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].presence);
  EXPECT_EQ(room.presenceList(), R"([{"map":"主城","nickName":"a"}])");

  out = room.receive(3, message(0, "灵界", "b"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].presence);
  // In the order the players connected.
  const std::string list = R"([{"map":"灵界","nickName":"b"},{"map":"主城","nickName":"a"}])";
  EXPECT_EQ(room.presenceList(), list);
  const WorldRoom::Outgoing sent{{}, room.presenceFrame(), true};
  EXPECT_EQ(decoded(sent).msgtype(), 0);
  EXPECT_EQ(decoded(sent).msg(), list);
}

// The same player on two connections, for one the game client left behind.
TEST(WorldRoom, ANicknameHeldByAnotherConnectionIsRefused) {
  WorldRoom room;
  connectAs(room, 1, "a");
  connectAs(room, 2, "a");
  room.receive(1, message(0, "主城", "a"));

  EXPECT_TRUE(room.receive(2, message(0, "主城", "a")).empty());
  EXPECT_EQ(room.presenceList(), R"([{"map":"主城","nickName":"a"}])");
  // The holder itself may enter again, in another world.
  EXPECT_EQ(room.receive(1, message(0, "灵界", "a")).size(), 1u);
  EXPECT_EQ(room.presenceList(), R"([{"map":"灵界","nickName":"a"}])");
  // Once the holder is gone the nickname is free.
  room.disconnect(1);
  EXPECT_EQ(room.receive(2, message(0, "主城", "a")).size(), 1u);
}

TEST(WorldRoom, EnteringWithoutNicknameOrKnownWorldIsRefused) {
  const std::vector<Message> refused = {message(0, "主城", ""), message(0, "", "a"),
                                        message(0, "仙界", "a")};
  for (const Message& entering : refused) {
    WorldRoom room;
    connectAs(room, 1, "a");
    EXPECT_TRUE(room.receive(1, entering).empty()) << entering.ShortDebugString();
    EXPECT_EQ(room.presenceList(), "[]");
  }
}

TEST(WorldRoom, NicknamesThatAreNotUtf8AreRefusedAndTheListStaysReadable) {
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
    connectAs(room, 1, c.nickName);
    connectAs(room, 2, "b");
    const auto entered = room.receive(1, message(0, "灵界", c.nickName));
    EXPECT_EQ(entered.empty(), !c.accepted) << c.what;
    ASSERT_EQ(room.receive(2, message(0, "主城", "b")).size(), 1u) << c.what;
    const nlohmann::json list = nlohmann::json::parse(room.presenceList());
    EXPECT_EQ(list.size(), c.accepted ? 2u : 1u) << c.what;
  }
}

TEST(WorldRoom, OnlyTheBoundNicknameEntersAndOnlyWithinTheGamesLength) {
  const std::string twelve = "青云子青云子青云子青云子";
  const struct {
    const char* what;
    std::string bound;
    std::string entered;
    bool accepted;
  } cases[] = {
      {"the bound nickname", "青云子", "青云子", true},
      {"before any token", "", "青云子", false},
      {"another player's", "青云子", "z", false},
      {"with a trailing space", "青云子", "青云子 ", false},
      {"with a zero-width space", "青云子", "青云\u200b子", false},
      {"12 code points", twelve, twelve, true},
      {"13 code points", twelve + "子", twelve + "子", false},
      {"64 KiB", std::string(64 * 1024, 'n'), std::string(64 * 1024, 'n'), false},
  };
  for (const auto& c : cases) {
    WorldRoom room;
    connectAs(room, 1, c.bound);
    EXPECT_EQ(room.receive(1, message(0, "灵界", c.entered)).empty(), !c.accepted) << c.what;
    const std::string movement = c.entered + ",1,2,3,4";
    connectAs(room, 2, "b");
    room.receive(2, message(0, "灵界", "b"));
    EXPECT_EQ(room.receive(1, message(1, "灵界", movement)).empty(), !c.accepted) << c.what;
    // A refused connection may still enter under its own name, and nobody else under it.
    if (!c.accepted && c.bound == "青云子") {
      EXPECT_EQ(room.receive(1, message(0, "灵界", c.bound)).size(), 1u) << c.what;
    }
  }
}

TEST_F(WorldRoomTest, AMovementGoesToTheOtherPlayersInTheRealm) {
  connectAs(room, 5, "e");
  room.receive(5, message(0, "灵界", "e"));
  const Message move = message(1, "灵界", "a,12,7,0,0");
  const auto out = room.receive(1, move);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, (Connections{2, 5}));
  EXPECT_FALSE(out[0].presence);
  EXPECT_EQ(decoded(out[0]).SerializeAsString(), move.SerializeAsString());
}

TEST_F(WorldRoomTest, MovementsNotNamingTheSenderAreDropped) {
  const std::vector<std::pair<Connection, std::string>> dropped = {
      {1, "b,1,2,3,4"},                             // names another player
      {1, "ab,1,2,3,4"}, {1, ""}, {4, ",1,2,3,4"},  // not entered
      {4, "a,1,2,3,4"},
  };
  for (const auto& [from, text] : dropped) {
    EXPECT_TRUE(room.receive(from, message(1, "灵界", text)).empty()) << from << " " << text;
  }
  // A player in the main city moves nobody, but its movement is relayed to the realm.
  EXPECT_EQ(room.receive(3, message(1, "灵界", "c,1,2,3,4")).at(0).to, (Connections{1, 2}));
}

TEST_F(WorldRoomTest, LeavingAnnouncesTheNicknameToEveryOtherConnection) {
  const auto out = room.receive(3, message(2, "主城", "c"));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, (Connections{1, 2, 4}));
  EXPECT_EQ(decoded(out[0]).msgtype(), 2);
  EXPECT_EQ(decoded(out[0]).msg(), "c");
  EXPECT_EQ(room.presenceList(),
            R"([{"map":"灵界","nickName":"a"},{"map":"灵界","nickName":"b"}])");
  // Closing after leaving announces nothing more.
  EXPECT_TRUE(room.disconnect(3).empty());
}

TEST_F(WorldRoomTest, GoingBackToTheMainCityIsAFarewellToTheRealmOnly) {
  auto out = room.receive(1, message(0, "主城", "a"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].to, (Connections{2}));
  EXPECT_FALSE(out[0].presence);
  EXPECT_EQ(decoded(out[0]).msgtype(), 2);
  EXPECT_EQ(decoded(out[0]).map(), "灵界");
  EXPECT_EQ(decoded(out[0]).msg(), "a");
  EXPECT_TRUE(out[1].presence);
  EXPECT_EQ(room.presenceList(), R"([{"map":"主城","nickName":"a"},{"map":"灵界","nickName":"b"},)"
                                 R"({"map":"主城","nickName":"c"}])");
  // Going into the realm, staying in it, or staying in the main city: the list only. Leaving
  // the realm with nobody left there to bid farewell is checked after.
  const std::vector<std::pair<Connection, Message>> listOnly = {
      {3, message(0, "灵界", "c")}, {3, message(0, "灵界", "c")}, {1, message(0, "主城", "a")}};
  for (const auto& [from, entering] : listOnly) {
    out = room.receive(from, entering);
    ASSERT_EQ(out.size(), 1u) << from << " " << entering.map();
    EXPECT_TRUE(out[0].presence);
  }
  room.receive(3, message(0, "主城", "c"));
  out = room.receive(2, message(0, "主城", "b"));
  ASSERT_EQ(out.size(), 1u) << "nobody left in the realm to bid farewell";
  EXPECT_TRUE(out[0].presence);
}

TEST_F(WorldRoomTest, ALeaveNamingAnotherPlayerIsDropped) {
  EXPECT_TRUE(room.receive(3, message(2, "主城", "a")).empty());
  EXPECT_TRUE(room.receive(4, message(2, "主城", "")).empty());
  EXPECT_EQ(room.connections(), 4u);
  EXPECT_NE(room.presenceList().find("\"a\""), std::string::npos);
}

TEST_F(WorldRoomTest, AClosedConnectionIsAnnouncedAsADeparture) {
  const auto out = room.disconnect(2);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, (Connections{1, 3, 4}));
  EXPECT_EQ(decoded(out[0]).msgtype(), 2);
  EXPECT_EQ(decoded(out[0]).map(), "灵界");
  EXPECT_EQ(decoded(out[0]).msg(), "b");
  EXPECT_TRUE(room.disconnect(4).empty());
  EXPECT_EQ(room.connections(), 2u);
}

TEST_F(WorldRoomTest, OtherTypesCauseNothing) {
  for (const std::int32_t type : {3, 4, 9, -1}) {
    EXPECT_TRUE(room.receive(1, message(type, "主城", "a")).empty()) << type;
  }
  EXPECT_TRUE(room.receive(99, message(0, "主城", "x")).empty());
}

// After Redis came back, the list read afresh is the truth: of the other nodes' players known
// before, one that moved on is shown where it is now (a realm figure dropped), one absent from
// the list has left, unless news of it came while the list was read.
TEST_F(WorldRoomTest, TheOtherNodesPlayersReadAfreshReplaceThoseKnown) {
  room.remoteEntered("x", "灵界");
  room.remoteEntered("y", "主城");
  room.remoteEntered("z", "主城");
  const auto out = room.remotePlayers({{0, "x", "主城"}}, {"z"});

  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].to, (Connections{1, 2}));
  EXPECT_EQ(decoded(out[0]).msgtype(), 2);
  EXPECT_EQ(decoded(out[0]).msg(), "x");
  EXPECT_EQ(out[1].to, (Connections{1, 2, 3, 4}));
  EXPECT_EQ(decoded(out[1]).msg(), "y");
  EXPECT_EQ(decoded(out[1]).map(), "主城");
  EXPECT_TRUE(out[2].presence);
  EXPECT_EQ(room.presenceList(), R"([{"map":"灵界","nickName":"a"},{"map":"灵界","nickName":"b"},)"
                                 R"({"map":"主城","nickName":"c"},{"map":"主城","nickName":"x"},)"
                                 R"({"map":"主城","nickName":"z"}])");
}
