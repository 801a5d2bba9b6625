// Relay benchmark for the world server: N clients in the spirit realm each send movements at a
// fixed rate, and every other client receives each one. Measures deliveries per second and the
// latency from send to receipt, for the real server on --threads threads (one unless told) and,
// as the ceiling, a minimal Boost.Asio broadcast of the same frames on one. Not a test: run it
// by hand and read the figures.
//
// With --redis, the same players on one node are measured against them split over two nodes of
// a cluster that share that Redis: a move then crosses Redis to reach half of its receivers.
//
// With --flood, an honest pair moving 10 times a second is measured alone and then beside each
// hostile load (movements small, of 4 KB and of 60 KB as fast as one connection sends them;
// enterings alternating between the worlds; 5,000 connections that never read; 50 connections
// writing 8 KiB of frames at once), each on a fresh server, with the process's CPU use and
// what the flood achieved.
//
// Each scenario is measured twice: every client writing one frame per write, and every client
// writing several frames per write, as a TCP stream may deliver them (its token with its
// entering, and --frames-per-write movements at once, each stamped when written, as often as
// keeps the same rate). The server and the ceiling alternate run by run.
//
//   lingqi-world-relay [--seconds S] [--warmup S] [--runs N] [--client-threads N]
//                      [--threads N] [--frames-per-write K]
//                      [--players N --rate R] [--redis redis://HOST:PORT]
//                      [--flood all|movements|movements-4k|movements-60k|enterings|stalled|8k]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "Median.h"
#include "Message.pb.h"
#include "WorldFrames.h"
#include "common/Asio.h"
#include "common/DescriptorLimit.h"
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
  // The world server's I/O threads.
  int threads = 1;
  // Movements per write in the batched mode; 1 measures only one frame per write.
  int framesPerWrite = 4;
  // A single scenario instead of the standard ones, when players is set.
  int players = 0;
  double rate = 1;
  // A flood mode, or "all", instead of the relay scenarios.
  std::string flood;
  // redis://HOST:PORT: the players on one node against the same players split over two nodes
  // of a cluster on that Redis, instead of the server against the minimal broadcast.
  std::string redis;
};

struct Scenario {
  int players;
  double rate;  // movements per player per second
  // Movements each client writes at once, every framesPerWrite periods; above 1 the token and
  // the entering go in one write too.
  int framesPerWrite = 1;
};

