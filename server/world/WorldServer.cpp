#include "world/WorldServer.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "Message.pb.h"
#include "common/AcceptLoop.h"
#include "common/Asio.h"
#include "common/IoThreads.h"
#include "common/NodeIdentity.h"
#include "common/metrics/MetricsPage.h"
#include "protocol/WorldFraming.h"
#include "protocol/mapEnum.h"
#include "protocol/msgTypEnum.h"
#include "world/ConnectionLimits.h"
#include "world/GameServerLink.h"
#include "world/MetricsPort.h"
#include "world/PresenceSchedule.h"
#include "world/WorldMetrics.h"
#include "world/WorldRoom.h"
#include "world/cluster/PeerListener.h"
#include "world/cluster/RedisAddress.h"
#include "world/cluster/RedisCluster.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

class Session;

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<RedisCluster> clusterOf(asio::io_context& io, const std::string& redis,
                                        PeerListener& listener) {
  const std::optional<RedisAddress> address = RedisAddress::parse(redis);
  return address ? std::make_unique<RedisCluster>(io, *address, listener) : nullptr;
}

// What the sessions share: the room, the live sessions by connection, and the settings.
// Presence lists go out on their own schedule; everything else the room causes at once. A node
// of a cluster hears from the other nodes here, too.
struct Hub : PeerListener {
  Hub(WorldSettings s, asio::io_context& io, WorldMetrics& counted)
      : settings(std::move(s)),
        metrics(counted),
        cluster(settings.redis.empty() ? nullptr : clusterOf(io, settings.redis, *this)),
        room(cluster.get()),
        presence(io.get_executor(), settings.presenceInterval, settings.presenceBytesPerSecond,
                 mutex, [this] { return sendPresence(); }) {}

  void claimed(Connection id, const std::string& nickName, const std::string& map,
               bool granted) override {
    std::lock_guard lock(mutex);
    deliver(room.claimed(id, nickName, map, granted));
  }
  void remoteEntered(const std::string& nickName, const std::string& map) override {
    std::lock_guard lock(mutex);
    deliver(room.remoteEntered(nickName, map));
  }
  void remoteMoved(const std::string& movement) override {
    std::lock_guard lock(mutex);
    deliver(room.remoteMoved(movement));
  }
  void remoteLeft(const std::string& nickName) override {
    std::lock_guard lock(mutex);
    deliver(room.remoteLeft(nickName));
  }
  void remotePlayers(const std::vector<ClusterPlayer>& players,
                     const std::set<std::string>& recent) override {
    std::lock_guard lock(mutex);
    deliver(room.remotePlayers(players, recent));
  }
  std::vector<ClusterPlayer> localPlayers() override {
    std::lock_guard lock(mutex);
    return room.entered();
  }

  const WorldSettings settings;
  WorldMetrics& metrics;
  std::mutex mutex;
  // Absent for a single process, or when the Redis address does not parse.
  std::unique_ptr<RedisCluster> cluster;
  WorldRoom room;
  std::unordered_map<WorldRoom::Connection, std::shared_ptr<Session>> sessions;
  WorldRoom::Connection nextId = 1;
  PresenceSchedule presence;
  WorldSettings::Identify identify;

  void deliver(const std::vector<WorldRoom::Outgoing>& out);
  // The newest presence list, to every connection; the bytes queued.
  std::size_t sendPresence();
};

