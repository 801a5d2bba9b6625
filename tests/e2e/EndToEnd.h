#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/ClientSession.h"
#include "e2e/GameDatabase.h"
#include "support/PlayerLines.h"
#include "support/ScopedRedis.h"
#include "support/ScopedServer.h"
#include "support/TempFolder.h"
#include "support/WorldProgram.h"

// The game server, the world server and the clients as separate programs, each on a loopback
// port of its own, in a fresh folder: the game server's database lies in it and each client
// has a data folder of its own there.
class EndToEnd : public ::testing::Test, public PlayerLines {
 protected:
  // Clients that run game time ten times faster than the wall clock, and a game server that
  // credits a tick every 0.4 s of its own time instead of every 5 s, keep the tests quick.
  // Script waits are in game seconds: kTimeout, for a wait on a server, is a minute of the
  // wall clock; kWithin ends an until line with it.
  static inline const std::vector<std::string> kFastClient = {"--speed", "10"};
  static inline const std::vector<std::string> kFastTicks = {"--tick-seconds", "0.4",
                                                             "--tick-tolerance", "0.05"};
  static constexpr int kTimeout = 600;
  static inline const std::string kWithin = " " + std::to_string(kTimeout) + "\n";

  void TearDown() override {
    clients_.clear();
    worlds_.clear();
    redis_.reset();
    server_.reset();
  }

  // Starts the game server over the folder's database; flags as lingqi-server takes them.
  // A server started again on the old one's port ("--port", PORT) takes over its database.
  ::testing::AssertionResult startServer(const std::vector<std::string>& flags = {}) {
    server_.reset();
    server_ = std::make_unique<ScopedServer>(ScopedServer::Program{folder_, flags});
    if (server_->url().empty()) {
      return ::testing::AssertionFailure() << "lingqi-server did not start listening";
    }
    return ::testing::AssertionSuccess();
  }
  // Starts the world server, which asks the game server started before whose a token is; more
  // than one node makes a cluster of world nodes on a Redis of the test's own.
  ::testing::AssertionResult startWorld(int nodes = 1) {
    std::vector<std::string> flags;
    if (server_ != nullptr) {
      flags = {"--game-server", server_->url()};
    }
    if (nodes > 1) {
      redis_.emplace();
      if (!redis_->running()) {
        return ::testing::AssertionFailure() << "redis-server did not start";
      }
      flags.insert(flags.end(), {"--redis", redis_->url()});
    }
    for (int i = 0; i < nodes; ++i) {
      worlds_.push_back(std::make_unique<WorldProgram>(flags));
      if (worlds_.back()->port() == 0) {
        return ::testing::AssertionFailure()
               << "lingqi-world did not start listening: " << worlds_.back()->firstLine();
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A client of the servers started so far, with its data folder under the name; the data
  // survives the client, so that a client started again under the name finds its save file.
  // It plays on the world node of that index.
  ClientSession& startClient(const std::string& name, const std::vector<std::string>& flags = {},
                             unsigned seed = 7, std::size_t node = 0) {
    ClientSession::Settings settings;
    settings.server = server_ != nullptr ? server_->url() : "http://127.0.0.1:1";
    if (node < worlds_.size()) {
      settings.worldPort = worlds_[node]->port();
    }
    settings.data = folder_ / name;
    std::filesystem::create_directories(settings.data);
    settings.seed = seed;
    settings.flags = flags;
    clients_.push_back(std::make_unique<ClientSession>(settings));
    return *clients_.back();
  }

  ScopedServer& server() { return *server_; }
  // The game server's database, where it stores what it acknowledges.
  GameDatabase database() const { return GameDatabase(folder_ / "game.db"); }

  // Declared first, it goes after the programs that keep their data in it.
  TempFolder folder_{"lingqi-e2e"};

 private:
  std::unique_ptr<ScopedServer> server_;
  std::optional<ScopedRedis> redis_;
  std::vector<std::unique_ptr<WorldProgram>> worlds_;
  std::vector<std::unique_ptr<ClientSession>> clients_;
};
