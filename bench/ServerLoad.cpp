// Load generator for lingqi-server: starts the server on loopback with a fresh database, then
// measures a static reply route as the ceiling, the spirit-energy upload (a durable write per
// request) under the same closed-loop load, and a paced upload load while thousands of idle
// keep-alive connections stay open. With --flood N it measures instead the paced upload beside N
// connections sending wrong logins for ever new names. With --logins N it measures instead how
// many registrations of new accounts, then logins of those accounts, the password hashing pool
// serves over N connections. Not a test: run it by hand and read the figures.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/AsioBeast.h"
#include "common/DescriptorLimit.h"
#include "rules/LowestRoll.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  std::string server = LINGQI_SERVER_EXE;
  int connections = 64;
  double seconds = 10;
  int idle = 10000;
  int rate = 2000;
  int pacedConnections = 50;
  int serverThreads = 4;
  int flood = 0;   // connections sending wrong logins; 0 runs the usual phases
  int logins = 0;  // connections registering and logging in; 0 runs the usual phases
  // HOST:PORT of servers already running (a load balancer in front of several, say) instead of
  // one started here; only the closed-loop phases run against it.
  std::string target;
  // The started server's database: a fresh SQLite file when empty, else a postgresql:// address.
  std::string database;
};

// Latencies in milliseconds and failures, gathered per connection and merged at the end.
struct Tally {
  std::vector<double> latencies;
  long failures = 0;
  long refused = 0;  // answered at once as busy: the hashing queue was full
};

std::string request(const std::string& method, const std::string& path, const std::string& token,
                    const std::string& body) {
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!token.empty()) {
    text += "Authorization: Bearer " + token + "\r\n";
  }
  if (method == "POST") {
    text +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return text + "\r\n" + body;
}

const std::string kUpload = R"({"userId":0,"level":-1,"levelName":"","hasExp":0})";

// One request over an open keep-alive connection; false when it failed or was refused.
asio::awaitable<bool> exchange(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                               const std::string& text, std::string* body = nullptr) {
  beast::error_code ec;
  co_await asio::async_write(stream.socket(), asio::buffer(text),
                             asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    co_return false;
  }
  http::response<http::string_body> response;
  co_await http::async_read(stream, buffer, response,
                            asio::redirect_error(asio::use_awaitable, ec));
  if (ec || response.result_int() != 200) {
    co_return false;
  }
  if (body) {
    *body = response.body();
  }
  co_return response.body().find("\"code\":200") != std::string::npos;
}

asio::awaitable<bool> connect(beast::tcp_stream& stream, const tcp::endpoint& endpoint) {
  beast::error_code ec;
  co_await stream.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, ec));
  co_return !ec;
}

// As many requests as the server answers, back to back, until the deadline.
asio::awaitable<void> closedLoop(tcp::endpoint endpoint, std::string text, Clock::time_point end,
                                 Tally& tally) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  beast::flat_buffer buffer;
  if (!co_await connect(stream, endpoint)) {
    ++tally.failures;
    co_return;
  }
  while (Clock::now() < end) {
    auto started = Clock::now();
    bool ok = co_await exchange(stream, buffer, text);
    tally.latencies.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    if (!ok) {
      ++tally.failures;
      co_return;
    }
  }
}

// Requests at fixed times; latency counts from the planned time, so a slow reply delays the
// next one's figure too instead of hiding it.
asio::awaitable<void> paced(tcp::endpoint endpoint, std::string text, Clock::time_point start,
                            Clock::time_point end, Clock::duration interval, Tally& tally) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  beast::flat_buffer buffer;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  if (!co_await connect(stream, endpoint)) {
    ++tally.failures;
    co_return;
  }
  for (auto due = start; due < end; due += interval) {
    timer.expires_at(due);
    beast::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    bool ok = co_await exchange(stream, buffer, text);
    tally.latencies.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    if (!ok) {
      ++tally.failures;
    }
  }
}

// A connection that asks once, stays idle until `release` is cancelled, then asks again to
// prove it survived.
asio::awaitable<void> idle(tcp::endpoint endpoint, asio::steady_timer& release, int& opened,
                           int& alive) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  beast::flat_buffer buffer;
  const std::string text = request("GET", "/health", "", "");
  if (!co_await connect(stream, endpoint) || !co_await exchange(stream, buffer, text)) {
    co_return;
  }
  ++opened;
  beast::error_code ec;
  co_await release.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  if (co_await exchange(stream, buffer, text)) {
    ++alive;
  }
}

