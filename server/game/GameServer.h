#pragma once

#include <memory>
#include <string>

#include "game/ServerSettings.h"

// The game server: listens on its own threads until stopped, so a test can start it in-process,
// talk to it over loopback and stop it on scope exit.
class GameServer {
 public:
  explicit GameServer(ServerSettings settings);
  ~GameServer();  // stops
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  bool start(std::string& error);  // listening when it returns true
  unsigned short port() const;
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
