// Relay benchmark for the world server: N clients in the spirit realm each send movements at a
// fixed rate, and every other client receives each one. Measures deliveries per second and the
// latency from send to receipt, for the real server on one thread and, as the ceiling, a
// minimal Boost.Asio broadcast of the same frames. Not a test: run it by hand and read the
// figures.
//
//   lingqi-world-relay [--seconds S] [--warmup S] [--runs N] [--client-threads N]
//                      [--players N --rate R]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "Message.pb.h"
#include "WorldFrames.h"
#include "common/DescriptorLimit.h"
#include "realtime/ProtobufEncoding.h"
#include "world/Asio.h"
#include "world/WorldServer.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  double seconds = 5;
  double warmup = 1;
  int runs = 3;
  int clientThreads = 4;
  // A single scenario instead of the two standard ones, when players is set.
  int players = 0;
  double rate = 1;
};

struct Scenario {
  int players;
  double rate;  // movements per player per second
};

// The ceiling: reads frames and writes each to every other connection, nothing else.
class Broadcast {
 public:
  Broadcast() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Broadcast() {
    io_.stop();
    thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  int peers() const { return accepted_.load(); }

 private:
  struct Peer : std::enable_shared_from_this<Peer> {
    Peer(tcp::socket s, Broadcast& b) : socket(std::move(s)), owner(b) {}
    tcp::socket socket;
    Broadcast& owner;
    std::vector<char> buffer = std::vector<char>(65536);
    std::size_t filled = 0;
    std::deque<std::shared_ptr<const std::string>> waiting;
    std::vector<std::shared_ptr<const std::string>> inFlight;
    bool writing = false;

    void read() {
      socket.async_read_some(
          asio::buffer(buffer.data() + filled, buffer.size() - filled),
          [self = shared_from_this()](boost::system::error_code error, std::size_t count) {
            if (!error) {
              self->onRead(count);
            }
          });
    }
    void onRead(std::size_t count) {
      filled += count;
      std::size_t used = 0;
      for (;;) {
        const ProtobufEncoding::Frame frame =
            ProtobufEncoding::Next({buffer.data() + used, filled - used}, buffer.size());
        if (frame.status != ProtobufEncoding::Frame::Status::Complete) {
          break;
        }
        auto shared = std::make_shared<const std::string>(buffer.data() + used, frame.size);
        used += frame.size;
        for (const auto& peer : owner.peers_) {
          if (peer.get() != this) {
            peer->queue(shared);
          }
        }
      }
      std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(used),
                buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
      filled -= used;
      read();
    }
    void queue(const std::shared_ptr<const std::string>& frame) {
      waiting.push_back(frame);
      if (!writing) {
        write();
      }
    }
    void write() {
      writing = true;
      inFlight.assign(waiting.begin(), waiting.end());
      waiting.clear();
      std::vector<asio::const_buffer> buffers;
      for (const auto& frame : inFlight) {
        buffers.emplace_back(frame->data(), frame->size());
      }
      asio::async_write(socket, buffers,
                        [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                          self->inFlight.clear();
                          self->writing = false;
                          if (!error && !self->waiting.empty()) {
                            self->write();
                          }
                        });
    }
  };

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) {
        return;
      }
      socket.set_option(tcp::no_delay(true), error);
      auto peer = std::make_shared<Peer>(std::move(socket), *this);
      peers_.push_back(peer);
      ++accepted_;
      peer->read();
      accept();
    });
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// What every client records while the measurement runs.
struct Tally {
  std::atomic<bool> measuring{false};
  std::atomic<long long> deliveries{0};
  std::mutex mutex;
  std::vector<float> latenciesMs;
};

