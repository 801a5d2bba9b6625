#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/TokenBucket.h"

// Everything the game server needs to start: where it listens, where it keeps its data and the
// game's timing rules. Tests relax the timing and shorten the token lifetime.
struct ServerSettings {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;              // 0 = an ephemeral port
  std::string databasePath = "lingqi.db";  // a SQLite file or a postgresql:// address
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
  // Password hashing runs on threads of its own; past hashQueue waiting requests, a login or a
  // registration is refused at once as "busy". One hash streams through 19 MiB of memory, so a
  // few threads already use all the memory bandwidth there is: more would only slow the rest of
  // the server. Cores minus one, at most two (about 60 logins a second).
  int hashThreads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 2);
  int hashQueue = 16;
  // Per client address: registrations, and failed logins against any names.
  TokenBucket::Rate registrationsPerAddress{5.0 / 60, 5};
  TokenBucket::Rate loginFailuresPerAddress{20.0 / 900, 20};
  // Load balancers in front of the server, in ClientAddress::normalised form: from these peers
  // the client address in X-Forwarded-For is the one the limits count.
  std::vector<std::string> trustedProxies;
  // How long a connection may take over a request, the wait for it included, and over reading
  // a reply. Idle keep-alive connections cost no thread, so the first is long.
  double requestTimeoutSeconds = 120;
  double writeTimeoutSeconds = 30;
  // The bearer secret that GET /metrics must carry; empty: /metrics is not served.
  std::string metricsToken;
  // This process's name among the cluster's nodes, in its start-up line; generated when empty.
  std::string node;
};
