#include "world/WorldServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/Frames.h"
#include "support/ScopedWorld.h"
#include "support/WorldClient.h"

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
      {"a length past the limit of 512", lengthBytes(513) + std::string(100, 'x')},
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

TEST(WorldServer, ABodyOfTheLongestAllowedLengthIsRead) {
  ScopedWorld world;
  auto a = entered(world, "主城", "a");
  auto b = entered(world, "主城", "b");
  // A leave, whose world is not read, padded to the limit: the type (08 02), tag 12 and a
  // 2-byte length before the world, then 22 01 "a".
  const std::size_t limit = WorldSettings{}.maxBody;
  const std::string big = frameOf(2, std::string(limit - 8, 'w'), "a");
  ASSERT_EQ(big.size(), 2 + limit);
  ASSERT_TRUE(a->sendRaw(big));
  const auto gone = b->receiveType(2);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->msg(), "a");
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
  ScopedWorld world([](WorldSettings& s) {
    s.sendQueueLimit = 256 * 1024;
    // Long movements, fast, to fill the queue soon.
    s.maxBody = s.maxMovement = 64 * 1024;
    s.movements = {1e9, 1e9};
  });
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
  // One mover floods enterings here, far past what a player sends.
  ScopedWorld world([](WorldSettings& s) {
    s.enterings = s.movements = s.others = {1e9, 1e9};
    s.presenceInterval = std::chrono::milliseconds(10);
  });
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

TEST(WorldServer, ALaggingReceiverSeesAnArrivalBeforeItsMovesAndItsDepartureAfter) {
  // x enters, moves, perhaps leaves, then y enters, while lagging reads nothing: the lists of
  // both enterings and x's frames wait in the server's queue for lagging together.
  struct Case {
    const char* what;
    bool leaves;
  };
  for (const Case& c : {Case{"x stays", false}, Case{"x leaves", true}}) {
    SCOPED_TRACE(c.what);
    ScopedWorld world([](WorldSettings& s) {
      s.maxBody = s.maxMovement = 64 * 1024;
      s.movements = {1e9, 1e9};
      s.presenceInterval = std::chrono::milliseconds(1);
    });
    auto lagging = entered(world, "灵界", "lagging", 4096);
    auto witness = entered(world, "灵界", "witness");
    auto filler = entered(world, "灵界", "filler");
    // Long movements, more than the kernel's buffers hold, keep the queue from draining; each
    // is seen through by the witness, so lagging's copy is queued too.
    const std::string padding(60000, 'p');
    for (int i = 0; i < 8; ++i) {
      const std::string text = "filler,1,1,0," + std::to_string(i) + padding;
      ASSERT_TRUE(filler->send(1, "灵界", text));
      const auto moved = witness->receiveType(1);
      ASSERT_TRUE(moved && moved->msg() == text) << i;
    }
    auto x = entered(world, "灵界", "x");
    ASSERT_TRUE(x->send(1, "灵界", "x,2,2,0,0"));
    const auto moved = witness->receiveType(1);
    ASSERT_TRUE(moved && moved->msg() == "x,2,2,0,0");
    if (c.leaves) {
      x->close();
      const auto gone = witness->receiveType(2);
      ASSERT_TRUE(gone && gone->msg() == "x");
    }
    auto y = entered(world, "主城", "y");

    bool listedX = false;
    bool listedY = false;
    bool movedX = false;
    bool xLeft = false;
    while (!listedY || !movedX || xLeft != c.leaves) {
      const auto next = lagging->receive();
      ASSERT_TRUE(next);
      const bool namesX = next->msg().find(R"("nickName":"x")") != std::string::npos;
      if (next->msgtype() == 0) {
        EXPECT_FALSE(xLeft && namesX) << "a list names x after its departure";
        listedX = listedX || namesX;
        listedY = listedY || next->msg().find(R"("nickName":"y")") != std::string::npos;
      } else if (next->msgtype() == 1 && next->msg().starts_with("x,")) {
        EXPECT_TRUE(listedX) << "x moved before any list named it";
        movedX = true;
      } else if (next->msgtype() == 2 && next->msg() == "x") {
        EXPECT_TRUE(movedX) << "x left before its movement came";
        xLeft = true;
      }
    }
  }
}