// The ceiling: reads frames and writes each to every other connection, nothing else. Each
// connection's frames are copied one after another and go out in one write after the read that
// brought them, or after the write under way.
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
    std::string waiting;
    std::string inFlight;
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
        const WorldFraming::Frame frame =
            WorldFraming::Next({buffer.data() + used, filled - used}, buffer.size());
        if (frame.status != WorldFraming::Frame::Status::Complete) {
          break;
        }
        const std::string_view bytes(buffer.data() + used, frame.size);
        used += frame.size;
        for (const auto& peer : owner.peers_) {
          if (peer.get() != this) {
            peer->queue(bytes);
          }
        }
      }
      std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(used),
                buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.begin());
      filled -= used;
      read();
    }
    void queue(std::string_view frame) {
      waiting += frame;
      if (!writing) {
        writing = true;
        asio::post(socket.get_executor(), [self = shared_from_this()] { self->write(); });
      }
    }
    void write() {
      inFlight.swap(waiting);
      waiting.clear();
      asio::async_write(socket, asio::buffer(inFlight),
                        [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                          self->writing = false;
                          if (!error && !self->waiting.empty()) {
                            self->writing = true;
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

// What every client records while the measurement runs. Movements and departures of the
// flooding connections (named "f...") are counted apart from the players' own.
struct Tally {
  std::atomic<bool> measuring{false};
  std::atomic<long long> deliveries{0};
  std::atomic<long long> bytes{0};
  std::atomic<long long> floodMovements{0};
  std::atomic<long long> floodDepartures{0};
  std::atomic<int> cutOff{0};
  std::mutex mutex;
  std::vector<float> latenciesMs;
};

// One player: enters the realm, then sends a movement every period with the send time as a
// sixth piece, and records the latency of every movement it receives.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io, std::string id, Clock::duration period, Tally& tally,
         Clock::duration readPause = {}, int framesPerWrite = 1)
      : socket_(asio::make_strand(io)),
        timer_(socket_.get_executor()),
        id_(std::move(id)),
        period_(period),
        framesPerWrite_(framesPerWrite),
        readPause_(readPause),
        tally_(tally) {}

  void connect(unsigned short port) {
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    socket_.set_option(tcp::no_delay(true));
  }
  void enter() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      // The simulated player's token is its nickname (see the server's settings below).
      const std::string token = tokenFrame(self->id_);
      const std::string entering = worldFrame(msgTypEnum::login, mapEnum::灵界, self->id_);
      if (self->framesPerWrite_ > 1) {
        self->send(token + entering);
      } else {
        self->send(token);
        self->send(entering);
      }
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
      std::string frames;
      for (int i = 0; i < self->framesPerWrite_; ++i) {
        frames += worldFrame(msgTypEnum::move, mapEnum::灵界,
                             self->id_ + ",1.5,-2,0.25,3," + std::to_string(monotonicNs()));
      }
      self->send(std::move(frames));
      self->next_ += self->period_ * self->framesPerWrite_;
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
          } else if (!self->stopped_) {
            ++self->tally_.cutOff;
          }
        });
  }
  void onRead(std::size_t count) {
    filled_ += count;
    std::size_t used = 0;
    const bool measuring = tally_.measuring.load(std::memory_order_relaxed);
    if (measuring) {
      tally_.bytes.fetch_add(static_cast<long long>(count), std::memory_order_relaxed);
    }
    long long delivered = 0;
    for (;;) {
      const WorldFraming::Frame frame =
          WorldFraming::Next({buffer_.data() + used, filled_ - used}, 1 << 30);
      if (frame.status != WorldFraming::Frame::Status::Complete) {
        break;
      }
      used += frame.size;
      const std::string& text = frame.message.msg();
      if (isType(frame.message, msgTypEnum::login)) {
        countPlayers(text);
      }
      if (isType(frame.message, msgTypEnum::update) && text.starts_with('f')) {
        ++tally_.floodDepartures;
      }
      if (!isType(frame.message, msgTypEnum::move) || !measuring) {
        continue;
      }
      if (text.starts_with('f')) {
        tally_.floodMovements.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      const long long sent = std::atoll(text.c_str() + text.rfind(',') + 1);
      latencies_.push_back(static_cast<float>(monotonicNs() - sent) / 1e6f);
      ++delivered;
    }
    tally_.deliveries.fetch_add(delivered, std::memory_order_relaxed);
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(used),
              buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.begin());
    filled_ -= used;
    if (readPause_ == Clock::duration{}) {
      read();
      return;
    }
    // A slow reader, which never moves, so the timer is free.
    timer_.expires_after(readPause_);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code error) {
      if (!error && !self->stopped_) {
        self->read();
      }
    });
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
  const int framesPerWrite_;
  Clock::duration readPause_;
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
  double cpu = 0;     // the process's CPU time over the measurement, in cores
  double cutOff = 0;  // players whose connection the server closed
};

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double percentile(std::vector<float>& sorted, double p) {
  if (sorted.empty()) {
    return 0;
  }
  const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

// What runs beside the players while they are measured: started once they know each other,
// stopped after the measurement.
struct Beside {
  std::function<void(unsigned short port)> start;
  std::function<void()> stop;
};

// The players connect to the ports in turn; the side load goes to the first.
Result measure(const std::vector<unsigned short>& ports, const std::function<int()>& accepted,
               const Scenario& scenario, const Options& options, const Beside& beside = {}) {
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
    players.push_back(std::make_shared<Player>(*loops[i % loops.size()], "p" + std::to_string(i),
                                               period, tally, Clock::duration{},
                                               scenario.framesPerWrite));
    players.back()->connect(ports[static_cast<std::size_t>(i) % ports.size()]);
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
  if (beside.start) {
    beside.start(ports.front());
  }
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(100);
  for (int i = 0; i < scenario.players; ++i) {
    // Spread the players' writes evenly over the time between two of one player's.
    players[i]->startMoving(start + period * scenario.framesPerWrite * i / scenario.players);
  }
  std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(options.warmup)));
  tally.measuring = true;
  const Clock::time_point begin = Clock::now();
  const double cpuBegin = processCpuSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  tally.measuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
  const double cpu = (processCpuSeconds() - cpuBegin) / elapsed;
  if (beside.stop) {
    beside.stop();
  }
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
  result.cpu = cpu;
  result.cutOff = tally.cutOff.load();
  return result;
}