// One connection: reads frames on its strand, and writes what the hub queues for it. The
// queue is bounded; a receiver that lets it fill is closed, so nobody waits for it.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Hub& hub, WorldRoom::Connection id)
      : socket_(std::move(socket)),
        strand_(socket_.get_executor()),
        hub_(hub),
        id_(id),
        limits_(hub.settings, id),
        pause_(strand_),
        deadline_(strand_),
        connections_(hub.metrics.connections) {
    connections_.add(1);
  }
  // The gauge outlives the hub: a session may go after it, with the handlers that held it.
  ~Session() { connections_.add(-1); }

  void start() {
    asio::dispatch(strand_, [self = shared_from_this()] {
      self->awaitToken();
      self->read();
    });
  }

  // What a queued frame is to the order of the queue.
  enum class Kind { Frame, Departure, PresenceList };

  // Any thread: queues the frame, or closes the connection when its queue is full; false when
  // the frame was dropped.
  bool queue(const std::shared_ptr<const std::string>& frame, Kind kind) {
    std::lock_guard lock(queueMutex_);
    if (closing_) {
      hub_.metrics.droppedQueueFull.add();
      return false;
    }
    // A newer presence list takes the place of one that still waits: the list is the whole
    // state, made when it was sent, so a reader that lags holds one list however many were
    // sent. It keeps the old list's place, before the movements queued since, whose players it
    // names as the old one did; past a departure it cannot go (it may name that player again),
    // so then it waits behind it and the old one stays.
    const bool replacing = kind == Kind::PresenceList && waitingList_ && !departedSinceList_;
    const std::size_t replaced = replacing ? waiting_[*waitingList_].list->size() : 0;
    if (queuedBytes_ - replaced + frame->size() > hub_.settings.sendQueueLimit) {
      spdlog::error("connection {}: send queue full, closing", id_);
      hub_.metrics.cutOff.add();
      hub_.metrics.droppedQueueFull.add();
      closing_ = true;
      asio::post(strand_, [self = shared_from_this()] { self->close(); });
      return false;
    }
    queuedBytes_ = queuedBytes_ - replaced + frame->size();
    if (replacing) {
      waiting_[*waitingList_].list = frame;
    } else if (kind == Kind::PresenceList) {
      waitingList_ = waiting_.size();
      departedSinceList_ = false;
      waiting_.push_back({{}, frame});
    } else {
      // Frames other than lists are copied one after another, so that a write sends few
      // buffers however many frames it holds.
      if (waiting_.empty() || waiting_.back().list) {
        waiting_.push_back({std::move(spare_), nullptr});
        spare_.clear();
      }
      waiting_.back().bytes += *frame;
      departedSinceList_ = departedSinceList_ || kind == Kind::Departure;
    }
    if (!writing_) {
      writing_ = true;
      asio::post(strand_, [self = shared_from_this()] { self->write(); });
    }
    return true;
  }

 private:
  // The buffer keeps its size as the room to read into; filled_ bytes at its front wait for the
  // rest of their frame. It grows while a long frame arrives, up to one frame and one read.
  void read() {
    if (buffer_.size() - filled_ < kReadSize) {
      buffer_.resize(filled_ + kReadSize);
    }
    socket_.async_read_some(
        asio::buffer(buffer_.data() + filled_, buffer_.size() - filled_),
        asio::bind_executor(strand_, [self = shared_from_this()](boost::system::error_code error,
                                                                 std::size_t count) {
          self->onRead(error, count);
        }));
  }

  void onRead(boost::system::error_code error, std::size_t count) {
    if (error) {
      close();
      return;
    }
    filled_ += count;
    // Lengths grow with their varint, so bounding the whole frame bounds the body exactly.
    const std::size_t maxFrame =
        hub_.settings.maxBody + google::protobuf::io::CodedOutputStream::VarintSize32(
                                    static_cast<std::uint32_t>(hub_.settings.maxBody));
    std::size_t used = 0;
    for (;;) {
      WorldFraming::Frame frame =
          WorldFraming::Next({buffer_.data() + used, filled_ - used}, maxFrame);
      if (frame.status == WorldFraming::Frame::Status::Incomplete) {
        break;
      }
      if (frame.status != WorldFraming::Frame::Status::Complete) {
        spdlog::error("connection {}: {}, closing", id_,
                      frame.status == WorldFraming::Frame::Status::TooLong
                          ? "frame longer than allowed"
                          : "body is not a Message");
        close();
        return;
      }
      used += frame.size;
      // Frames before the token is accepted are held, and counted against the limits with the
      // others once it is.
      if (!bound_) {
        if (!authenticate(std::move(frame.message))) {
          return;
        }
        continue;
      }
      if (limits_.admit(frame.message, steadySeconds())) {
        std::lock_guard lock(hub_.mutex);
        hub_.deliver(hub_.room.receive(id_, frame.message));
      } else {
        hub_.metrics.droppedOverLimits.add();
      }
    }
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(used),
              buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.begin());
    filled_ -= used;
    if (limits_.dropping()) {
      // Reading a flood only to drop it would keep this thread from the others' frames.
      pause_.expires_after(hub_.settings.floodPause);
      pause_.async_wait(asio::bind_executor(
          strand_, [self = shared_from_this()](boost::system::error_code) { self->read(); }));
      return;
    }
    read();
  }

  void write() {
    {
      std::lock_guard lock(queueMutex_);
      if (closed_) {
        return;
      }
      std::swap(inFlight_, waiting_);
      waitingList_.reset();
    }
    buffers_.clear();
    for (const Part& part : inFlight_) {
      const std::string& bytes = part.list ? *part.list : part.bytes;
      buffers_.emplace_back(bytes.data(), bytes.size());
    }
    asio::async_write(
        socket_, buffers_,
        asio::bind_executor(strand_, [self = shared_from_this()](boost::system::error_code error,
                                                                 std::size_t written) {
          self->onWritten(error, written);
        }));
  }

  void onWritten(boost::system::error_code error, std::size_t written) {
    if (error) {
      close();
      return;
    }
    {
      std::lock_guard lock(queueMutex_);
      queuedBytes_ -= written;
      // The first run of frames keeps its room for the next, unless a burst made it large.
      if (!inFlight_.empty() && inFlight_.front().bytes.capacity() > spare_.capacity() &&
          inFlight_.front().bytes.capacity() <= kSpareRoom) {
        spare_ = std::move(inFlight_.front().bytes);
        spare_.clear();
      }
      inFlight_.clear();
      if (waiting_.empty() || closing_) {
        writing_ = false;
        return;
      }
    }
    // What came during the write goes at once, not after every handler queued meanwhile.
    write();
  }

  // On the strand: closes the socket once and announces the departure.
  void close() {
    {
      std::lock_guard lock(queueMutex_);
      if (closed_) {
        return;
      }
      closing_ = true;
      closed_ = true;
    }
    deadline_.cancel();
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    std::shared_ptr<Session> keep = shared_from_this();
    std::lock_guard lock(hub_.mutex);
    hub_.sessions.erase(id_);
    hub_.deliver(hub_.room.disconnect(id_));
  }

  // Authentication, on the strand: the first frame of type lobby carries the player's bearer
  // token, and the game server names its character, whose nickname the connection keeps for its
  // life. Until then the room does not know the connection, and its frames wait, a few small
  // ones at most; a connection that floods before it is known, presents a refused token or none
  // in time is closed.
  static constexpr std::size_t kHeldFrames = 16;
  static constexpr std::size_t kHeldBytes = 16 * 1024;

  void awaitToken() {
    deadline_.expires_after(hub_.settings.authTimeout);
    deadline_.async_wait([self = shared_from_this()](boost::system::error_code error) {
      if (!error && !self->bound_) {
        spdlog::error("connection {}: no accepted token in time, closing", self->id_);
        self->close();
      }
    });
  }

  // False when the connection was closed.
  bool authenticate(Message message) {
    if (static_cast<msgTypEnum>(message.msgtype()) == msgTypEnum::lobby && !asked_) {
      asked_ = true;
      hub_.identify(message.msg(), [self = shared_from_this()](std::string nickName) {
        asio::post(self->strand_,
                   [self, nickName = std::move(nickName)] { self->onIdentified(nickName); });
      });
      return true;
    }
    heldBytes_ += message.ByteSizeLong();
    if (held_.size() == kHeldFrames || heldBytes_ > kHeldBytes) {
      spdlog::error("connection {}: {} frames of {} bytes before its token was accepted, closing",
                    id_, held_.size() + 1, heldBytes_);
      close();
      return false;
    }
    held_.push_back(std::move(message));
    return true;
  }

  void onIdentified(const std::string& nickName) {
    if (!socket_.is_open()) {
      return;
    }
    if (nickName.empty()) {
      spdlog::error("connection {}: token refused, closing", id_);
      close();
      return;
    }
    bound_ = true;
    deadline_.cancel();
    spdlog::info("connection {}: token of {}", id_, nickName);
    // Only now the hub and the room count the connection: nothing is sent to one that is not
    // known, presence lists included.
    std::lock_guard lock(hub_.mutex);
    hub_.sessions.emplace(id_, shared_from_this());
    hub_.room.connect(id_);
    hub_.room.bind(id_, nickName);
    for (const Message& message : held_) {
      if (limits_.admit(message, steadySeconds())) {
        hub_.deliver(hub_.room.receive(id_, message));
      } else {
        hub_.metrics.droppedOverLimits.add();
      }
    }
    held_.clear();
  }

  tcp::socket socket_;
  asio::strand<tcp::socket::executor_type> strand_;
  Hub& hub_;
  const WorldRoom::Connection id_;
  ConnectionLimits limits_;
  asio::steady_timer pause_;
  asio::steady_timer deadline_;
  bool asked_ = false;
  bool bound_ = false;
  std::vector<Message> held_;
  std::size_t heldBytes_ = 0;
  static constexpr std::size_t kReadSize = 8192;
  std::vector<char> buffer_ = std::vector<char>(kReadSize);
  std::size_t filled_ = 0;

  // Queued frames in order: runs of frames copied together, and presence lists, shared by
  // every connection they go to.
  struct Part {
    std::string bytes;
    std::shared_ptr<const std::string> list;
  };

  std::mutex queueMutex_;
  std::vector<Part> waiting_;
  // Where the newest presence list not yet sent waits, if one does, and whether a departure
  // was queued after it.
  std::optional<std::size_t> waitingList_;
  bool departedSinceList_ = false;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;
  bool closed_ = false;
  // Room for the next run of frames, kept from the last write.
  static constexpr std::size_t kSpareRoom = 64 * 1024;
  std::string spare_;
  // The parts of the write under way; its buffers are on the strand only.
  std::vector<Part> inFlight_;
  std::vector<asio::const_buffer> buffers_;
  Gauge& connections_;
};