namespace {

// A movement of a whose frame is size bytes long (23 to 128), numbered so that its text is
// its own.
std::string movementFrame(int number, std::size_t size) {
  for (std::size_t length = 10; length <= 127; ++length) {
    std::string text = std::to_string(number);
    text = "a,1,2,3," + std::string(length - 8 - std::min(length - 8, text.size()), '0') + text;
    std::string frame = frameOf(1, "灵界", text);
    if (frame.size() == size) {
      return frame;
    }
  }
  ADD_FAILURE() << "no movement frame of " << size << " bytes";
  return {};
}

}  // namespace

TEST(WorldServer, FramesEndingAtEachReadBoundaryAreAllHandled) {
  // The server reads 8 KiB at a time: whole frames that end just before, at and just after the
  // end of the first and second reads, written at once and frame by frame.
  struct Case {
    std::size_t total;
    bool oneWrite;
  };
  std::vector<Case> cases;
  for (const std::size_t total : {8191u, 8192u, 8193u, 16383u, 16384u, 16385u}) {
    cases.push_back({total, true});
    cases.push_back({total, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + (c.oneWrite ? " bytes in one write" : " bytes"));
    ScopedWorld world([](WorldSettings& s) { s.movements = {1e9, 1e9}; });
    auto b = entered(world, "灵界", "b");
    // a's entering, then movements of 100 bytes, then two that make up the rest.
    std::vector<std::string> frames = {frameOf(0, "灵界", "a")};
    std::size_t sum = frames[0].size();
    while (c.total - sum >= 200) {
      frames.push_back(movementFrame(static_cast<int>(frames.size()), 100));
      sum += 100;
    }
    const std::size_t rest = c.total - sum;
    frames.push_back(movementFrame(static_cast<int>(frames.size()), rest / 2));
    frames.push_back(movementFrame(static_cast<int>(frames.size()), rest - rest / 2));
    std::string all;
    for (const std::string& frame : frames) {
      all += frame;
    }
    ASSERT_EQ(all.size(), c.total);

    // a is known and in the main city before the frames come, so that none waits for its
    // token and they are read from the start of the buffer.
    WorldClient a(world.port());
    ASSERT_TRUE(a.authenticate(world.token("a")));
    ASSERT_TRUE(a.send(0, "主城", "a"));
    const auto list = b->receiveType(0);
    ASSERT_TRUE(list && list->msg().find("\"a\"") != std::string::npos);
    if (c.oneWrite) {
      ASSERT_TRUE(a.sendRaw(all));
    } else {
      for (const std::string& frame : frames) {
        ASSERT_TRUE(a.sendRaw(frame));
      }
    }
    for (std::size_t i = 1; i < frames.size(); ++i) {
      const auto moved = b->receiveType(1);
      ASSERT_TRUE(moved) << "movement " << i << " of " << frames.size() - 1;
      EXPECT_EQ(frameOf(1, "灵界", moved->msg()), frames[i]);
    }
    // The connection reads on: its next movement and its departure reach b.
    ASSERT_TRUE(a.send(1, "灵界", "a,5,5,0,0"));
    const auto next = b->receiveType(1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->msg(), "a,5,5,0,0");
    a.close();
    const auto gone = b->receiveType(2);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->msg(), "a");
  }
}

