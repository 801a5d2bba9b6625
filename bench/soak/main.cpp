// lingqi-soak: a long run of many simulated players against both server programs, started here
// on free loopback ports with a fresh database. Each player registers, logs in, creates a
// character, then cultivates, fights and walks in the spirit realm as the client does, for a
// span of game time that the servers and the players may run faster than the wall clock.
// Reports the servers' memory over time, every reply that is an error rather than a refusal of
// the game rules, the latencies per route and the world's delivery latency. Not a test.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "common/DescriptorLimit.h"
#include "soak/GamePlayer.h"
#include "soak/MemoryProbe.h"
#include "soak/RealmPlayer.h"
#include "soak/RouteTally.h"
#include "soak/SoakData.h"
#include "soak/SoakOptions.h"
#include "soak/WorldTally.h"

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using tcp = asio::ip::tcp;

namespace {

// Goes to stderr when parse returns false. The numbers in brackets repeat the defaults of
// SoakOptions and have to be changed along with them.
const char* kUsage =
    "usage: lingqi-soak [--players N] [--game-hours H] [--factor F] [--sample-seconds S]\n"
    "                   [--warmup-share W] [--server-threads N] [--server PATH] [--world PATH]\n"
    "\n"
    "  --players N         simulated players (200)\n"
    "  --game-hours H      game time to play (2)\n"
    "  --factor F          game seconds per real second: the servers' tick is 5/F s (4)\n"
    "  --sample-seconds S  real seconds between memory samples (60)\n"
    "  --warmup-share W    share of the run before memory counts as warmed up (0.25)\n"
    "  --server-threads N  lingqi-server worker threads (4)\n";

// Targets the benchmarks state: the game server's p99 with many connections open, the world's
// relay p99.
constexpr double kHttpTargetMs = 50;
// The verdict texts in printRoutes and printWorld spell out 50 ms and 20 ms themselves, so a new
// target needs a new text there too.
constexpr double kWorldTargetMs = 20;

// Overwrites the defaults in options with flag and value pairs. On false, options may already hold
// some of the values, so the caller must not go on with it.
bool parse(int argc, char** argv, SoakOptions& options) {
  // The program's name plus complete pairs makes an odd count; an even one means that a flag lacks
  // its value.
  if (argc % 2 == 0) {
    return false;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    char* rest = nullptr;
    const double number = std::strtod(value.c_str(), &rest);
    // The whole text must be a positive number: "4" passes, while "4x" leaves the rest at "x" and
    // fails, as do "0" and an empty value.
    const bool numeric = rest != value.c_str() && *rest == '\0' && number > 0;
    // The two paths are matched before the numeric check, which they would not pass.
    if (flag == "--server") {
      options.server = value;
    } else if (flag == "--world") {
      options.world = value;
    } else if (!numeric) {
      return false;
    } else if (flag == "--players") {
      options.players = static_cast<int>(number);
    } else if (flag == "--game-hours") {
      options.gameHours = number;
    } else if (flag == "--factor") {
      options.factor = number;
    } else if (flag == "--sample-seconds") {
      // A share of 1 or more fails this condition, matches no later flag either and so ends in the
      // final else as a usage error.
      options.sampleSeconds = number;
    } else if (flag == "--warmup-share" && number < 1) {
      options.warmupShare = number;
    } else if (flag == "--server-threads") {
      options.serverThreads = static_cast<int>(number);
    } else {
      return false;
    }
  }
  // The counts are cut to whole numbers after the check for being positive, so "--players 0.5"
  // becomes 0 and is turned away only here.
  return options.players > 0 && options.serverThreads > 0;
}

struct MemoryRow {
  double minutes = 0;
  // The machine's load average over the last minute: the soak shares it with other work.
  double load = 0;
  // Either reading may be absent. The table then prints 0.0, while the working set figures leave
  // the sample out.
  std::optional<MemorySample> game;
  std::optional<MemorySample> world;
};

// Lines of a log at error or warning level, and the first few of them.
struct LogFindings {
  long count = 0;
  // Holds at most five lines, to keep the report short; count goes on past them.
  std::vector<std::string> first;
};

LogFindings findings(const std::string& path) {
  LogFindings found;
  std::ifstream log(path);
  std::string line;
  while (std::getline(log, line)) {
    // Looks for the level's tag anywhere in the line, and a line with both tags counts once. A log
    // that can't be opened gives a count of zero.
    if (line.find("[error]") != std::string::npos || line.find("[warning]") != std::string::npos) {
      ++found.count;
      if (found.first.size() < 5) {
        found.first.push_back(line);
      }
    }
  }
  return found;
}

// The first number in /proc/loadavg is the one-minute average. The result stays 0 when the file
// can't be read.
double loadAverage() {
  std::ifstream file("/proc/loadavg");
  double load = 0;
  file >> load;
  return load;
}

double mib(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

// Writes a number as a command-line argument without trailing zeros: at the default factor of 4
// the tick of 5/4 s becomes "1.25" and the tolerance of 0.5/4 s "0.125".
std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

void printMemory(const std::vector<MemoryRow>& rows, const SoakOptions& options,
                 double warmupMinutes) {
  std::printf("\n### Resident memory (MiB, VmRSS / VmHWM)\n\n");
  std::printf("| real min | game min | lingqi-server RSS | HWM | lingqi-world RSS | HWM |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  for (const MemoryRow& row : rows) {
    std::printf("| %.1f | %.0f | %.1f | %.1f | %.1f | %.1f |\n", row.minutes,
                row.minutes * options.factor, row.game ? mib(row.game->rssKiB) : 0.0,
                row.game ? mib(row.game->peakKiB) : 0.0, row.world ? mib(row.world->rssKiB) : 0.0,
                row.world ? mib(row.world->peakKiB) : 0.0);
  }
  // The working set: the first sample after the warm-up; growth: how far any later sample
  // rose above it, and where the last one ended.
  for (const bool game : {true, false}) {
    // Stays empty until a sample qualifies, which tells "no sample yet" apart from a reading of
    // zero.
    std::optional<long> base;
    long highest = 0;
    long last = 0;
    for (const MemoryRow& row : rows) {
      const std::optional<MemorySample>& sample = game ? row.game : row.world;
      // With the default options the run takes 30 real minutes and the warm-up 7.5, so with a
      // sample each minute the one at about 8 minutes becomes the base.
      if (!sample || row.minutes < warmupMinutes) {
        continue;
      }
      if (!base) {
        base = sample->rssKiB;
      }
      // The base sample itself takes part, so highest never ends below it and the printed rise is
      // never negative.
      highest = std::max(highest, sample->rssKiB);
      last = sample->rssKiB;
    }
    if (!base) {
      std::printf("\n%s: no sample after the warm-up\n", game ? "lingqi-server" : "lingqi-world");
      continue;
    }
    std::printf(
        "\n%s: working set after warm-up (%.1f real min) %.1f MiB; highest later %.1f MiB "
        "(%+.1f MiB); at the end %.1f MiB (%+.1f MiB)\n",
        game ? "lingqi-server" : "lingqi-world", warmupMinutes, mib(*base), mib(highest),
        mib(highest - *base), mib(last), mib(last - *base));
  }
}

// The game server's latency in each sampling interval beside the machine's load at its end.
void printIntervals(const std::vector<MemoryRow>& rows, const RouteTally& tally) {
  std::printf("\n### Game server latency by interval (routes with a target)\n\n");
  std::printf("| real min | machine load | calls | p50 ms | p99 ms | max ms |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  const std::vector<Spread> intervals = tally.byInterval();
  // Interval i lies between rows i and i + 1, because main samples memory on the same start and
  // step that it gives to timeFrom. At 60 s, interval 2 runs from row 2 to row 3, about 2.0 to 3.0
  // minutes. The second condition stops where no closing row exists.
  for (std::size_t i = 0; i < intervals.size() && i + 1 < rows.size(); ++i) {
    const Spread& spread = intervals[i];
    std::printf("| %.1f–%.1f | %.2f | %ld | %.2f | %.2f | %.2f |\n", rows[i].minutes,
                rows[i + 1].minutes, rows[i + 1].load, spread.count, spread.p50, spread.p99,
                spread.max);
  }
}

// The calls and the rate cover answered calls only, since the count is that of the latencies.
// Calls without a reply show up under the errors as "transport".
void printRoutes(const char* title, const RouteTally& tally, double seconds) {
  std::printf("\n### %s\n\n", title);
  std::printf("| route | calls | per s | p50 ms | p99 ms | max ms | p99 target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const std::string& route : tally.routes()) {
    const Spread spread = tally.latency(route);
    // An untimed route is sorted out before its p99 is looked at. For the others the target is a
    // strict limit: 49.99 ms meets it, 50 ms does not.
    const std::string verdict = !tally.timed(route)          ? "n/a (argon2id)"
                                : spread.p99 < kHttpTargetMs ? "met (< 50 ms)"
                                                             : "MISSED (>= 50 ms)";
    std::printf("| %s | %ld | %.1f | %.2f | %.2f | %.2f | %s |\n", route.c_str(), spread.count,
                static_cast<double>(spread.count) / seconds, spread.p50, spread.p99, spread.max,
                verdict.c_str());
  }
  auto outcomes = [](const char* what,
                     const std::map<std::string, std::map<std::string, long>>& byRoute) {
    if (byRoute.empty()) {
      std::printf("\n%s: none\n", what);
      return;
    }
    std::printf("\n%s:\n\n", what);
    for (const auto& [route, counts] : byRoute) {
      for (const auto& [outcome, count] : counts) {
        std::printf("- %s: %s × %ld\n", route.c_str(), outcome.c_str(), count);
      }
    }
  };
  outcomes("Refusals by the game rules (expected)", tally.refusals());
  outcomes("Errors", tally.errors());
}

// Takes the seconds of play for both rates. One movement can be delivered to several players, so
// the deliveries may well outnumber the movements sent.
void printWorld(const WorldTally& tally, double seconds) {
  const Spread spread = spreadOf(tally.latencies);
  std::printf("\n### World\n\n");
  std::printf(
      "- movements sent %ld (%.1f/s), delivered %ld (%.1f/s); realm entries %ld, quits and "
      "reconnections %ld\n",
      tally.movesSent, static_cast<double>(tally.movesSent) / seconds, tally.deliveries,
      static_cast<double>(tally.deliveries) / seconds, tally.realmEntries, tally.reconnects);
  std::printf("- presence lists received %ld, departures received %ld\n", tally.presenceLists,
              tally.departures);
  std::printf("- delivery latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms — p99 target %s\n",
              spread.p50, spread.p99, spread.max,
              spread.p99 < kWorldTargetMs ? "met (< 20 ms)" : "MISSED (>= 20 ms)");
  std::printf(
      "- failed connects %ld, connections closed by the server %ld, undecodable frames %ld\n",
      tally.connectFailures, tally.dropped, tally.badFrames);
}

void printLog(const char* name, const std::string& path) {
  const LogFindings found = findings(path);
  std::printf("- %s log: %ld lines at warning or error level\n", name, found.count);
  for (const std::string& line : found.first) {
    std::printf("  - `%s`\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering makes each finished line of the report appear at once, even when stdout is a
  // file or a pipe, so a long run can be followed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SoakOptions options;
  if (!parse(argc, argv, options)) {
    std::cerr << kUsage;
    // Exit status 2 stands for wrong usage; 1 covers a failed start or set-up and a run with
    // faults.
    return 2;
  }
  raiseDescriptorLimit();
  SoakData data;
  std::string error;
  if (!data.load(options.dataFolder, error)) {
    std::cerr << "lingqi-soak: " << error << "\n";
    return 1;
  }
  // The process id in the name keeps the database and logs of runs at the same time apart. The
  // folder is left in place afterwards, and the report prints its path.
  const auto folder =
      std::filesystem::temp_directory_path() / ("lingqi-soak-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string gameLog = (folder / "lingqi-server.log").string();
  const std::string worldLog = (folder / "lingqi-world.log").string();
  // The game server has to start first. Both are given port 0, which lets the system choose, and
  // the world's arguments contain game.port(); the || below evaluates them only after game.start
  // has succeeded.
  ServerProcess world;
  ServerProcess game;
  // The world server asks the game server whose each world connection's token is.
  if (!game.start(options.server,
                  {"--port", "0", "--database", (folder / "soak.db").string(), "--threads",
                   std::to_string(options.serverThreads), "--tick-seconds",
                   decimal(5 / options.factor), "--tick-tolerance", decimal(0.5 / options.factor),
                   // Every player comes from 127.0.0.1 and all register at once: lift the
                   // limits per client address and let the logins wait for the hashing.
                   "--register-limit", "1000000", "--login-failure-limit", "1000000",
                   "--hash-queue", "4096"},
                  gameLog, error) ||
      !world.start(
          options.world,
          {"--port", "0", "--game-server", "http://127.0.0.1:" + std::to_string(game.port())},
          worldLog, error)) {
    std::cerr << "lingqi-soak: " << error << "\n";
    return 1;
  }
  const tcp::endpoint gameAt(asio::ip::make_address("127.0.0.1"), game.port());
  const tcp::endpoint worldAt(asio::ip::make_address("127.0.0.1"), world.port());
  // Game hours turned into real seconds: 2 h at a factor of 4 gives 2 * 3600 / 4 = 1800 s, or 30
  // minutes.
  const double realSeconds = options.gameHours * 3600 / options.factor;
  std::printf("## Soak run\n\n");
  std::printf(
      "- %d players, %s h of game time at %s× (server tick %s s, tolerance %s s): %.1f real "
      "minutes\n",
      options.players, decimal(options.gameHours).c_str(), decimal(options.factor).c_str(),
      decimal(5 / options.factor).c_str(), decimal(0.5 / options.factor).c_str(), realSeconds / 60);
  std::printf("- lingqi-server pid %d port %u (%d threads), lingqi-world pid %d port %u\n",
              game.pid(), game.port(), options.serverThreads, world.pid(), world.port());
  std::printf("- logs and database in %s\n", folder.c_str());

  // Setting up: every player at once, as a crowd arriving.
  asio::io_context httpIo(1);
  const std::set<std::pair<std::string, int>> rules = {
      // The daily allowance of ad views used up: the revival then grants nothing.
      {"/system/user/adRecord", 429}};
  // Password hashing (argon2id) is slow by design; the target is for the game's own routes.
  const std::set<std::string> hashing = {"/register", "/login"};
  // Set-up gets a tally of its own, so the latencies of everyone arriving at once don't mix with
  // those of play. Each player keeps a reference to the second tally and is handed the first only
  // for setUp.
  RouteTally setupTally(rules, hashing);
  RouteTally tally(rules, hashing);
  std::vector<std::unique_ptr<GamePlayer>> players;
  int ready = 0;
  for (int i = 0; i < options.players; ++i) {
    // Each player is allocated separately, so its address stays the same when the vector grows;
    // the coroutines hold plain pointers to it.
    players.push_back(
        std::make_unique<GamePlayer>(i, httpIo.get_executor(), gameAt, data, options, tally));
    // The pointer is captured by value because players.back() is another player by the time the
    // coroutine runs. The other captures are locals of main that outlive the run. One thread runs
    // this context, so ready and setupTally need no lock.
    asio::co_spawn(
        httpIo,
        [&, player = players.back().get()]() -> asio::awaitable<void> {
          ready += co_await player->setUp(setupTally) ? 1 : 0;
        },
        asio::detached);
  }
  const auto setupStarted = Clock::now();
  // The coroutines spawned above start only here, hence together, and run returns when the last
  // set-up has ended.
  httpIo.run();
  // Having run out of work, the context counts as stopped. Without the restart, the run in
  // httpThread would return at once and nobody would play.
  httpIo.restart();
  const double setupSeconds = std::chrono::duration<double>(Clock::now() - setupStarted).count();
  std::printf("- set-up: %d of %d players registered, logged in and created in %.1f s\n", ready,
              options.players, setupSeconds);
  // The load is only meaningful with the full number of players, so one failed set-up ends the
  // run, after a table that shows which calls went wrong.
  if (ready != options.players) {
    printRoutes("Set-up calls", setupTally, setupSeconds);
    return 1;
  }

  // The world's connections get their own context and thread. That leaves each tally with a single
  // writing thread: tally with the HTTP one, worldTally with this one.
  asio::io_context worldIo(1);
  WorldTally worldTally;
  std::vector<std::unique_ptr<RealmPlayer>> walkers;
  const auto started = Clock::now();
  const auto end = started + realSpan(options, options.gameHours * 3600);
  // Each player gets three coroutines with the same end: cultivating and adventuring share the
  // HTTP context, walking runs on the world's. Nickname and token are read here, before the
  // threads start, and RealmPlayer takes them by value. The seed differs per player but is the
  // same in every run.
  for (int i = 0; i < options.players; ++i) {
    GamePlayer* player = players[static_cast<std::size_t>(i)].get();
    asio::co_spawn(httpIo, player->cultivate(end), asio::detached);
    asio::co_spawn(httpIo, player->adventure(end), asio::detached);
    walkers.push_back(std::make_unique<RealmPlayer>(player->nickName(), player->token(),
                                                    static_cast<unsigned>(i) + 1000, worldAt,
                                                    options, worldTally));
    asio::co_spawn(worldIo, walkers.back()->play(end), asio::detached);
  }
  const auto every = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options.sampleSeconds));
  // Has to come before httpThread starts, since recording reads these values without a lock.
  // Sharing started and every with the sampling loop is what lets printIntervals pair intervals
  // with memory rows.
  tally.timeFrom(started, every);
  // Counts the client threads still at work. It is atomic because both threads decrease it while
  // the main thread polls it.
  std::atomic<int> running{2};
  std::thread httpThread([&] {
    // Returns by itself once the last coroutine on this context has finished; there is no other
    // stop signal.
    httpIo.run();
    --running;
  });
  std::thread worldThread([&] {
    worldIo.run();
    --running;
  });
  std::vector<MemoryRow> memory;
  // Adds one row for both servers. The progress line goes to stderr, which keeps it out of a
  // report redirected from stdout.
  auto sample = [&] {
    memory.push_back({std::chrono::duration<double>(Clock::now() - started).count() / 60,
                      loadAverage(), MemoryProbe::read(game.pid()),
                      MemoryProbe::read(world.pid())});
    const MemoryRow& row = memory.back();
    std::fprintf(stderr, "lingqi-soak: %.1f min, lingqi-server %.1f MiB, lingqi-world %.1f MiB\n",
                 row.minutes, row.game ? mib(row.game->rssKiB) : 0.0,
                 row.world ? mib(row.world->rssKiB) : 0.0);
  };
  // The sampling times are counted from started, not from the previous sample, so the time a
  // sample takes doesn't add up to a drift. Sleeping in steps of 100 ms lets the loop notice the
  // end of play quickly instead of waiting out the interval.
  for (auto next = started; running > 0; next += every) {
    sample();
    while (running > 0 && Clock::now() < next + every) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Once both threads are joined, the main thread may read the tallies and the players' figures
  // without a lock.
  httpThread.join();
  worldThread.join();
  // The closing sample must come before the servers are stopped, as it reads the memory of their
  // running processes. It also gives the last interval its closing row.
  sample();
  const double playedSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  // The servers are stopped before their logs are read, so lines written while shutting down are
  // counted too.
  const int gameExit = game.stop();
  const int worldExit = world.stop();

  GamePlayer::Figures sum;
  int highest = 0;
  for (const auto& player : players) {
    const GamePlayer::Figures& f = player->figures();
    sum.uploads += f.uploads;
    sum.missedTicks += f.missedTicks;
    sum.breakthroughs += f.breakthroughs;
    sum.loot += f.loot;
    sum.equipped += f.equipped;
    sum.sold += f.sold;
    sum.deaths += f.deaths;
    sum.logins += f.logins;
    // Summed only for the mean in the report: levels 3, 4 and 8 add up to 15, a mean of 5.0, with
    // 8 kept as the highest.
    sum.level += f.level;
    highest = std::max(highest, f.level);
  }
  std::printf("- played %.1f real minutes (%.1f game minutes)\n", playedSeconds / 60,
              playedSeconds * options.factor / 60);
  std::printf(
      "- all players: %ld uploads accepted (%ld of them without a credited tick), %ld "
      "breakthroughs (mean level %.1f, highest %d), "
      "%ld loot posted, %ld equipped, %ld sold, %ld deaths and revivals, %ld logins\n",
      sum.uploads, sum.missedTicks, sum.breakthroughs,
      static_cast<double>(sum.level) / options.players, highest, sum.loot, sum.equipped, sum.sold,
      sum.deaths, sum.logins);
  std::printf("- servers stopped: lingqi-server exit %d, lingqi-world exit %d\n", gameExit,
              worldExit);
  printLog("lingqi-server", gameLog);
  printLog("lingqi-world", worldLog);
  printMemory(memory, options, realSeconds / 60 * options.warmupShare);
  printRoutes("Game server, set-up (all players at once)", setupTally, setupSeconds);
  printRoutes("Game server, play", tally, playedSeconds);
  printIntervals(memory, tally);
  printWorld(worldTally, playedSeconds);
  // Errors in set-up or play, connection faults, undecodable frames and a nonzero server exit
  // decide the result. Refusals by the rules, missed latency targets, memory growth and log
  // warnings are reported but leave the exit status alone.
  const bool clean = tally.totalErrors() == 0 && setupTally.totalErrors() == 0 &&
                     worldTally.dropped == 0 && worldTally.badFrames == 0 &&
                     worldTally.connectFailures == 0 && gameExit == 0 && worldExit == 0;
  std::printf("\nResult: %s (%ld calls during play)\n", clean ? "clean" : "FAULTS FOUND",
              tally.totalCalls());
  return clean ? 0 : 1;
}