// One player: enters the realm, then sends a movement every period with the send time as a
// sixth piece, and records the latency of every movement it receives.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io, int number, Clock::duration period, Tally& tally)
      : socket_(asio::make_strand(io)),
        timer_(socket_.get_executor()),
        id_("p" + std::to_string(number)),
        period_(period),
        tally_(tally) {}

  void connect(unsigned short port) {
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    socket_.set_option(tcp::no_delay(true));
  }
  void enter() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      // The simulated player's token is its nickname (see the server's settings below).
      self->send(worldFrame(4, "", self->id_));
      self->send(worldFrame(0, "灵界", self->id_));
      self->read();
    });
  }
  void startMoving(Clock::time_point firstMove) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), firstMove] {
      self->next_ = firstMove;
      self->tick();
    });
  }
  void stop() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      boost::system::error_code ignored;
      self->stopped_ = true;
      self->timer_.cancel();
      self->socket_.close(ignored);
      std::lock_guard lock(self->tally_.mutex);
      self->tally_.latenciesMs.insert(self->tally_.latenciesMs.end(), self->latencies_.begin(),
                                      self->latencies_.end());
    });
  }

 private:
  void tick() {
    timer_.expires_at(next_);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code error) {
      // A wait that ended just before the stop is not cancelled: the flag stops it.
      if (error || self->stopped_) {
        return;
      }
      self->send(
          worldFrame(1, "灵界", self->id_ + ",1.5,-2,0.25,3," + std::to_string(monotonicNs())));
      self->next_ += self->period_;
      self->tick();
    });
  }
  void send(std::string frame) {
    waiting_.push_back(std::move(frame));
    if (!writing_) {
      write();
    }
  }
  void write() {
    writing_ = true;
    inFlight_ = std::move(waiting_.front());
    waiting_.pop_front();
    asio::async_write(socket_, asio::buffer(inFlight_),
                      [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                        self->writing_ = false;
                        if (!error && !self->waiting_.empty()) {
                          self->write();
                        }
                      });
  }
  void read() {
    if (buffer_.size() - filled_ < 4096) {
      buffer_.resize(buffer_.size() * 2);
    }
    socket_.async_read_some(
        asio::buffer(buffer_.data() + filled_, buffer_.size() - filled_),
        [self = shared_from_this()](boost::system::error_code error, std::size_t count) {
          if (!error) {
            self->onRead(count);
          }
        });
  }
  void onRead(std::size_t count) {
    filled_ += count;
    std::size_t used = 0;
    const bool measuring = tally_.measuring.load(std::memory_order_relaxed);
    long long delivered = 0;
    for (;;) {
      const ProtobufEncoding::Frame frame =
          ProtobufEncoding::Next({buffer_.data() + used, filled_ - used}, 1 << 30);
      if (frame.status != ProtobufEncoding::Frame::Status::Complete) {
        break;
      }
      used += frame.size;
      if (frame.message.msgtype() == 0) {
        countPlayers(frame.message.msg());
      }
      if (frame.message.msgtype() != 1 || !measuring) {
        continue;
      }
      const std::string& text = frame.message.msg();
      const long long sent = std::atoll(text.c_str() + text.rfind(',') + 1);
      latencies_.push_back(static_cast<float>(monotonicNs() - sent) / 1e6f);
      ++delivered;
    }
    tally_.deliveries.fetch_add(delivered, std::memory_order_relaxed);
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(used),
              buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.begin());
    filled_ -= used;
    read();
  }

  // A presence list from the world server, or another player's entering echoed by the
  // broadcast: either way the number of players this one knows about.
  void countPlayers(const std::string& payload) {
    const int known = payload.starts_with('[')
                          ? static_cast<int>(std::count(payload.begin(), payload.end(), '{'))
                          : ++echoes_ + 1;
    if (known > knownPlayers.load()) {
      knownPlayers = known;
    }
  }

 public:
  std::atomic<int> knownPlayers{0};

 private:
  int echoes_ = 0;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::string id_;
  Clock::duration period_;
  Clock::time_point next_;
  Tally& tally_;
  std::deque<std::string> waiting_;
  std::string inFlight_;
  bool writing_ = false;
  bool stopped_ = false;
  std::vector<char> buffer_ = std::vector<char>(65536);
  std::size_t filled_ = 0;
  std::vector<float> latencies_;
};

struct Result {
  double deliveriesPerSecond = 0;
  double p50 = 0, p90 = 0, p99 = 0, max = 0;
};