Result medianOf(const std::vector<Result>& runs) {
  auto pick = [&](double Result::*field) {
    std::vector<double> values;
    for (const Result& run : runs) {
      values.push_back(run.*field);
    }
    return median(values);
  };
  return {pick(&Result::deliveriesPerSecond),
          pick(&Result::p50),
          pick(&Result::p90),
          pick(&Result::p99),
          pick(&Result::max),
          pick(&Result::cpu),
          pick(&Result::cutOff)};
}

// A slow reader pauses this long after each read of at most 64 KiB: some 30 MB/s at most.
constexpr Clock::duration kSlowReading = std::chrono::milliseconds(2);

// Floods beside an honest pair: each mode is one hostile load started once the pair knows each
// other, with its own readers where the load is fanned out to them, and figures of its own.
struct Flood {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> loops;
  std::vector<std::thread> writers;
  std::atomic<bool> running{true};
  std::atomic<long long> framesSent{0};
  std::vector<std::shared_ptr<Player>> readers;
  std::vector<std::unique_ptr<tcp::socket>> sockets;
  Tally tally;
  Tally slowTally;  // the slow readers'
  Clock::time_point began;
  double seconds = 0;
  // Readers closed by the server while the flood ran.
  int cutOff = 0;
  int slowCutOff = 0;
  long long lastMovements = 0;

  Flood() : work(asio::make_work_guard(io)) {
    for (int i = 0; i < 4; ++i) {
      loops.emplace_back([this] { io.run(); });
    }
  }
  ~Flood() {
    running = false;
    for (std::thread& writer : writers) {
      writer.join();
    }
    for (const auto& reader : readers) {
      reader->stop();
    }
    sockets.clear();
    work.reset();
    io.stop();
    for (std::thread& loop : loops) {
      loop.join();
    }
  }

  // Readers in the realm that never move, each entered before this returns; each waits
  // pause after every read.
  void addReaders(unsigned short port, int count, Clock::duration pause, Tally& into) {
    for (int i = 0; i < count; ++i) {
      readers.push_back(std::make_shared<Player>(io, "r" + std::to_string(readers.size()),
                                                 Clock::duration(1), into, pause));
      readers.back()->connect(port);
      readers.back()->enter();
    }
    const Clock::time_point patience = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < patience &&
           std::any_of(readers.begin(), readers.end(),
                       [](const auto& r) { return r->knownPlayers.load() == 0; })) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  tcp::socket& open(unsigned short port, int receiveBuffer = 0) {
    sockets.push_back(std::make_unique<tcp::socket>(io));
    tcp::socket& socket = *sockets.back();
    socket.open(tcp::v4());
    if (receiveBuffer > 0) {
      socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    }
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    return socket;
  }

  // A connection that presents its token, its name, and enters the realm in one write.
  tcp::socket& enter(unsigned short port, const std::string& name, int receiveBuffer = 0) {
    tcp::socket& socket = open(port, receiveBuffer);
    asio::write(socket, asio::buffer(tokenFrame(name) +
                                     worldFrame(msgTypEnum::login, mapEnum::灵界, name)));
    return socket;
  }

  // Reads until a presence list comes: from then on the server knows the connection's token,
  // and what it writes is no longer held for the answer (where more than a few frames would
  // close it).
  static void awaitList(tcp::socket& socket) {
    std::string bytes;
    std::vector<char> chunk(65536);
    for (;;) {
      const WorldFraming::Frame frame = WorldFraming::Next(bytes, 1 << 30);
      if (frame.status == WorldFraming::Frame::Status::Complete) {
        if (isType(frame.message, msgTypEnum::login)) {
          return;
        }
        bytes.erase(0, frame.size);
        continue;
      }
      boost::system::error_code error;
      const std::size_t count = socket.read_some(asio::buffer(chunk), error);
      if (frame.status != WorldFraming::Frame::Status::Incomplete || error) {
        return;
      }
      bytes.append(chunk.data(), count);
    }
  }

  // One connection that enters the realm as name, then writes batch, which holds frames
  // frames, again and again as fast as the server takes it until the flood stops.
  void write(unsigned short port, const std::string& name, int frames, std::string batch) {
    tcp::socket& socket = enter(port, name);
    awaitList(socket);
    writers.emplace_back([this, &socket, frames, batch = std::move(batch)] {
      while (running) {
        boost::system::error_code error;
        asio::write(socket, asio::buffer(batch), error);
        if (error) {
          return;
        }
        framesSent += frames;
      }
    });
  }

