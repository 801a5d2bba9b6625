// lingqi-server: the game server on one machine, with its database in a local SQLite file.

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <sys/resource.h>

#include "game/GameServer.h"

namespace {

const char* kHelp =
    "Usage: lingqi-server [options]\n"
    "\n"
    "  --address ADDRESS   listening address (LINGQI_ADDRESS; default 127.0.0.1)\n"
    "  --port PORT         listening port, 0 for any free one (LINGQI_PORT; default 8080)\n"
    "  --database FILE     SQLite database file (LINGQI_DATABASE; default lingqi.db)\n"
    "  --data FOLDER       game data folder (LINGQI_DATA_DIR; default the client's\n"
    "                      dataDocument folder)\n"
    "  --threads N         worker threads (LINGQI_THREADS; default 4)\n"
    "  --tick-seconds S    seconds per credited absorption tick (LINGQI_TICK_SECONDS; default 5)\n"
    "  --tick-tolerance S  how much earlier a tick may come (LINGQI_TICK_TOLERANCE; default 0.5)\n"
    "  --offline-cap H     hours of offline earnings at most (LINGQI_OFFLINE_CAP; default 12)\n"
    "  --token-days D      days a login token lasts (LINGQI_TOKEN_DAYS; default 7)\n"
    "  --clock-offset S    run the server's clock S seconds ahead of the system clock, to try\n"
    "                      offline earnings and token expiry (LINGQI_CLOCK_OFFSET; default 0)\n"
    "  --help              this text\n"
    "\n"
    "Flags win over environment variables. Each request is logged to stderr with its method,\n"
    "route, status and duration. SIGINT or SIGTERM stops the server.\n";

std::optional<int> number(const std::string& text, int low, int high) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<double> decimal(const std::string& text, double low, double high) {
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(value >= low && value <= high)) {
    return std::nullopt;
  }
  return value;
}

// Applies one option; false with a message when its value is bad.
bool apply(ServerSettings& settings, const std::string& name, const std::string& value,
           std::string& error) {
  if (name == "address") {
    settings.address = value;
  } else if (name == "port") {
    auto port = number(value, 0, 65535);
    if (!port) {
      error = "bad port: " + value;
      return false;
    }
    settings.port = static_cast<unsigned short>(*port);
  } else if (name == "database") {
    settings.databasePath = value;
  } else if (name == "data") {
    settings.gameDataFolder = value;
  } else if (name == "threads") {
    auto threads = number(value, 1, 256);
    if (!threads) {
      error = "bad thread count: " + value;
      return false;
    }
    settings.threads = *threads;
  } else if (name == "tick-seconds" || name == "tick-tolerance" || name == "offline-cap") {
    auto seconds = decimal(value, 0, 1e6);
    if (!seconds) {
      error = "bad " + name + ": " + value;
      return false;
    }
    (name == "tick-seconds"     ? settings.tickSeconds
     : name == "tick-tolerance" ? settings.tickTolerance
                                : settings.offlineCapHours) = *seconds;
  } else if (name == "token-days") {
    auto days = number(value, 0, 3650);
    if (!days) {
      error = "bad token-days: " + value;
      return false;
    }
    settings.tokenDays = *days;
  } else if (name == "clock-offset") {
    auto seconds = decimal(value, -1e9, 1e9);
    if (!seconds) {
      error = "bad clock-offset: " + value;
      return false;
    }
    settings.clock = [offset = *seconds] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                 .count() +
             offset;
    };
  } else {
    error = "unknown option --" + name;
    return false;
  }
  return true;
}

// Lets the server hold as many idle connections as the system allows.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ServerSettings settings;
  std::string error;
  const std::pair<const char*, const char*> environment[] = {
      {"LINGQI_ADDRESS", "address"},
      {"LINGQI_PORT", "port"},
      {"LINGQI_DATABASE", "database"},
      {"LINGQI_DATA_DIR", "data"},
      {"LINGQI_THREADS", "threads"},
      {"LINGQI_TICK_SECONDS", "tick-seconds"},
      {"LINGQI_TICK_TOLERANCE", "tick-tolerance"},
      {"LINGQI_OFFLINE_CAP", "offline-cap"},
      {"LINGQI_TOKEN_DAYS", "token-days"},
      {"LINGQI_CLOCK_OFFSET", "clock-offset"}};
  for (const auto& [variable, name] : environment) {
    if (const char* value = std::getenv(variable); value && !apply(settings, name, value, error)) {
      std::cerr << "lingqi-server: " << variable << ": " << error << "\n";
      return 2;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::cerr << "lingqi-server: bad argument " << arg << " (see --help)\n";
      return 2;
    }
    if (!apply(settings, arg.substr(2), argv[++i], error)) {
      std::cerr << "lingqi-server: " << error << " (see --help)\n";
      return 2;
    }
  }

  // Signals are taken by sigwait below, not by a handler, so block them before any thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  raiseDescriptorLimit();

  GameServer server(settings);
  if (!server.start(error)) {
    std::cerr << "lingqi-server: " << error << "\n";
    return 1;
  }
  std::cout << "lingqi-server listening on http://" << settings.address << ":" << server.port()
            << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  std::cout << "lingqi-server stopped" << std::endl;
  return 0;
}
