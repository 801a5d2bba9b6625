#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ServerProcess.h"

// A game server and a world server on free loopback ports over a temporary folder of their
// own (the database and both logs), for a benchmark that plays the game against them. The
// servers are stopped and the folder removed when it goes.
class LocalGame {
 public:
  LocalGame() = default;
  LocalGame(const LocalGame&) = delete;
  LocalGame& operator=(const LocalGame&) = delete;
  ~LocalGame();

  // False with a message when the folder could not be made or a server did not start;
  // serverArguments come after the game server's port and database.
  bool start(const std::string& name, const std::string& server, const std::string& world,
             const std::vector<std::string>& serverArguments, std::string& error);

  const std::filesystem::path& folder() const { return folder_; }
  unsigned short serverPort() const { return game_.port(); }
  unsigned short worldPort() const { return world_.port(); }

 private:
  std::filesystem::path folder_;
  ServerProcess game_;
  ServerProcess world_;
};