// A registration or login, asked again a moment later for as long as the server is too busy
// hashing to take it.
asio::awaitable<bool> patiently(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                const std::string& text, std::string& body) {
  asio::steady_timer pause(co_await asio::this_coro::executor);
  for (;;) {
    bool ok = co_await exchange(stream, buffer, text, &body);
    if (ok || nlohmann::json::parse(body, nullptr, false).value("code", 0) != 503) {
      co_return ok;
    }
    pause.expires_after(std::chrono::milliseconds(20));
    co_await pause.async_wait(asio::use_awaitable);
  }
}

// Registers, logs in and creates one character; its bearer token, or empty.
asio::awaitable<void> newPlayer(tcp::endpoint endpoint, int index, std::string& token) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  beast::flat_buffer buffer;
  if (!co_await connect(stream, endpoint)) {
    co_return;
  }
  std::string name = "bench" + std::to_string(index);
  nlohmann::json login = {
      {"username", name}, {"password", "bench-pass"}, {"confirmPassword", "bench-pass"}};
  std::string reply;
  co_await patiently(stream, buffer, request("POST", "/register", "", login.dump()), reply);
  login["confirmPassword"] = "";
  if (!co_await patiently(stream, buffer, request("POST", "/login", "", login.dump()), reply)) {
    co_return;
  }
  std::string candidate = nlohmann::json::parse(reply, nullptr, false).value("token", "");
  const nlohmann::json character = lowestRoll("修士" + std::to_string(index));
  if (co_await exchange(stream, buffer,
                        request("POST", "/system/user/editGame", candidate, character.dump()))) {
    token = candidate;
  }
}

// Runs the spawned coroutines on a few threads until all are done.
void runAll(asio::io_context& io) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { io.run(); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  io.restart();
}

struct Figures {
  double perSecond = 0;
  double p50 = 0, p90 = 0, p99 = 0, max = 0;
  long requests = 0;
  long failures = 0;
  long refused = 0;
};

Figures summarise(std::vector<Tally>& tallies, double seconds) {
  Figures figures;
  std::vector<double> all;
  for (Tally& tally : tallies) {
    all.insert(all.end(), tally.latencies.begin(), tally.latencies.end());
    figures.failures += tally.failures;
    figures.refused += tally.refused;
  }
  std::sort(all.begin(), all.end());
  figures.requests = static_cast<long>(all.size());
  figures.perSecond = static_cast<double>(all.size()) / seconds;
  auto at = [&](double q) {
    return all.empty() ? 0
                       : all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))];
  };
  figures.p50 = at(0.5);
  figures.p90 = at(0.9);
  figures.p99 = at(0.99);
  figures.max = all.empty() ? 0 : all.back();
  return figures;
}

// Replies to the login flood, by what they said.
struct FloodTally {
  long checked = 0;  // the password was checked and found wrong
  long busy = 0;     // refused at once: the hashing threads were busy
  long limited = 0;  // refused by a rate limit
  long failed = 0;   // no reply or another answer
};

// Wrong logins for ever new names, back to back until the deadline: each one a password hash
// for the server, as a flood of strangers would send.
asio::awaitable<void> wrongLogins(tcp::endpoint endpoint, int index, Clock::time_point end,
                                  FloodTally& tally) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  beast::flat_buffer buffer;
  if (!co_await connect(stream, endpoint)) {
    ++tally.failed;
    co_return;
  }
  for (long n = 0; Clock::now() < end; ++n) {
    nlohmann::json login = {{"username", "flood" + std::to_string(index) + "-" + std::to_string(n)},
                            {"password", "wrong-pass"},
                            {"confirmPassword", ""}};
    std::string reply;
    co_await exchange(stream, buffer, request("POST", "/login", "", login.dump()), &reply);
    int code = nlohmann::json::parse(reply, nullptr, false).value("code", 0);
    if (code == 400) {
      ++tally.checked;
    } else if (code == 503) {
      ++tally.busy;
    } else if (code == 429) {
      ++tally.limited;
    } else {
      ++tally.failed;
      co_return;
    }
  }
}

