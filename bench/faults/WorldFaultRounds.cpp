// Fault rounds for the world server (the real lingqi-world program):
//  - a player dies in the middle of a frame: half a movement frame written, then its process is
//    killed (SIGKILL), its connection reset, or its connection closed; the players watching
//    must receive its departure, and its nickname must be free to enter again;
//  - a player in the spirit realm stops reading while many others move: it must be cut off at
//    its send-queue bound (the others receive its departure) while the others' relay latency
//    stays within its target.
//
// Each player presents the token of its own account on a real lingqi-server, as the client
// does.
//
//   lingqi-fault-world [--rounds N] [--players N] [--rate R] [--queue BYTES] [--seconds S]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Message.pb.h"
#include "ServerProcess.h"
#include "WorldFrames.h"
#include "rules/LowestRoll.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int rounds = 30;
  int players = 100;
  double rate = 10;
  int queue = 1024 * 1024;
  double seconds = 3;
};

bool writeAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// A blocking loopback connection; a receive buffer size, when given, is set before connecting.
int connectTo(unsigned short port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// The game server that the world server asks whose a token is, with one account per nickname,
// registered with its character on first use.
class Accounts {
 public:
  Accounts()
      : folder_(std::filesystem::temp_directory_path() /
                ("lingqi-fault-world-" + std::to_string(::getpid()))) {}
  ~Accounts() {
    game_.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  bool start() {
    std::filesystem::create_directories(folder_);
    std::string error;
    if (!game_.start(LINGQI_SERVER_EXE,
                     // Every player registers from 127.0.0.1, one after another.
                     {"--port", "0", "--database", (folder_ / "game.db").string(),
                      "--register-limit", "1000000", "--hash-queue", "4096"},
                     "/dev/null", error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    return true;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(game_.port()); }

  // The bearer token of the character with the nickname; "" when the game server refused.
  std::string tokenOf(const std::string& nickName) {
    if (const auto known = tokens_.find(nickName); known != tokens_.end()) {
      return known->second;
    }
    const std::string account = "fault" + std::to_string(tokens_.size());
    call("/register",
         {{"username", account}, {"password", kPassword}, {"confirmPassword", kPassword}});
    const nlohmann::json login =
        call("/login", {{"username", account}, {"password", kPassword}, {"confirmPassword", ""}});
    const std::string token = login.value("token", "");
    const nlohmann::json character = lowestRoll(nickName);
    if (token.empty() || call("/system/user/editGame", character, token).value("code", 0) != 200) {
      std::fprintf(stderr, "no character %s on the game server\n", nickName.c_str());
      return "";
    }
    return tokens_[nickName] = token;
  }

 private:
  static constexpr const char* kPassword = "fault-rounds1";

  // One POST on a connection of its own; the reply's JSON body, null when there is none.
  nlohmann::json call(const std::string& path, const nlohmann::json& body,
                      const std::string& token = "") const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(game_.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string text = body.dump();
    std::string request = "POST " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/json\r\nContent-Length: " +
                          std::to_string(text.size()) + "\r\n";
    if (!token.empty()) {
      request += "Authorization: Bearer " + token + "\r\n";
    }
    request += "\r\n" + text;
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        writeAll(fd, request)) {
      char chunk[4096];
      for (ssize_t n = 0; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
        reply.append(chunk, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    const std::size_t start = reply.find("\r\n\r\n");
    return start == std::string::npos
               ? nlohmann::json()
               : nlohmann::json::parse(reply.substr(start + 4), nullptr, false);
  }

  std::filesystem::path folder_;
  ServerProcess game_;
  std::map<std::string, std::string> tokens_;
};

// The real world server on a free port; its log of every entering and departure would drown
// the figures.
bool startWorld(ServerProcess& world, const Accounts& accounts, int queue) {
  std::string error;
  if (!world.start(
          LINGQI_WORLD_EXE,
          {"--port", "0", "--queue", std::to_string(queue), "--game-server", accounts.url()},
          "/dev/null", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// True when the world server exits cleanly at its stop.
bool stopWorld(ServerProcess& world) {
  const int status = world.stop();
  if (status != 0) {
    std::fprintf(stderr, "lingqi-world exited with status %d\n", status);
  }
  return status == 0;
}

// A player on its own connection: a thread reads its frames, notes presence lists, departures
// and, while measuring, the latency of every movement relayed to it.
class Player {
 public:
  Player(std::string name, std::string token, int fd)
      : name_(std::move(name)), token_(std::move(token)), fd_(fd) {
    reader_ = std::thread([this] { read(); });
  }
  ~Player() {
    ::shutdown(fd_, SHUT_RDWR);
    reader_.join();
    ::close(fd_);
  }
  const std::string& name() const { return name_; }
  bool send(const std::string& frame) { return writeAll(fd_, frame); }
  // The token first, as the client sends it on connecting.
  bool enter() {
    return send(tokenFrame(token_) + worldFrame(msgTypEnum::login, mapEnum::灵界, name_));
  }
  std::string moveFrame() const {
    return worldFrame(msgTypEnum::move, mapEnum::灵界,
                      name_ + ",1.5,-2,0.25,3," + std::to_string(monotonicNs()));
  }
  // The frame's length.
  std::size_t move() {
    const std::string frame = moveFrame();
    send(frame);
    return frame.size();
  }

  // Waits until `ready` holds (checked under the lock), for at most `patience`.
  bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, ready);
  }
  bool sawDeparture(const std::string& name) const { return departures_.contains(name); }
  bool listed(const std::string& name) const {
    return presence_.find("\"" + name + "\"") != std::string::npos;
  }
  // When the departure of `name` arrived.
  Clock::time_point departureTime(const std::string& name) {
    std::lock_guard lock(mutex_);
    return departedAt_[name];
  }
  void measure(bool on) { measuring_ = on; }
  std::vector<float> takeLatencies() {
    std::lock_guard lock(mutex_);
    return std::move(latencies_);
  }
  std::set<std::string> departures() {
    std::lock_guard lock(mutex_);
    return departures_;
  }

 private:
  void read() {
    std::string buffer;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        break;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t used = 0;
      std::lock_guard lock(mutex_);
      for (;;) {
        const WorldFraming::Frame frame =
            WorldFraming::Next(std::string_view(buffer).substr(used), 1 << 20);
        if (frame.status != WorldFraming::Frame::Status::Complete) {
          break;
        }
        used += frame.size;
        const Message& message = frame.message;
        if (isType(message, msgTypEnum::login)) {
          presence_ = message.msg();
        } else if (isType(message, msgTypEnum::update)) {
          departures_.insert(message.msg());
          departedAt_[message.msg()] = Clock::now();
        } else if (isType(message, msgTypEnum::move) && measuring_) {
          const std::string& text = message.msg();
          latencies_.push_back(
              static_cast<float>(monotonicNs() - std::atoll(text.c_str() + text.rfind(',') + 1)) /
              1e6f);
        }
      }
      buffer.erase(0, used);
      changed_.notify_all();
    }
  }

  const std::string name_;
  const std::string token_;
  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string presence_;
  std::set<std::string> departures_;
  std::map<std::string, Clock::time_point> departedAt_;
  std::vector<float> latencies_;
  std::atomic<bool> measuring_{false};
  std::thread reader_;
};

// Connects and enters; nothing when the world did not list the player.
std::unique_ptr<Player> join(unsigned short port, Accounts& accounts, const std::string& name) {
  const std::string token = accounts.tokenOf(name);
  const int fd = token.empty() ? -1 : connectTo(port);
  if (fd < 0) {
    return nullptr;
  }
  auto player = std::make_unique<Player>(name, token, fd);
  if (!player->enter() ||
      !player->waitUntil([&] { return player->listed(name); }, std::chrono::seconds(5))) {
    return nullptr;
  }
  return player;
}

enum class Death { killed, reset, closed };
const char* nameOf(Death death) {
  return death == Death::killed  ? "process killed (SIGKILL)"
         : death == Death::reset ? "connection reset"
                                 : "connection closed";
}

// A player enters, writes half a movement frame and dies; the moment of its death, nothing when
// it did not get that far.
std::optional<Clock::time_point> dieMidFrame(unsigned short port, Accounts& accounts,
                                             const std::string& name, Death death) {
  const std::string enter =
      tokenFrame(accounts.tokenOf(name)) + worldFrame(msgTypEnum::login, mapEnum::灵界, name);
  const std::string moveFrame =
      worldFrame(msgTypEnum::move, mapEnum::灵界, name + ",1.5,-2,0.25,3,0");
  const std::string half = moveFrame.substr(0, moveFrame.size() / 2);
  if (death != Death::killed) {
    const int fd = connectTo(port);
    char byte = 0;
    if (fd < 0 || !writeAll(fd, enter) || ::recv(fd, &byte, 1, 0) != 1 || !writeAll(fd, half)) {
      return std::nullopt;
    }
    if (death == Death::reset) {
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    const Clock::time_point died = Clock::now();
    ::close(fd);
    return died;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    return std::nullopt;
  }
  // The child uses system calls only: its parent has threads.
  const pid_t child = fork();
  if (child == 0) {
    const int fd = connectTo(port);
    char byte = 0;
    if (fd >= 0 && writeAll(fd, enter) && ::recv(fd, &byte, 1, 0) == 1 && writeAll(fd, half)) {
      if (::write(ready[1], "x", 1) == 1) {
        pause();
      }
    }
    _exit(1);
  }
  close(ready[1]);
  char byte = 0;
  const bool halfWritten = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  const Clock::time_point died = Clock::now();
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (!halfWritten) {
    return std::nullopt;
  }
  return died;
}

float percentile(const std::vector<float>& sorted, double p) {
  return sorted.empty()
             ? 0
             : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

int deathRounds(const Options& options, Accounts& accounts) {
  ServerProcess world;
  if (!startWorld(world, accounts, options.queue)) {
    return 1;
  }
  std::vector<std::unique_ptr<Player>> watchers;
  for (const char* name : {"观者甲", "观者乙"}) {
    watchers.push_back(join(world.port(), accounts, name));
    if (!watchers.back()) {
      std::fprintf(stderr, "a watcher could not enter\n");
      return 1;
    }
  }
  int failures = 0;
  for (Death death : {Death::killed, Death::reset, Death::closed}) {
    int announced = 0;
    int reentered = 0;
    std::vector<float> delays;
    for (int round = 0; round < options.rounds; ++round) {
      const std::string name =
          "亡者" + std::to_string(static_cast<int>(death)) + "-" + std::to_string(round);
      const std::optional<Clock::time_point> died =
          dieMidFrame(world.port(), accounts, name, death);
      if (!died) {
        continue;
      }
      bool seen = true;
      for (auto& watcher : watchers) {
        seen = watcher->waitUntil([&] { return watcher->sawDeparture(name); },
                                  std::chrono::seconds(5)) &&
               seen;
      }
      if (seen) {
        ++announced;
        for (auto& watcher : watchers) {
          delays.push_back(
              std::chrono::duration<float, std::milli>(watcher->departureTime(name) - *died)
                  .count());
        }
      }
      // The dead player's nickname is free again.
      reentered += join(world.port(), accounts, name) != nullptr;
    }
    std::sort(delays.begin(), delays.end());
    std::printf(
        "  %-26s %d rounds: departure seen by both watchers %d, nickname entered again %d; "
        "death to departure p50 %.2f ms, max %.2f ms\n",
        nameOf(death), options.rounds, announced, reentered, percentile(delays, 0.5),
        delays.empty() ? 0.0f : delays.back());
    failures += (options.rounds - announced) + (options.rounds - reentered);
  }
  return stopWorld(world) && failures == 0 ? 0 : 1;
}

// The movers send on one thread, each player once per period, spread evenly over it; `bytes`
// counts what they sent, which the world relays to every other player in the realm.
void moveUntil(std::vector<std::unique_ptr<Player>>& movers, double rate,
               const std::atomic<bool>& stop, std::atomic<std::size_t>& bytes) {
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  Clock::time_point next = Clock::now();
  for (std::size_t i = 0; !stop; i = (i + 1) % movers.size()) {
    next += period / static_cast<long>(movers.size());
    std::this_thread::sleep_until(next);
    bytes += movers[i]->move();
  }
}

struct Figures {
  std::size_t movements = 0;
  float p50 = 0, p99 = 0, max = 0;
};

Figures latencyOf(std::vector<std::unique_ptr<Player>>& movers) {
  std::vector<float> all;
  for (auto& mover : movers) {
    std::vector<float> mine = mover->takeLatencies();
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::sort(all.begin(), all.end());
  return {all.size(), percentile(all, 0.5), percentile(all, 0.99), all.empty() ? 0 : all.back()};
}

int slowReaderRound(const Options& options, Accounts& accounts) {
  ServerProcess world;
  if (!startWorld(world, accounts, options.queue)) {
    return 1;
  }
  std::vector<std::unique_ptr<Player>> movers;
  for (int i = 0; i < options.players; ++i) {
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on "p" + to_string.
    std::string name = "p";
    name += std::to_string(i);
    movers.push_back(join(world.port(), accounts, name));
    if (!movers.back()) {
      std::fprintf(stderr, "player %d could not enter\n", i);
      return 1;
    }
  }
  // The slow player enters with a small receive buffer and never reads again.
  const int slow = connectTo(world.port(), 4096);
  char first = 0;
  if (slow < 0 ||
      !writeAll(slow, tokenFrame(accounts.tokenOf("慢者")) +
                          worldFrame(msgTypEnum::login, mapEnum::灵界, "慢者")) ||
      ::recv(slow, &first, 1, 0) != 1) {
    std::fprintf(stderr, "the slow player could not enter\n");
    return 1;
  }
  for (auto& mover : movers) {
    mover->waitUntil([&] { return mover->listed("慢者"); }, std::chrono::seconds(5));
  }
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> sentBytes{0};
  std::thread sender([&] { moveUntil(movers, options.rate, stop, sentBytes); });
  auto phase = [&](double seconds) {
    for (auto& mover : movers) {
      mover->measure(true);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (auto& mover : movers) {
      mover->measure(false);
    }
    return latencyOf(movers);
  };
  // It has not read since its first byte; its queue fills from the first movement on.
  const Clock::time_point stoppedReading = Clock::now();
  for (auto& mover : movers) {
    mover->measure(true);
  }
  // The kernel's buffers take a good part before the server's queue fills: minutes at most.
  const Clock::time_point patience = Clock::now() + std::chrono::minutes(5);
  int told = 0;
  std::size_t relayed = 0;
  for (auto& mover : movers) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(patience - Clock::now());
    told += mover->waitUntil([&] { return mover->sawDeparture("慢者"); }, left);
    if (told == 1) {
      relayed = sentBytes;
    }
  }
  const bool cut = told == options.players;
  const Clock::time_point cutAt = movers.front()->departureTime("慢者");
  for (auto& mover : movers) {
    mover->measure(false);
  }
  const Figures filling = latencyOf(movers);
  const Figures after = phase(options.seconds);
  stop = true;
  sender.join();

  // What reached the slow player's socket before the cut: its kernel buffers' worth.
  std::size_t drained = 0;
  char chunk[65536];
  for (ssize_t n = 0; (n = ::recv(slow, chunk, sizeof chunk, 0)) > 0;) {
    drained += static_cast<std::size_t>(n);
  }
  ::close(slow);
  std::size_t others = 0;
  for (auto& mover : movers) {
    for (const std::string& name : mover->departures()) {
      others += name != "慢者";
    }
  }
  std::printf(
      "  slow reader among %d players moving %.0f times a second (%.0f movements/s relayed to it), "
      "send queue bound %d bytes:\n",
      options.players, options.rate, options.players * options.rate, options.queue);
  if (cut) {
    std::printf("    cut off %.2f s after it stopped reading; ",
                std::chrono::duration<double>(cutAt - stoppedReading).count());
  } else {
    std::printf("    NOT cut off within 5 minutes; ");
  }
  std::printf(
      "departure seen by %d of %d players; other players cut off: %zu\n"
      "    bytes relayed to it until the cut: %zu, of which its socket buffers held %zu and the "
      "server's queue the other %zu\n",
      told, options.players, others, relayed, drained, relayed - std::min(relayed, drained));
  for (const auto& [label, f] :
       {std::pair{"while its queue filled", filling}, std::pair{"after the cut", after}}) {
    std::printf(
        "    others' relay latency %-22s p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu movements)\n",
        label, f.p50, f.p99, f.max, f.movements);
  }
  const bool withinTarget = filling.p99 < 20 && after.p99 < 20;
  std::printf("    target p99 under 20 ms: %s\n", withinTarget ? "met" : "MISSED");
  return stopWorld(world) && cut && others == 0 && withinTarget ? 0 : 1;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (flag == "--rounds") {
      options.rounds = static_cast<int>(value);
    } else if (flag == "--players") {
      options.players = static_cast<int>(value);
    } else if (flag == "--rate") {
      options.rate = value;
    } else if (flag == "--queue") {
      options.queue = static_cast<int>(value);
    } else if (flag == "--seconds") {
      options.seconds = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && options.rounds > 0 && options.players > 0 && options.rate > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: lingqi-fault-world [--rounds N] [--players N] [--rate R] "
                 "[--queue BYTES] [--seconds S]\n");
    return 2;
  }
  Accounts accounts;
  if (!accounts.start()) {
    return 1;
  }
  std::printf("world server fault rounds (lingqi-world, one thread):\n");
  const int deaths = deathRounds(options, accounts);
  const int slow = slowReaderRound(options, accounts);
  return deaths == 0 && slow == 0 ? 0 : 1;
}
