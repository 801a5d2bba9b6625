#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/ClientSession.h"
#include "e2e/GameDatabase.h"
#include "support/PlayerLines.h"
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
    world_.reset();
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
  // Starts the world server, which asks the game server started before whose a token is.
  ::testing::AssertionResult startWorld() {
    world_ = std::make_unique<WorldProgram>(
        server_ != nullptr ? std::vector<std::string>{"--game-server", server_->url()}
                           : std::vector<std::string>{});
    if (world_->port() == 0) {
      return ::testing::AssertionFailure()
             << "lingqi-world did not start listening: " << world_->firstLine();
    }
    return ::testing::AssertionSuccess();
  }

  // A client of the servers started so far, with its data folder under the name; the data
  // survives the client, so that a client started again under the name finds its save file.
  ClientSession& startClient(const std::string& name, const std::vector<std::string>& flags = {},
                             unsigned seed = 7) {
    ClientSession::Settings settings;
    settings.server = server_ != nullptr ? server_->url() : "http://127.0.0.1:1";
    if (world_ != nullptr) {
      settings.worldPort = world_->port();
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
  std::unique_ptr<WorldProgram> world_;
  std::vector<std::unique_ptr<ClientSession>> clients_;
};