// The name that connection `index` registers as its `n`th account.
std::string accountName(int index, long n) {
  return "acct" + std::to_string(index) + "-" + std::to_string(n);
}

// Registrations (or logins) of the accounts `accountName(index, n)` for n = 0, 1, 2 …, back to
// back until the deadline; logins start again from the first name after the `names`th. A reply
// refused as busy is counted apart, not as done, and asked again a moment later, as a client
// would.
asio::awaitable<void> accountLoop(tcp::endpoint endpoint, int index, bool registering, long names,
                                  Clock::time_point end, Tally& tally) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  beast::flat_buffer buffer;
  asio::steady_timer pause(co_await asio::this_coro::executor);
  if (!co_await connect(stream, endpoint)) {
    ++tally.failures;
    co_return;
  }
  for (long done = 0; Clock::now() < end;) {
    nlohmann::json body = {{"username", accountName(index, registering ? done : done % names)},
                           {"password", "bench-pass"},
                           {"confirmPassword", registering ? "bench-pass" : ""}};
    auto started = Clock::now();
    std::string reply;
    if (co_await exchange(stream, buffer,
                          request("POST", registering ? "/register" : "/login", "", body.dump()),
                          &reply)) {
      tally.latencies.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - started).count());
      ++done;
    } else if (nlohmann::json::parse(reply, nullptr, false).value("code", 0) == 503) {
      ++tally.refused;
      pause.expires_after(std::chrono::milliseconds(20));
      co_await pause.async_wait(asio::use_awaitable);
    } else {
      ++tally.failures;
      co_return;
    }
  }
}

// Paced uploads of the first players' ticks, ten a second each, on their own client threads,
// while `flood` connections send wrong logins on others.
Figures ticksBesideFlood(const tcp::endpoint& endpoint, const std::vector<std::string>& tokens,
                         int flood, Clock::duration duration, FloodTally& floodTally) {
  constexpr int kHonest = 4;
  const auto interval = std::chrono::milliseconds(100);
  asio::io_context honestIo;
  asio::io_context floodIo;
  std::vector<Tally> tallies(kHonest);
  std::vector<FloodTally> floodTallies(static_cast<std::size_t>(flood));
  auto start = Clock::now() + std::chrono::milliseconds(500);
  for (int i = 0; i < kHonest; ++i) {
    asio::co_spawn(honestIo,
                   paced(endpoint,
                         request("POST", "/system/user/sumExp",
                                 tokens[static_cast<std::size_t>(i) % tokens.size()], kUpload),
                         start + interval * i / kHonest, start + duration, interval, tallies[i]),
                   asio::detached);
  }
  for (int i = 0; i < flood; ++i) {
    asio::co_spawn(floodIo, wrongLogins(endpoint, i, start + duration, floodTallies[i]),
                   asio::detached);
  }
  std::thread floodThread([&] { runAll(floodIo); });
  runAll(honestIo);
  floodThread.join();
  for (const FloodTally& t : floodTallies) {
    floodTally.checked += t.checked;
    floodTally.busy += t.busy;
    floodTally.limited += t.limited;
    floodTally.failed += t.failed;
  }
  return summarise(tallies, std::chrono::duration<double>(duration).count());
}

void print(const char* name, const Figures& f) {
  std::printf(
      "%-34s %9.0f req/s  p50 %6.2f ms  p90 %6.2f ms  p99 %6.2f ms  max %7.2f ms  "
      "(%ld requests, %ld failed)\n",
      name, f.perSecond, f.p50, f.p90, f.p99, f.max, f.requests, f.failures);
}

// The fields of a /proc stat file after the command's name in parentheses, so that the first
// is field 3 (the state); empty when it cannot be read.
std::vector<std::string> statFields(const std::filesystem::path& file) {
  std::FILE* stat = std::fopen(file.c_str(), "r");
  if (!stat) {
    return {};
  }
  char line[1024] = {};
  std::size_t read = std::fread(line, 1, sizeof line - 1, stat);
  std::fclose(stat);
  const char* after = std::strrchr(line, ')');
  if (read == 0 || !after) {
    return {};
  }
  std::istringstream rest(after + 1);
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) {
    fields.push_back(field);
  }
  return fields;
}

