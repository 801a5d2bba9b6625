#pragma once

#include <memory>
#include <string>

#include "world/WorldSettings.h"

// The world server: listens on its own threads until stopped, so a test can start it
// in-process, talk to it over loopback and stop it on scope exit.
class WorldServer {
 public:
  explicit WorldServer(WorldSettings settings);
  ~WorldServer();  // stops
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  bool start(std::string& error);  // listening when it returns true
  unsigned short port() const;
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
