#pragma once

#include <functional>
#include <string>

// Everything the game server needs to start: where it listens, where it keeps its data and the
// game's timing rules. Tests relax the timing and shorten the token lifetime.
struct ServerSettings {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;  // 0 = an ephemeral port
  std::string databasePath = "lingqi.db";
  std::string gameDataFolder = LINGQI_GAME_DATA_DIR;
  double tickSeconds = 5;
  double tickTolerance = 0.5;  // seconds
  double offlineCapHours = 12;
  int tokenDays = 7;
  // Seconds since the epoch; the system clock when empty. Tests set it to move time on.
  std::function<double()> clock;
  int threads = 4;
  // How long a connection may take over a request, the wait for it included, and over reading
  // a reply. Idle keep-alive connections cost no thread, so the first is long.
  double requestTimeoutSeconds = 120;
  double writeTimeoutSeconds = 30;
};