// Field n (counted as in proc(5), from 1) of a stat file's fields, or "0".
std::string statField(const std::vector<std::string>& fields, std::size_t n) {
  return n - 3 < fields.size() ? fields[n - 3] : "0";
}

// The processor time a process has used so far, user and system, in seconds; 0 when unknown.
double cpuSeconds(pid_t process) {
  auto fields = statFields("/proc/" + std::to_string(process) + "/stat");
  // utime is field 14, stime 15, in clock ticks.
  return (std::stod(statField(fields, 14)) + std::stod(statField(fields, 15))) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The threads of a process that run at a lower priority (a higher nice, field 19) than its
// first thread: the server's password hashing pool, which is the only one to lower its own.
int lowPriorityThreads(pid_t process) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  const int first = std::stoi(statField(statFields(tasks / std::to_string(process) / "stat"), 19));
  int count = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    count += std::stoi(statField(statFields(task.path() / "stat"), 19)) > first;
  }
  return count;
}

// The tick upload alone, then beside the login flood.
void floodPhases(const tcp::endpoint& endpoint, const std::vector<std::string>& tokens,
                 const Options& options) {
  auto duration =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  FloodTally none;
  Figures alone = ticksBesideFlood(endpoint, tokens, 0, duration, none);
  print("  sumExp, 40 req/s, no flood", alone);
  FloodTally flood;
  Figures beside = ticksBesideFlood(endpoint, tokens, options.flood, duration, flood);
  std::string name = "  sumExp, 40 req/s, " + std::to_string(options.flood) + " flooding";
  print(name.c_str(), beside);
  std::printf(
      "  flood replies in %.0f s: %ld passwords checked, %ld busy, %ld rate-limited, %ld other\n",
      options.seconds, flood.checked, flood.busy, flood.limited, flood.failed);
  std::printf("  p50 ratio %.2f, p99 ratio %.2f (flood / alone)\n", beside.p50 / alone.p50,
              beside.p99 / alone.p99);
}