  void begin() {
    tally.measuring = true;
    slowTally.measuring = true;
    began = Clock::now();
  }
  void end() {
    tally.measuring = false;
    slowTally.measuring = false;
    seconds = std::chrono::duration<double>(Clock::now() - began).count();
    cutOff = tally.cutOff.load();
    slowCutOff = slowTally.cutOff.load();
    running = false;
  }
  double perSecond(long long count) const { return static_cast<double>(count) / seconds; }
  double megabytes() const {
    return static_cast<double>(tally.bytes.load() + slowTally.bytes.load()) / 1e6;
  }
};

std::string repeat(const std::string& frame, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += frame;
  }
  return all;
}

// Readers, half of them slow, and with hostile one connection that sends movements of the
// given text length as fast as it can.
Beside movementFlood(Flood& flood, bool hostile, std::size_t length, int readers) {
  return {[&flood, hostile, length, readers](unsigned short port) {
            flood.addReaders(port, readers / 2, {}, flood.tally);
            flood.addReaders(port, readers - readers / 2, kSlowReading, flood.slowTally);
            if (hostile) {
              std::string text = "f,1.5,-2,0.25,3";
              text.resize(std::max(text.size(), length), '0');
              const std::string batch =
                  repeat(worldFrame(msgTypEnum::move, mapEnum::灵界, text), 16);
              flood.write(port, "f", 16, batch);
            }
            flood.begin();
          },
          [&flood] { flood.end(); }};
}

// Readers, and with hostile one connection that enters the realm and the main city in turn as
// fast as it can.
Beside enteringFlood(Flood& flood, bool hostile, int readers) {
  return {[&flood, hostile, readers](unsigned short port) {
            flood.addReaders(port, readers, {}, flood.tally);
            if (hostile) {
              const std::string batch =
                  repeat(worldFrame(msgTypEnum::login, mapEnum::主城, "f") +
                             worldFrame(msgTypEnum::login, mapEnum::灵界, "f"),
                         8);
              flood.write(port, "f", 16, batch);
            }
            flood.begin();
          },
          [&flood] { flood.end(); }};
}

// Connections that enter the realm and never read.
Beside stalledReaders(Flood& flood, int connections) {
  return {[&flood, connections](unsigned short port) {
            for (int i = 0; i < connections; ++i) {
              flood.enter(port, std::string("f").append(std::to_string(i)), 4096);
            }
            flood.begin();
          },
          [&flood] { flood.end(); }};
}