void Hub::deliver(const std::vector<WorldRoom::Outgoing>& out) {
  for (const WorldRoom::Outgoing& outgoing : out) {
    if (outgoing.presence) {
      presence.changed();
      continue;
    }
    const Session::Kind kind = outgoing.departure ? Session::Kind::Departure : Session::Kind::Frame;
    std::uint64_t relayed = 0;
    for (const WorldRoom::Connection id : outgoing.to) {
      if (const auto found = sessions.find(id); found != sessions.end()) {
        relayed += found->second->queue(outgoing.frame, kind) ? 1 : 0;
      }
    }
    metrics.relayed.add(relayed);
  }
}

std::size_t Hub::sendPresence() {
  const std::shared_ptr<const std::string> frame = room.presenceFrame();
  std::uint64_t relayed = 0;
  for (const auto& [id, session] : sessions) {
    relayed += session->queue(frame, Session::Kind::PresenceList) ? 1 : 0;
  }
  metrics.relayed.add(relayed);
  return frame->size() * sessions.size();
}

}  // namespace

// The metrics come first: sessions that the io_context still holds when it goes count their
// connections down as they go.
struct WorldServer::State {
  explicit State(WorldSettings settings)
      : node(NodeIdentity::nodeId(settings.node)),
        metrics(registry, node),
        page(registry, settings.metricsToken),
        hub(std::move(settings), io, metrics) {
    registry.onRender([this] {
      std::lock_guard lock(hub.mutex);
      for (const mapEnum world : {mapEnum::主城, mapEnum::灵界}) {
        metrics.players(mapName(world), hub.room.playersIn(mapName(world)));
      }
    });
  }