// Registrations of new accounts, then logins of those accounts, each in a closed loop over
// `options.logins` connections for `options.seconds`; one "result" line for each.
void accountPhases(const tcp::endpoint& endpoint, pid_t server, const Options& options) {
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf(
      "registrations, then logins of the accounts registered, closed loop over %d connections, "
      "%.0f s each; the server's hashing pool at its default size, its limits per client "
      "address raised (LINGQI_REGISTER_LIMIT=1000000, LINGQI_LOGIN_FAILURE_LIMIT=1000000)\n",
      options.logins, options.seconds);
  auto duration =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  std::vector<long> registered(static_cast<std::size_t>(options.logins), 0);
  for (bool registering : {true, false}) {
    asio::io_context io;
    std::vector<Tally> tallies(static_cast<std::size_t>(options.logins));
    const double cpuBefore = server > 0 ? cpuSeconds(server) : 0;
    const auto start = Clock::now();
    for (int i = 0; i < options.logins; ++i) {
      if (registering || registered[i] > 0) {
        asio::co_spawn(
            io, accountLoop(endpoint, i, registering, registered[i], start + duration, tallies[i]),
            asio::detached);
      }
    }
    runAll(io);
    // The requests under way at the deadline are waited for, and count in the time.
    Figures f = summarise(tallies, std::chrono::duration<double>(Clock::now() - start).count());
    if (registering) {
      for (int i = 0; i < options.logins; ++i) {
        registered[i] = static_cast<long>(tallies[i].latencies.size());
      }
    }
    const int hashThreads = server > 0 ? lowPriorityThreads(server) : 0;
    const double cpuMs = server > 0 && f.requests > 0 ? (cpuSeconds(server) - cpuBefore) * 1e3 /
                                                            static_cast<double>(f.requests)
                                                      : 0;
    std::printf(
        "result %s per_s=%.1f p50_ms=%.1f p90_ms=%.1f p99_ms=%.1f max_ms=%.1f done=%ld "
        "refused=%ld failed=%ld concurrency=%d hash_threads=%d per_hash_thread=%.1f cores=%u "
        "server_cpu_ms=%.2f\n",
        registering ? "registrations" : "logins", f.perSecond, f.p50, f.p90, f.p99, f.max,
        f.requests, f.refused, f.failures, options.logins, hashThreads,
        hashThreads > 0 ? f.perSecond / hashThreads : 0, cores, cpuMs);
  }
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--server") {
      options.server = value;
    } else if (flag == "--connections") {
      options.connections = std::stoi(value);
    } else if (flag == "--seconds") {
      options.seconds = std::stod(value);
    } else if (flag == "--idle") {
      options.idle = std::stoi(value);
    } else if (flag == "--rate") {
      options.rate = std::stoi(value);
    } else if (flag == "--server-threads") {
      options.serverThreads = std::stoi(value);
    } else if (flag == "--flood") {
      options.flood = std::stoi(value);
    } else if (flag == "--logins") {
      options.logins = std::stoi(value);
    } else if (flag == "--database") {
      options.database = value;
    } else if (flag == "--target") {
      options.target = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

// Starts lingqi-server over a fresh SQLite database in folder; false when it did not start.
bool startServer(const Options& options, const std::filesystem::path& folder, pid_t& server,
                 tcp::endpoint& endpoint) {
  std::filesystem::create_directories(folder);
  int out[2];
  if (pipe(out) != 0) {
    return false;
  }
  std::string database =
      options.database.empty() ? (folder / "bench.db").string() : options.database;
  std::string logFile = (folder / "server.log").string();
  std::string threads = std::to_string(options.serverThreads);
  server = fork();
  if (server == 0) {
    dup2(out[1], STDOUT_FILENO);
    std::freopen(logFile.c_str(), "w", stderr);
    // Every connection comes from 127.0.0.1: the limits per client address would stop the
    // set-up and the flood (which stands for many addresses) long before the hashing does. The
    // flood meets the usual hashing queue; the set-up asks again while it is full.
    setenv("LINGQI_REGISTER_LIMIT", "1000000", 1);
    setenv("LINGQI_LOGIN_FAILURE_LIMIT", "1000000", 1);
    execl(options.server.c_str(), options.server.c_str(), "--port", "0", "--database",
          database.c_str(), "--threads", threads.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string banner;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') {
    banner += c;
  }
  auto colon = banner.rfind(':');
  if (colon == std::string::npos) {
    std::cerr << "the server did not start: " << banner << "\n";
    return false;
  }
  endpoint = {asio::ip::make_address("127.0.0.1"),
              static_cast<unsigned short>(std::stoi(banner.substr(colon + 1)))};
  std::printf("%s, %d server threads, database %s\n", banner.c_str(), options.serverThreads,
              options.database.empty()
                  ? "SQLite (WAL, synchronous=NORMAL, the log synced before each batch's replies)"
                  : "PostgreSQL");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: lingqi-server-load [--server PATH] [--connections N] [--seconds S]\n"
                 "       [--idle N] [--rate PER_SECOND] [--server-threads N] [--flood N]\n"
                 "       [--logins N] [--database postgresql://...] [--target HOST:PORT]\n";
    return 2;
  }
  raiseDescriptorLimit();

  auto folder =
      std::filesystem::temp_directory_path() / ("lingqi-bench-" + std::to_string(getpid()));
  pid_t server = 0;
  tcp::endpoint endpoint;
  if (options.target.empty()) {
    if (!startServer(options, folder, server, endpoint)) {
      return 1;
    }
  } else {
    const auto colon = options.target.rfind(':');
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(options.target.substr(0, colon), ec);
    if (colon == std::string::npos || ec) {
      std::cerr << "bad --target " << options.target << "\n";
      return 2;
    }
    endpoint = {address, static_cast<unsigned short>(std::stoi(options.target.substr(colon + 1)))};
    std::printf("servers at %s\n", options.target.c_str());
  }
  const auto stopServer = [&] {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
      std::filesystem::remove_all(folder);
    }
  };

  if (options.logins > 0) {
    accountPhases(endpoint, server, options);
    stopServer();
    return 0;
  }

  asio::io_context io;
  std::vector<std::string> tokens(static_cast<std::size_t>(options.connections));
  for (int i = 0; i < options.connections; ++i) {
    asio::co_spawn(io, newPlayer(endpoint, i, tokens[i]), asio::detached);
  }
  runAll(io);
  if (std::any_of(tokens.begin(), tokens.end(), [](const std::string& t) { return t.empty(); })) {
    std::cerr << "could not set up the players\n";
    stopServer();
    return 1;
  }
  if (options.flood > 0) {
    floodPhases(endpoint, tokens, options);
    stopServer();
    return 0;
  }

  auto duration =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  // The server's processor time per request (all its threads) is printed when it runs here.
  double serverCpu = 0;
  auto closedRun = [&](const std::function<std::string(int)>& text) {
    std::vector<Tally> tallies(static_cast<std::size_t>(options.connections));
    const double cpuBefore = server > 0 ? cpuSeconds(server) : 0;
    auto end = Clock::now() + duration;
    for (int i = 0; i < options.connections; ++i) {
      asio::co_spawn(io, closedLoop(endpoint, text(i), end, tallies[i]), asio::detached);
    }
    runAll(io);
    Figures figures = summarise(tallies, options.seconds);
    serverCpu = server > 0 && figures.requests > 0
                    ? (cpuSeconds(server) - cpuBefore) / static_cast<double>(figures.requests)
                    : 0;
    return figures;
  };
  auto printCpu = [&] {
    if (serverCpu > 0) {
      std::printf("%-34s %9.1f µs of server CPU per request\n", "", serverCpu * 1e6);
    }
  };
  std::printf("closed loop, %d keep-alive connections, %.0f s each:\n", options.connections,
              options.seconds);
  Figures ceiling = closedRun([](int) { return request("GET", "/health", "", ""); });
  print("  GET /health (static reply)", ceiling);
  printCpu();
  Figures upload =
      closedRun([&](int i) { return request("POST", "/system/user/sumExp", tokens[i], kUpload); });
  print("  POST /system/user/sumExp", upload);
  printCpu();
  std::printf("  sumExp / static = %.2f\n", upload.perSecond / ceiling.perSecond);
  if (!options.target.empty()) {
    return 0;
  }

  // The idle crowd opens first, on a thread of its own; the paced load starts once it is in
  // place and releases it when done.
  asio::io_context idleIo;
  asio::steady_timer release(idleIo, Clock::time_point::max());
  int opened = 0;
  int alive = 0;
  std::atomic<int> openedSoFar{0};
  for (int i = 0; i < options.idle; ++i) {
    asio::co_spawn(idleIo, idle(endpoint, release, opened, alive), asio::detached);
  }
  asio::steady_timer progress(idleIo);
  std::function<void()> report = [&] {
    openedSoFar = opened;
    progress.expires_after(std::chrono::milliseconds(20));
    progress.async_wait([&](beast::error_code ec) {
      if (!ec) {
        report();
      }
    });
  };
  report();
  std::thread idleThread([&] { idleIo.run(); });
  auto openDeadline = Clock::now() + std::chrono::seconds(60);
  while (openedSoFar < options.idle && Clock::now() < openDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  asio::io_context pacedIo;
  std::vector<Tally> pacedTallies(static_cast<std::size_t>(options.pacedConnections));
  auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(options.pacedConnections) / options.rate));
  auto start = Clock::now() + std::chrono::milliseconds(200);
  for (int i = 0; i < options.pacedConnections; ++i) {
    auto offset = interval * i / options.pacedConnections;
    asio::co_spawn(
        pacedIo,
        paced(endpoint,
              request("POST", "/system/user/sumExp",
                      tokens[static_cast<std::size_t>(i % options.connections)], kUpload),
              start + offset, start + duration, interval, pacedTallies[i]),
        asio::detached);
  }
  runAll(pacedIo);
  // A server that falls behind stretches the phase; the rate is what it actually served.
  Figures crowd =
      summarise(pacedTallies, std::chrono::duration<double>(Clock::now() - start).count());
  std::printf(
      "paced sumExp at %d req/s over %d connections, %d idle keep-alive connections "
      "open:\n",
      options.rate, options.pacedConnections, openedSoFar.load());
  print("  POST /system/user/sumExp", crowd);
  asio::post(idleIo, [&] {
    release.cancel();
    progress.cancel();
  });
  idleThread.join();
  std::printf("  idle connections still served afterwards: %d of %d\n", alive, opened);

  stopServer();
  return 0;
}