// Connections that each write exactly 8 KiB of whole frames at once (an entering and
// movements); when the flood stops, each moves once more, then closes, and a reader counts the
// last movements relayed and the departures announced.
Beside eightKiBFrames(Flood& flood, int connections) {
  return {
      [&flood, connections](unsigned short port) {
        flood.addReaders(port, 1, {}, flood.tally);
        for (int i = 0; i < connections; ++i) {
          flood.enter(port, "f" + std::to_string(i));
        }
        for (int i = 0; i < connections; ++i) {
          const std::string name = "f" + std::to_string(i);
          std::string bytes = worldFrame(msgTypEnum::login, mapEnum::灵界, name);
          const std::string movement =
              worldFrame(msgTypEnum::move, mapEnum::灵界, name + ",1,2,3,4");
          while (bytes.size() + movement.size() < 8192 - 40) {
            bytes += movement;
          }
          std::string last = name + ",1,2,3,";
          while (bytes.size() + worldFrame(msgTypEnum::move, mapEnum::灵界, last).size() < 8192) {
            last += '0';
          }
          bytes += worldFrame(msgTypEnum::move, mapEnum::灵界, last);
          if (bytes.size() != 8192) {
            std::fprintf(stderr, "8 KiB flood: %zu bytes\n", bytes.size());
          }
          tcp::socket& socket = *flood.sockets[static_cast<std::size_t>(i)];
          Flood::awaitList(socket);
          asio::write(socket, asio::buffer(bytes));
        }
        flood.begin();
      },
      [&flood, connections] {
        flood.end();
        const long long before = flood.tally.floodMovements.load();
        flood.tally.measuring = true;
        for (std::size_t i = 0; i < flood.sockets.size(); ++i) {
          boost::system::error_code ignored;
          const std::string name = "f" + std::to_string(i);
          asio::write(*flood.sockets[i],
                      asio::buffer(worldFrame(msgTypEnum::move, mapEnum::灵界, name + ",9,9,0,0")),
                      ignored);
        }
        const auto waitFor = [](const std::atomic<long long>& count, long long wanted) {
          const Clock::time_point patience = Clock::now() + std::chrono::seconds(3);
          while (Clock::now() < patience && count.load() < wanted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        };
        waitFor(flood.tally.floodMovements, before + connections);
        flood.tally.measuring = false;
        flood.lastMovements = flood.tally.floodMovements.load() - before;
        for (const auto& socket : flood.sockets) {
          boost::system::error_code ignored;
          socket->close(ignored);
        }
        waitFor(flood.tally.floodDepartures, connections);
      }};
}

// The honest pair alone, then beside each flood on a fresh server.
int runFloods(const Options& options, const std::string& only) {
  const Scenario pair{2, 10};
  const auto onServer = [&](const Beside& beside) {
    WorldSettings settings;
    settings.port = 0;
    settings.identify = [](const std::string& token, std::function<void(std::string)> answer) {
      answer(token);
    };
    WorldServer server(settings);
    std::string error;
    if (!server.start(error)) {
      std::fprintf(stderr, "lingqi-world-relay: %s\n", error.c_str());
      std::exit(1);
    }
    return measure(
        {server.port()}, [] { return 2; }, pair, options, beside);
  };
  std::printf("%-26s %9s %8s %8s %8s %6s  %s\n", "honest pair at 10/s beside", "moves/s", "p50 ms",
              "p99 ms", "max ms", "cpu", "readers, and what the flood did");
  const auto row = [](const std::string& name, const Result& r, const std::string& figures) {
    std::printf("%-26s %9.1f %8.2f %8.2f %8.2f %6.2f  %s\n", name.c_str(), r.deliveriesPerSecond,
                r.p50, r.p99, r.max, r.cpu, figures.c_str());
  };
  row("no flood", onServer({}), "");
  const auto wanted = [&](const char* mode) { return only == "all" || only == mode; };
  char figures[256];
  // Each mode with its readers alone, then with the flood.
  for (const auto& [mode, length] :
       {std::pair{"movements", std::size_t{15}}, std::pair{"movements-4k", std::size_t{4000}},
        std::pair{"movements-60k", std::size_t{60000}}}) {
    for (const bool hostile : {false, true}) {
      if (!wanted(mode)) {
        continue;
      }
      Flood flood;
      const int readers = 20;
      const Result r = onServer(movementFlood(flood, hostile, length, readers));
      std::snprintf(
          figures, sizeof figures,
          "%d readers; sent %.0f/s, relayed %.0f/s to each reader, %.1f MB in all; cut "
          "off %d of %d readers, %d of %d slow ones",
          readers, flood.perSecond(flood.framesSent),
          flood.perSecond(flood.tally.floodMovements + flood.slowTally.floodMovements) / readers,
          flood.megabytes(), flood.cutOff, readers / 2, flood.slowCutOff, readers - readers / 2);
      row(std::string(mode) + (hostile ? "" : ", quiet"), r, figures);
    }
  }
  for (const bool hostile : {false, true}) {
    if (!wanted("enterings")) {
      break;
    }
    Flood flood;
    const Result r = onServer(enteringFlood(flood, hostile, 1000));
    std::snprintf(figures, sizeof figures,
                  "1000 readers; sent %.0f enterings/s; %.1f MB delivered to the readers in %.1f s",
                  flood.perSecond(flood.framesSent), flood.megabytes(), flood.seconds);
    row(hostile ? "enterings" : "enterings, quiet", r, figures);
  }
  if (wanted("stalled")) {
    Flood flood;
    const Result r = onServer(stalledReaders(flood, 5000));
    row("stalled", r, "5000 connections entered the realm and never read");
  }
  if (wanted("8k")) {
    Flood flood;
    const Result r = onServer(eightKiBFrames(flood, 50));
    std::snprintf(figures, sizeof figures,
                  "1 reader; 50 connections wrote 8192 bytes each; then of 50 last movements %lld "
                  "relayed, of 50 closes %lld announced",
                  flood.lastMovements, flood.tally.floodDepartures.load());
    row("8k", r, figures);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (flag == "--flood") {
      options.flood = argv[i + 1];
    } else if (flag == "--redis") {
      options.redis = argv[i + 1];
    } else if (flag == "--seconds") {
      options.seconds = value;
    } else if (flag == "--warmup") {
      options.warmup = value;
    } else if (flag == "--runs") {
      options.runs = std::max(1, static_cast<int>(value));
    } else if (flag == "--players") {
      options.players = static_cast<int>(value);
    } else if (flag == "--rate") {
      options.rate = value;
    } else if (flag == "--threads") {
      options.threads = std::max(1, static_cast<int>(value));
    } else if (flag == "--frames-per-write") {
      options.framesPerWrite = std::max(1, static_cast<int>(value));
    } else if (flag == "--client-threads") {
      options.clientThreads = std::max(1, static_cast<int>(value));
    } else {
      std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  raiseDescriptorLimit();
  spdlog::set_level(spdlog::level::warn);
  if (!options.flood.empty()) {
    return runFloods(options, options.flood);
  }

  std::vector<Scenario> scenarios = {{100, 10}, {200, 10}, {500, 2}, {1000, 1}};
  if (options.players > 1) {
    scenarios = {{options.players, options.rate}};
  }
  // The real server on nodes nodes (on the Redis of --redis when more than one), --threads
  // threads each. A thousand accounts would take longer to register than the run lasts: each token
  // names its own player, answered at once.
  const auto onNodes = [&options](int nodes, const Scenario& scenario) {
    std::vector<std::unique_ptr<WorldServer>> servers;
    std::vector<unsigned short> ports;
    for (int i = 0; i < nodes; ++i) {
      WorldSettings settings;
      settings.port = 0;
      settings.threads = options.threads;
      settings.node = "relay-" + std::to_string(i + 1);
      if (nodes > 1) {
        settings.redis = options.redis;
      }
      settings.identify = [](const std::string& token, std::function<void(std::string)> answer) {
        answer(token);
      };
      servers.push_back(std::make_unique<WorldServer>(settings));
      std::string error;
      if (!servers.back()->start(error)) {
        std::fprintf(stderr, "lingqi-world-relay: %s\n", error.c_str());
        std::exit(1);
      }
      ports.push_back(servers.back()->port());
    }
    return measure(
        ports, [&] { return scenario.players; }, scenario, options);
  };
  const bool clustered = !options.redis.empty();
  const char* firstLabel = clustered ? "one node" : "world";
  const char* secondLabel = clustered ? "two nodes" : "ceiling";
  std::printf("server threads %d\n", options.threads);
  std::printf("%-22s %-7s %-10s %14s %14s %8s %8s %8s %8s %6s %7s\n", "scenario", "frames",
              "server", "expected/s", "delivered/s", "p50 ms", "p90 ms", "p99 ms", "max ms", "cpu",
              "cut off");
  std::vector<int> batching = {1};
  if (options.framesPerWrite > 1) {
    batching.push_back(options.framesPerWrite);
  }
  for (const Scenario& players : scenarios) {
    std::vector<std::vector<Result>> first(batching.size());
    std::vector<std::vector<Result>> second(batching.size());
    for (int run = 0; run < options.runs; ++run) {
      for (std::size_t b = 0; b < batching.size(); ++b) {
        Scenario scenario = players;
        scenario.framesPerWrite = batching[b];
        first[b].push_back(onNodes(1, scenario));
        if (clustered) {
          second[b].push_back(onNodes(2, scenario));
        } else {
          Broadcast broadcast;
          second[b].push_back(measure(
              {broadcast.port()}, [&] { return broadcast.peers(); }, scenario, options));
        }
      }
    }
    const double expected = players.players * players.rate * (players.players - 1);
    const std::string name = std::to_string(players.players) + " players at " +
                             std::to_string(static_cast<int>(players.rate)) + "/s";
    for (std::size_t b = 0; b < batching.size(); ++b) {
      const std::string frames = std::to_string(batching[b]) + "/write";
      const Result a = medianOf(first[b]);
      const Result c = medianOf(second[b]);
      for (const auto& [label, r] : {std::pair{firstLabel, a}, std::pair{secondLabel, c}}) {
        std::printf("%-22s %-7s %-10s %14.0f %14.0f %8.2f %8.2f %8.2f %8.2f %6.2f %7.0f\n",
                    name.c_str(), frames.c_str(), label, expected, r.deliveriesPerSecond, r.p50,
                    r.p90, r.p99, r.max, r.cpu, r.cutOff);
      }
      std::printf(
          "%-22s %-7s %s/%s deliveries %.2f (%.1f%% of expected), p99 %.2f ms vs %.2f ms "
          "(%.2fx), medians of %d runs\n",
          name.c_str(), frames.c_str(), firstLabel, secondLabel,
          a.deliveriesPerSecond / c.deliveriesPerSecond, 100 * a.deliveriesPerSecond / expected,
          a.p99, c.p99, a.p99 / c.p99, options.runs);
    }
  }
  return 0;
}