TEST(WorldServer, WhatAConnectionSendsPastItsLimitsIsDropped) {
  // The rates are so slow here that only the bursts pass, however long the test takes.
  WorldSettings limits;
  limits.movements.perSecond = 1e-6;
  limits.enterings.perSecond = 1e-6;
  const auto movement = [](std::size_t length) {
    std::string text = "x,1,2,3,4";
    text.resize(length, '0');
    return frameOf(1, "灵界", text);
  };
  const auto repeated = [](const std::string& frame, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
      all += frame;
    }
    return all;
  };
  // x has entered once, so of these the burst's first less one pass: the last of them (the
  // burst is even) goes back to the main city, the last of all into the realm.
  ASSERT_EQ(static_cast<int>(limits.enterings.burst) % 2, 0);
  std::string enterings;
  for (int i = 0; i < 2 * limits.enterings.burst; ++i) {
    enterings += frameOf(0, i % 2 == 0 ? "主城" : "灵界", "x");
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t movements;  // relayed
    const char* lastWorld;  // where x was when it left
  };
  const std::vector<Case> cases = {
      {"a movement of the longest text", movement(limits.maxMovement), 1, "灵界"},
      {"a movement one byte longer", movement(limits.maxMovement + 1), 0, "灵界"},
      {"movements past the burst", repeated(movement(20), 3 * limits.movements.burst),
       static_cast<std::size_t>(limits.movements.burst), "灵界"},
      {"enterings past the burst", enterings, 0, "主城"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedWorld world([&](WorldSettings& s) {
      s.movements = limits.movements;
      s.enterings = limits.enterings;
    });
    auto observer = entered(world, "灵界", "o");
    auto x = entered(world, "灵界", "x");
    // The leave comes after everything else that x sent.
    ASSERT_TRUE(x->sendRaw(c.bytes + frameOf(2, "主城", "x")));
    std::size_t movements = 0;
    std::optional<Message> next;
    while ((next = observer->receive()) && next->msgtype() != 2) {
      movements += next->msgtype() == 1 ? 1 : 0;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(movements, c.movements);
    // A farewell from the realm carries x too; the departure is the last leave.
    while (next->map() != c.lastWorld) {
      next = observer->receiveType(2);
      ASSERT_TRUE(next);
    }
    EXPECT_EQ(next->msg(), "x");
  }
}

TEST(WorldServer, LeavesPastTheirBurstAreDropped) {
  // Enterings are let through here, so that each leave that passes is a departure.
  WorldSettings limits;
  limits.others.perSecond = 1e-6;
  ScopedWorld world([&](WorldSettings& s) {
    s.enterings = {1e9, 1e9};
    s.others = limits.others;
  });
  auto observer = entered(world, "灵界", "o");
  auto x = entered(world, "主城", "x");
  std::string bytes;
  for (int i = 0; i < 2 * limits.others.burst; ++i) {
    bytes += frameOf(2, "主城", "x") + frameOf(0, "主城", "x");
  }
  // Into the realm, then a frame that closes the connection: the last departure is the realm's.
  bytes += frameOf(0, "灵界", "x") + lengthBytes(100000);
  ASSERT_TRUE(x->sendRaw(bytes));
  int departures = 0;
  std::optional<Message> next;
  while ((next = observer->receiveType(2)) && next->map() != "灵界") {
    ++departures;
  }
  ASSERT_TRUE(next);
  EXPECT_EQ(departures, limits.others.burst);
}

TEST(WorldServer, ABurstOfEnteringsWaitsForTheNextList) {
  // After the observer's own list no other list comes while the test lasts: the gap is longer,
  // set as the interval or made by the bytes the first list cost.
  const struct {
    const char* what;
    std::chrono::milliseconds interval;
    std::size_t bytesPerSecond;
  } cases[] = {
      {"an interval of an hour", std::chrono::hours(1), WorldSettings{}.presenceBytesPerSecond},
      {"a budget of a byte a second", std::chrono::milliseconds(1), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedWorld world([&](WorldSettings& s) {
      s.presenceInterval = c.interval;
      s.presenceBytesPerSecond = c.bytesPerSecond;
    });
    auto observer = entered(world, "主城", "o");
    std::vector<std::unique_ptr<WorldClient>> players;
    for (int i = 0; i < 30; ++i) {
      players.push_back(std::make_unique<WorldClient>(world.port()));
      const std::string name = "p" + std::to_string(i);
      ASSERT_TRUE(players.back()->authenticate(world.token(name)));
      // The leave shows that the server has handled the entering.
      ASSERT_TRUE(players.back()->sendRaw(frameOf(0, "主城", name) + frameOf(2, "主城", name)));
      const auto next = observer->receive();
      ASSERT_TRUE(next);
      EXPECT_EQ(next->msgtype(), 2) << next->msg();
      EXPECT_EQ(next->msg(), name);
    }
  }
}
