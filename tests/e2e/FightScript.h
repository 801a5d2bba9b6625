#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/LootScript.h"
#include "api/InfoResult.h"
#include "e2e/ClientSession.h"
#include "support/AdLines.h"
#include "support/Eventually.h"
#include "support/ScopedServer.h"
#include "support/WorldProgram.h"

// One player against the game server and the world server, each a program of its own on a
// loopback port of its own. Every client, whether it plays a whole script or is fed line by
// line, gets the world's address, and on reaching the main page waits until the world lists
// the player online.
class FightScript : public LootScript, public AdLines {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ScopedServer>(program());
    ASSERT_FALSE(server_->url().empty()) << "lingqi-server did not start listening";
    world_ = std::make_unique<WorldProgram>(std::vector<std::string>{"--game-server", url()});
    ASSERT_NE(world_->port(), 0) << "lingqi-world did not start listening: " << world_->firstLine();
    clientFlags_ = "--world 127.0.0.1:" + std::to_string(world_->port());
    arrival_ = "until Canvas/主页/中/在线/grid/contentPanel/" + nickName_ + "/name ^" + nickName_ +
               "$" + kWithin;
  }

  std::string url() const { return server_->url(); }

  // A client fed line by line over the player's data folder, at the fights' pace.
  std::unique_ptr<ClientSession> session(const std::vector<std::string>& flags) const {
    ClientSession::Settings settings;
    settings.server = server_->url();
    settings.worldPort = world_->port();
    settings.data = folder_ / "data";
    settings.flags = {"--speed", "40"};
    settings.flags.insert(settings.flags.end(), flags.begin(), flags.end());
    return std::make_unique<ClientSession>(settings);
  }

  // Plays on in steps of ten game seconds, up to the limit, until the object is active and
  // shows a text. A script's until reads the text of an inactive object too, so it cannot tell
  // a dialog opened again from the text the last one left.
  static ::testing::AssertionResult untilShown(ClientSession& client, const std::string& path,
                                               int limit) {
    return client.repeatUntil(
        "wait 10\n", [&](ClientSession& watching) { return watching.text(path).has_value(); },
        limit / 10);
  }

  // Watches a video started by a control of a dialog, whose reward closes the dialog: taps it
  // again (each tap asks for a load anew) until the load is answered and the video, shown and
  // played through, has closed the dialog (shown holds a text of it); then closes the video.
  static ::testing::AssertionResult watchUntilRewarded(ClientSession& client,
                                                       const std::string& control,
                                                       const std::string& shown) {
    for (int attempt = 0; attempt < 120; ++attempt) {
      if (auto tapped = client.play("tap " + control + "\nwait 20\n"); !tapped) {
        return tapped;
      }
      if (!client.text(shown)) {
        return client.play(playThrough());
      }
    }
    return ::testing::AssertionFailure() << "no video rewarded " << control << "; output:\n"
                                         << client.output();
  }

  // Asks the server, for up to a minute, until the character's living mark is the one given:
  // "1" living, "0" struck down. The client posts the mark without awaiting the reply.
  ::testing::AssertionResult markedOnServer(const std::string& registerFinish) {
    std::string last;
    const bool marked = eventually(
        [&] {
          last = beside_.get<InfoResult>("/getGameInfo").user.registerFinish;
          return last == registerFinish;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); },
        std::chrono::minutes(1));
    if (marked) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the server kept the mark \"" << last << "\", not \"" << registerFinish << "\"";
  }

 private:
  // Declared in this order, the world ends before the game server, and both before the folder
  // of the game server's database goes.
  std::unique_ptr<ScopedServer> server_;
  std::unique_ptr<WorldProgram> world_;
};