double percentile(std::vector<float>& sorted, double p) {
  if (sorted.empty()) {
    return 0;
  }
  const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

Result measure(unsigned short port, const std::function<int()>& accepted, const Scenario& scenario,
               const Options& options) {
  Tally tally;
  // One event loop per client thread, so the clients do not contend for one.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  for (int i = 0; i < options.clientThreads; ++i) {
    loops.push_back(std::make_unique<asio::io_context>(1));
    work.push_back(asio::make_work_guard(*loops.back()));
    threads.emplace_back([loop = loops.back().get()] { loop->run(); });
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / scenario.rate));
  std::vector<std::shared_ptr<Player>> players;
  for (int i = 0; i < scenario.players; ++i) {
    players.push_back(std::make_shared<Player>(*loops[i % loops.size()], i, period, tally));
    players.back()->connect(port);
  }
  // The broadcast relays each entering only to the connections it has accepted by then.
  while (accepted() < scenario.players) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const auto& player : players) {
    player->enter();
  }
  // Everyone knows everyone before anyone moves, so the presence lists of the enterings are
  // not part of the measurement.
  const Clock::time_point patience = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < patience && std::any_of(players.begin(), players.end(), [&](const auto& p) {
           return p->knownPlayers.load() < scenario.players;
         })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(100);
  for (int i = 0; i < scenario.players; ++i) {
    // Spread the players' moves evenly over one period.
    players[i]->startMoving(start + period * i / scenario.players);
  }
  std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(options.warmup)));
  tally.measuring = true;
  const Clock::time_point begin = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  tally.measuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  for (const auto& player : players) {
    player->stop();
  }
  work.clear();
  for (std::thread& thread : threads) {
    thread.join();
  }
  Result result;
  result.deliveriesPerSecond = static_cast<double>(tally.deliveries.load()) / elapsed;
  std::sort(tally.latenciesMs.begin(), tally.latenciesMs.end());
  result.p50 = percentile(tally.latenciesMs, 0.50);
  result.p90 = percentile(tally.latenciesMs, 0.90);
  result.p99 = percentile(tally.latenciesMs, 0.99);
  result.max = tally.latenciesMs.empty() ? 0 : tally.latenciesMs.back();
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Result medianOf(const std::vector<Result>& runs) {
  auto pick = [&](double Result::*field) {
    std::vector<double> values;
    for (const Result& run : runs) {
      values.push_back(run.*field);
    }
    return median(values);
  };
  return {pick(&Result::deliveriesPerSecond), pick(&Result::p50), pick(&Result::p90),
          pick(&Result::p99), pick(&Result::max)};
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (flag == "--seconds") {
      options.seconds = value;
    } else if (flag == "--warmup") {
      options.warmup = value;
    } else if (flag == "--runs") {
      options.runs = std::max(1, static_cast<int>(value));
    } else if (flag == "--players") {
      options.players = static_cast<int>(value);
    } else if (flag == "--rate") {
      options.rate = value;
    } else if (flag == "--client-threads") {
      options.clientThreads = std::max(1, static_cast<int>(value));
    } else {
      std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  raiseDescriptorLimit();
  spdlog::set_level(spdlog::level::warn);

  std::vector<Scenario> scenarios = {{100, 10}, {1000, 1}};
  if (options.players > 1) {
    scenarios = {{options.players, options.rate}};
  }
  std::printf("%-22s %-10s %14s %14s %8s %8s %8s %8s\n", "scenario", "server", "expected/s",
              "delivered/s", "p50 ms", "p90 ms", "p99 ms", "max ms");
  for (const Scenario& scenario : scenarios) {
    std::vector<Result> world;
    std::vector<Result> ceiling;
    for (int run = 0; run < options.runs; ++run) {
      {
        WorldSettings settings;
        settings.port = 0;
        settings.threads = 1;
        // A thousand accounts would take longer to register than the run lasts: each token
        // names its own player, answered at once.
        settings.identify = [](const std::string& token, std::function<void(std::string)> answer) {
          answer(token);
        };
        WorldServer server(settings);
        std::string error;
        if (!server.start(error)) {
          std::fprintf(stderr, "lingqi-world-relay: %s\n", error.c_str());
          return 1;
        }
        world.push_back(measure(
            server.port(), [&] { return scenario.players; }, scenario, options));
      }
      {
        Broadcast broadcast;
        ceiling.push_back(measure(
            broadcast.port(), [&] { return broadcast.peers(); }, scenario, options));
      }
    }
    const double expected = scenario.players * scenario.rate * (scenario.players - 1);
    const std::string name = std::to_string(scenario.players) + " players at " +
                             std::to_string(static_cast<int>(scenario.rate)) + "/s";
    const Result w = medianOf(world);
    const Result c = medianOf(ceiling);
    for (const auto& [label, r] : {std::pair{"world", w}, std::pair{"ceiling", c}}) {
      std::printf("%-22s %-10s %14.0f %14.0f %8.2f %8.2f %8.2f %8.2f\n", name.c_str(), label,
                  expected, r.deliveriesPerSecond, r.p50, r.p90, r.p99, r.max);
    }
    std::printf(
        "%-22s world/ceiling deliveries %.2f, p99 %.2f ms vs %.2f ms (medians of %d runs)\n",
        name.c_str(), w.deliveriesPerSecond / c.deliveriesPerSecond, w.p99, c.p99, options.runs);
  }
  return 0;
}