  MetricRegistry registry;
  const std::string node;
  WorldMetrics metrics;
  MetricsPage page;
  asio::io_context io;
  Hub hub;
  std::optional<MetricsPort> metricsPort;
  std::optional<GameServerLink> link;
  tcp::acceptor acceptor{io};
  AcceptLoop accepting{acceptor, [this] { return asio::any_io_executor(asio::make_strand(io)); },
                       spdlog::default_logger(),
                       [this](tcp::socket socket) {
                         boost::system::error_code ignored;
                         socket.set_option(tcp::no_delay(true), ignored);
                         socket.set_option(asio::socket_base::send_buffer_size(
                                               static_cast<int>(hub.settings.socketSendBuffer)),
                                           ignored);
                         WorldRoom::Connection id = 0;
                         {
                           std::lock_guard lock(hub.mutex);
                           id = hub.nextId++;
                         }
                         std::make_shared<Session>(std::move(socket), hub, id)->start();
                       }};
  IoThreads threads{io};
  unsigned short port = 0;
};

WorldServer::WorldServer(WorldSettings settings)
    : state_(std::make_unique<State>(std::move(settings))) {}

WorldServer::~WorldServer() {
  stop();
}

bool WorldServer::start(std::string& error) {
  const WorldSettings& settings = state_->hub.settings;
  boost::system::error_code code;
  const asio::ip::address address = asio::ip::make_address(settings.address, code);
  if (code) {
    error = "bad address " + settings.address;
    return false;
  }
  if (settings.identify) {
    state_->hub.identify = settings.identify;
  } else {
    const std::optional<GameServerLink::Address> gameServer =
        GameServerLink::parse(settings.gameServer);
    if (!gameServer) {
      error = "bad game server URL " + settings.gameServer;
      return false;
    }
    GameServerLink& link = state_->link.emplace(state_->io, *gameServer, settings.authTimeout);
    state_->hub.identify = [&link](const std::string& token,
                                   std::function<void(std::string)> answer) {
      link.identify(token, std::move(answer));
    };
  }
  const tcp::endpoint endpoint(address, settings.port);
  tcp::acceptor& acceptor = state_->acceptor;
  if (acceptor.open(endpoint.protocol(), code) ||
      acceptor.set_option(tcp::acceptor::reuse_address(true), code) ||
      acceptor.bind(endpoint, code) ||
      acceptor.listen(asio::socket_base::max_listen_connections, code)) {
    error = "cannot listen on " + settings.address + ":" + std::to_string(settings.port) + ": " +
            code.message();
    acceptor.close(code);
    return false;
  }
  const bool clustered = !settings.redis.empty();
  if (clustered && !state_->hub.cluster) {
    error = "bad Redis address " + settings.redis + " (expected redis://HOST:PORT)";
    acceptor.close(code);
    return false;
  }
  if (clustered) {
    state_->hub.cluster->open();
  }
  state_->threads.start(settings.threads);
  if (clustered && !state_->hub.cluster->joined(settings.redisPatience, error)) {
    acceptor.close(code);
    state_->threads.stop();
    return false;
  }
  std::vector<std::string> listening = {"tcp://" + settings.address + ":" +
                                        std::to_string(acceptor.local_endpoint().port())};
  if (settings.metricsPort) {
    MetricsPort& metrics = state_->metricsPort.emplace(state_->io, state_->page);
    if (!metrics.start(settings.address, *settings.metricsPort, error)) {
      acceptor.close(code);
      state_->threads.stop();
      return false;
    }
    listening.push_back("http://" + settings.address + ":" + std::to_string(metrics.port()) +
                        "/metrics");
  }
  state_->port = acceptor.local_endpoint().port();
  state_->accepting.start();
  spdlog::info("world server listening on {}:{}", settings.address, state_->port);
  spdlog::info(NodeIdentity::line("lingqi-world", state_->node, listening));
  return true;
}

unsigned short WorldServer::port() const {
  return state_->port;
}

unsigned short WorldServer::metricsPort() const {
  return state_->metricsPort ? state_->metricsPort->port() : 0;
}

void WorldServer::stop() {
  if (!state_->threads.stop()) {
    return;
  }
  boost::system::error_code ignored;
  state_->acceptor.close(ignored);
  if (state_->metricsPort) {
    state_->metricsPort->stop();
  }
  std::lock_guard lock(state_->hub.mutex);
  state_->hub.sessions.clear();
}
