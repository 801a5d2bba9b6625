#pragma once

#include <functional>
#include <string>

#include "common/TokenBucket.h"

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
  // Items a character may store: a burst of a few, then one per two seconds. The quickest won
  // battle takes 11 s of play, and a victory drops at most one item.
  TokenBucket::Rate lootPace{0.5, 8};
};
