// lingqi-world: the world server, relaying presence, movements and departures between the
// game's clients.

#include <chrono>
#include <cstddef>
#include <iostream>
#include <string>
#include <utility>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "common/ProgramOptions.h"
#include "common/ServerMain.h"
#include "world/GameServerLink.h"
#include "world/WorldServer.h"
#include "world/cluster/RedisAddress.h"

namespace {

// The variable names here have to match the table in main, and the option names those that apply
// knows.
const char* kHelp =
    "Usage: lingqi-world [options]\n"
    "\n"
    "  --address ADDRESS   listening address (LINGQI_WORLD_ADDRESS; default 127.0.0.1)\n"
    "  --port PORT         listening port, 0 for any free one (LINGQI_WORLD_PORT; default 8010)\n"
    "  --threads N         worker threads (LINGQI_WORLD_THREADS; default 1)\n"
    "  --queue BYTES       bytes waiting for one connection before it is closed as too slow\n"
    "                      (LINGQI_WORLD_QUEUE; default 1048576)\n"
    "  --game-server URL   the game server that tells whose a player's token is\n"
    "                      (LINGQI_GAME_SERVER; default http://127.0.0.1:8080)\n"
    "  --auth-seconds N    seconds a connection has to present an accepted token before it\n"
    "                      is closed (LINGQI_WORLD_AUTH_SECONDS; default 5)\n"
    "  --metrics-port PORT a small HTTP port of its own, on the same address, that answers\n"
    "                      GET /metrics; 0 for any free one (LINGQI_WORLD_METRICS_PORT;\n"
    "                      default none). Needs --metrics-token\n"
    "  --metrics-token S   the bearer secret that GET /metrics must carry\n"
    "                      (LINGQI_METRICS_TOKEN)\n"
    "  --node-id ID        this node's name among the cluster's nodes, in its metrics and its\n"
    "                      start-up line (LINGQI_WORLD_NODE_ID; default generated)\n"
    "  --redis URL         join the cluster of world nodes that share redis://HOST:PORT\n"
    "                      (LINGQI_REDIS; default none: this process is the whole world)\n"
    "  --help              this text\n"
    "\n"
    "Flags win over environment variables. Entering, leaving and refused frames are logged to\n"
    "stderr. SIGINT or SIGTERM stops the server.\n";

// Applies one option; false with a message when its value is bad.
bool apply(WorldSettings& settings, const std::string& name, const std::string& value,
           std::string& error) {
  // These three are taken as they are, with no check of their form. The nested conditional yields
  // a reference to the chosen setting, so the one assignment writes into it.
  if (name == "address" || name == "metrics-token" || name == "node-id") {
    (name == "address"         ? settings.address
     : name == "metrics-token" ? settings.metricsToken
                               : settings.node) = value;
    return true;
  }
  if (name == "game-server") {
    // The address is parsed here only to refuse a bad one at start-up with a clear message; the
    // setting keeps the text as it was given.
    if (!GameServerLink::parse(value)) {
      error = "bad game-server: " + value + " (expected http://HOST:PORT)";
      return false;
    }
    settings.gameServer = value;
    return true;
  }
  if (name == "redis") {
    if (!RedisAddress::parse(value)) {
      error = "bad redis: " + value + " (expected redis://HOST:PORT)";
      return false;
    }
    settings.redis = value;
    return true;
  }
  // The remaining options are all whole numbers, so one lookup gives the accepted range, both ends
  // included. For example, threads takes 1 to 256 and queue 1024 to 1073741824. A name that
  // matches nothing gets the range 0 to -1, which is empty and marks it as unknown.
  const std::pair<long, long> range = name == "port" || name == "metrics-port"
                                          ? std::pair{0L, 65535L}
                                      : name == "threads"      ? std::pair{1L, 256L}
                                      : name == "queue"        ? std::pair{1024L, 1L << 30}
                                      : name == "auth-seconds" ? std::pair{1L, 300L}
                                                               : std::pair{0L, -1L};
  // Checked before the value is parsed, so a misspelt option is reported as unknown and not as
  // having a bad number.
  if (range.second < range.first) {
    error = "unknown option --" + name;
    return false;
  }
  const auto parsed = ProgramOptions::number(value, range.first, range.second);
  if (!parsed) {
    error = "bad " + name + ": " + value;
    return false;
  }
  // The range check has already kept ports within 65535, so the casts to unsigned short lose
  // nothing.
  if (name == "port") {
    settings.port = static_cast<unsigned short>(*parsed);
  } else if (name == "metrics-port") {
    settings.metricsPort = static_cast<unsigned short>(*parsed);
  } else if (name == "threads") {
    settings.threads = static_cast<int>(*parsed);
  } else if (name == "auth-seconds") {
    settings.authTimeout = std::chrono::seconds(*parsed);
  } else {
    // Only queue can reach this branch, because unknown names have returned above. A new numeric
    // option needs both a range and a branch of its own, or its value would end up as the queue
    // limit.
    settings.sendQueueLimit = static_cast<std::size_t>(*parsed);
  }
  return true;
}

}  // namespace

// Reads the settings, checks them together and then serves until ServerMain returns the exit code.
// Each step that fails ends the process before a server is built.
int main(int argc, char** argv) {
  // Set before anything else so that whatever is logged through the default logger, even during
  // start-up, goes to stderr.
  spdlog::set_default_logger(spdlog::stderr_color_mt("lingqi-world"));
  WorldSettings settings;
  // Each pair ties an environment variable to the option it stands for, so both ways of setting a
  // value pass through the same checks in apply. A returned exit code means the process ends here;
  // without one, settings is filled and the start goes on.
  if (const auto exitCode = ProgramOptions::read("lingqi-world", kHelp,
                                                 {{"LINGQI_WORLD_ADDRESS", "address"},
                                                  {"LINGQI_WORLD_PORT", "port"},
                                                  {"LINGQI_WORLD_THREADS", "threads"},
                                                  {"LINGQI_WORLD_QUEUE", "queue"},
                                                  {"LINGQI_GAME_SERVER", "game-server"},
                                                  {"LINGQI_WORLD_AUTH_SECONDS", "auth-seconds"},
                                                  {"LINGQI_WORLD_METRICS_PORT", "metrics-port"},
                                                  {"LINGQI_METRICS_TOKEN", "metrics-token"},
                                                  {"LINGQI_WORLD_NODE_ID", "node-id"},
                                                  {"LINGQI_REDIS", "redis"}},
                                                 argc, argv, settings, apply)) {
    return *exitCode;
  }
  // This rule joins two options, and apply sees one at a time in whatever order they come, so it
  // can only be checked once all of them are read.
  if (settings.metricsPort && settings.metricsToken.empty()) {
    std::cerr << "lingqi-world: --metrics-port needs --metrics-token (see --help)\n";
    return 2;
  }

  const ServerMain program("lingqi-world");
  // Declared after program, so the server is destroyed first when main returns.
  WorldServer server(settings);
  return program.serve(server, settings.address);
}
