// lingqi-server: the game server, with its database in a local SQLite file or on a PostgreSQL
// server that several of its processes may share.

#include <algorithm>
#include <chrono>
#include <string>

#include "common/ProgramOptions.h"
#include "common/ServerMain.h"
#include "game/ClientAddress.h"
#include "game/GameServer.h"

namespace {

// The defaults quoted here repeat those of ServerSettings, and the names repeat the branches of
// apply and the table in main. Nothing ties them together, so a change to one has to be made in
// the others by hand.
const char* kHelp =
    "Usage: lingqi-server [options]\n"
    "\n"
    "  --address ADDRESS   listening address (LINGQI_ADDRESS; default 127.0.0.1)\n"
    "  --port PORT         listening port, 0 for any free one (LINGQI_PORT; default 8080)\n"
    "  --database DB       SQLite database file, or a PostgreSQL server's database as\n"
    "                      postgresql://USER@HOST:PORT/NAME (LINGQI_DATABASE; default lingqi.db)\n"
    "  --data FOLDER       game data folder (LINGQI_DATA_DIR; default the client's\n"
    "                      dataDocument folder)\n"
    "  --threads N         worker threads (LINGQI_THREADS; default 4)\n"
    "  --tick-seconds S    seconds per credited absorption tick (LINGQI_TICK_SECONDS; default 5)\n"
    "  --tick-tolerance S  how much earlier a tick may come (LINGQI_TICK_TOLERANCE; default 0.5)\n"
    "  --offline-cap H     hours of offline earnings at most (LINGQI_OFFLINE_CAP; default 12)\n"
    "  --token-days D      days a login token lasts (LINGQI_TOKEN_DAYS; default 7)\n"
    "  --clock-offset S    run the server's clock S seconds ahead of the system clock, to try\n"
    "                      offline earnings and token expiry (LINGQI_CLOCK_OFFSET; default 0)\n"
    "  --hash-threads N    threads that hash passwords (LINGQI_HASH_THREADS; default the\n"
    "                      number of cores minus one, from 1 to 2)\n"
    "  --hash-queue N      logins and registrations that may wait for those threads; more\n"
    "                      are refused as busy (LINGQI_HASH_QUEUE; default 16)\n"
    "  --register-limit N  registrations per minute per client address\n"
    "                      (LINGQI_REGISTER_LIMIT; default 5)\n"
    "  --login-failure-limit N  failed logins per 15 minutes per client address\n"
    "                      (LINGQI_LOGIN_FAILURE_LIMIT; default 20)\n"
    "  --metrics-token S   the bearer secret that GET /metrics must carry; without it\n"
    "                      /metrics is not served (LINGQI_METRICS_TOKEN)\n"
    "  --node-id ID        this process's name among the cluster's nodes, in its start-up\n"
    "                      line (LINGQI_NODE_ID; default generated)\n"
    "  --trusted-proxy LIST  comma-separated addresses of load balancers whose\n"
    "                      X-Forwarded-For names the client (LINGQI_TRUSTED_PROXIES)\n"
    "  --help              this text\n"
    "\n"
    "Flags win over environment variables. Each request is logged to stderr with its method,\n"
    "route, status and duration. SIGINT or SIGTERM stops the server.\n";

// Applies one option; false with a message when its value is bad.
bool apply(ServerSettings& settings, const std::string& name, const std::string& value,
           std::string& error) {
  // Names come without their leading dashes. The numeric branches parse before they assign, so a
  // bad number leaves the default in place.
  if (name == "address") {
    settings.address = value;
  } else if (name == "port") {
    // The bounds are those of an unsigned short, so the cast below loses nothing.
    auto port = ProgramOptions::number(value, 0, 65535);
    if (!port) {
      error = "bad port: " + value;
      return false;
    }
    settings.port = static_cast<unsigned short>(*port);
  } else if (name == "database") {
    settings.databasePath = value;
  } else if (name == "data") {
    settings.gameDataFolder = value;
  } else if (name == "metrics-token") {
    settings.metricsToken = value;
  } else if (name == "node-id") {
    settings.node = value;
  } else if (name == "threads") {
    auto threads = ProgramOptions::number(value, 1, 256);
    if (!threads) {
      error = "bad thread count: " + value;
      return false;
    }
    settings.threads = static_cast<int>(*threads);
  } else if (name == "tick-seconds" || name == "tick-tolerance" || name == "offline-cap") {
    // Three options share one range, and the variable holds hours, not seconds, for offline-cap.
    // The conditional below picks the setting to assign to, which works because all three are
    // doubles.
    auto seconds = ProgramOptions::decimal(value, 0, 1e6);
    if (!seconds) {
      error = "bad " + name + ": " + value;
      return false;
    }
    (name == "tick-seconds"     ? settings.tickSeconds
     : name == "tick-tolerance" ? settings.tickTolerance
                                : settings.offlineCapHours) = *seconds;
  } else if (name == "token-days") {
    // Zero is accepted: AccountRules::tokenExpiry then returns the very moment the token was
    // handed out.
    auto days = ProgramOptions::number(value, 0, 3650);
    if (!days) {
      error = "bad token-days: " + value;
      return false;
    }
    settings.tokenDays = static_cast<int>(*days);
  } else if (name == "clock-offset") {
    // A negative offset runs the clock behind the system's; 1e9 seconds is about 31 years either
    // way.
    auto seconds = ProgramOptions::decimal(value, -1e9, 1e9);
    if (!seconds) {
      error = "bad clock-offset: " + value;
      return false;
    }
    // The offset is captured by value because the function outlives this call. The system clock is
    // read anew at each call, so time keeps moving: with an offset of 86400 each reading is one
    // day ahead.
    settings.clock = [offset = *seconds] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                 .count() +
             offset;
    };
  } else if (name == "hash-threads" || name == "hash-queue") {
    // The queue may be 0 but the threads may not. A count given here replaces the default
    // outright, so the clamp to two threads in ServerSettings does not apply to it.
    auto count = ProgramOptions::number(value, name == "hash-threads" ? 1 : 0, 4096);
    if (!count) {
      error = "bad " + name + ": " + value;
      return false;
    }
    (name == "hash-threads" ? settings.hashThreads : settings.hashQueue) = static_cast<int>(*count);
  } else if (name == "register-limit" || name == "login-failure-limit") {
    // At least 1, since 0 would make both the refill and the burst of the rate below zero.
    auto count = ProgramOptions::number(value, 1, 1'000'000);
    if (!count) {
      error = "bad " + name + ": " + value;
      return false;
    }
    // A burst of the whole allowance, refilled over its period.
    bool registering = name == "register-limit";
    // Made a double before the division: between integers, 5 / 60 would be 0.
    double allowed = static_cast<double>(*count);
    // A register-limit of 5 gives 5 / 60, about 0.083 a second, with a burst of 5; a
    // login-failure-limit of 20 gives 20 / 900, about 0.022 a second, with a burst of 20. Both
    // equal the defaults in ServerSettings.
    TokenBucket::Rate rate{allowed / (registering ? 60 : 15 * 60), allowed};
    if (registering) {
      settings.registrationsPerAddress = rate;
    } else {
      settings.loginFailuresPerAddress = rate;
    }
  } else if (name == "trusted-proxy") {
    // Each value replaces the whole list, so an option applied twice does not add to its earlier
    // addresses.
    settings.trustedProxies.clear();
    // Runs while begin <= size, so that the empty piece after a trailing comma is examined too.
    // For "a,b", of size 3, the pieces start at 0 and 2; then begin becomes 4 and the loop ends.
    for (std::size_t begin = 0; begin <= value.size();) {
      // With no comma left, find gives npos; min turns it into the value's end. Without that,
      // comma + 1 would wrap round to 0 and the loop would start over for ever.
      const std::size_t comma = std::min(value.find(',', begin), value.size());
      // Stored in the normalised form that ServerSettings asks for. One piece that comes back
      // empty refuses the whole value, not just that piece.
      const std::string address = ClientAddress::normalised(value.substr(begin, comma - begin));
      if (address.empty()) {
        error = "bad trusted-proxy: " + value;
        return false;
      }
      settings.trustedProxies.push_back(address);
      begin = comma + 1;
    }
  } else {
    // A name added to the table in main needs a branch above, or it ends up here.
    error = "unknown option --" + name;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ServerSettings settings;
  // Environment variables are mapped to the option names that apply knows, so one set of checks
  // serves both. When an exit code comes back the process ends at once, before a GameServer is
  // built.
  if (const auto exitCode =
          ProgramOptions::read("lingqi-server", kHelp,
                               {{"LINGQI_ADDRESS", "address"},
                                {"LINGQI_PORT", "port"},
                                {"LINGQI_DATABASE", "database"},
                                {"LINGQI_DATA_DIR", "data"},
                                {"LINGQI_THREADS", "threads"},
                                {"LINGQI_TICK_SECONDS", "tick-seconds"},
                                {"LINGQI_TICK_TOLERANCE", "tick-tolerance"},
                                {"LINGQI_OFFLINE_CAP", "offline-cap"},
                                {"LINGQI_TOKEN_DAYS", "token-days"},
                                {"LINGQI_CLOCK_OFFSET", "clock-offset"},
                                {"LINGQI_HASH_THREADS", "hash-threads"},
                                {"LINGQI_HASH_QUEUE", "hash-queue"},
                                {"LINGQI_REGISTER_LIMIT", "register-limit"},
                                {"LINGQI_LOGIN_FAILURE_LIMIT", "login-failure-limit"},
                                {"LINGQI_METRICS_TOKEN", "metrics-token"},
                                {"LINGQI_NODE_ID", "node-id"},
                                {"LINGQI_TRUSTED_PROXIES", "trusted-proxy"}},
                               argc, argv, settings, apply)) {
    return *exitCode;
  }

  const ServerMain program("lingqi-server");
  // Declared after settings and program, so it is destroyed before them.
  GameServer server(settings);
  // The text passed on has no port in it: with settings.port at 0, the settings do not tell which
  // one is used.
  return program.serve(server, "http://" + settings.address);
}
