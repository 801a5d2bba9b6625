#include "game/GameServer.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>

#include "common/AcceptLoop.h"
#include "common/AsioBeast.h"
#include "common/IoThreads.h"
#include "common/NodeIdentity.h"
#include "common/metrics/MetricsPage.h"
#include "game/ClientAddress.h"
#include "game/GameRoutes.h"
#include "game/RequestMetrics.h"
#include "game/RequestReader.h"
#include "game/RouteReply.h"
#include "game/RouteRequest.h"
#include "game/store/GameStore.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

const char* const kMetricsPath = "/metrics";

// The route for the log: printable ASCII only, never the query, at most 80 characters.
std::string loggedPath(const std::string& path) {
  std::string out;
  for (char c : path.substr(0, 80)) {
    out += c > 0x20 && c < 0x7F ? c : '?';
  }
  return out;
}

std::chrono::steady_clock::duration duration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// One connection, on its own strand: reads requests one after another, answers each through
// the routes, and closes after a reply the client did not want kept alive or after a request
// it refused.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, GameRoutes& routes, spdlog::logger& log,
          const ServerSettings& settings, RequestMetrics& metrics, const MetricsPage& page)
      : stream_(std::move(socket)),
        routes_(routes),
        log_(log),
        requestTimeout_(duration(settings.requestTimeoutSeconds)),
        writeTimeout_(duration(settings.writeTimeoutSeconds)),
        trustedProxies_(settings.trustedProxies),
        metrics_(metrics),
        page_(page) {
    metrics_.connections().add(1);
  }
  ~Session() { metrics_.connections().add(-1); }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    reader_.next();
    turnTaken_ = false;
    deadline_ = std::chrono::steady_clock::now() + requestTimeout_;
    stream_.expires_at(deadline_);
    parse();
  }

  void parse() {
    auto outcome = reader_.parse();
    // The player's place in line is taken with the header, so that a request whose body is
    // still on its way is not overtaken by a later one that came whole sooner.
    if (!turnTaken_ && reader_.headerDone() && outcome != RequestReader::Outcome::refused) {
      turnTaken_ = true;
      turn_ = routes_.arrive(std::string(reader_.request()[http::field::authorization]));
      // A client that waits to be asked for the body is asked now, once it has its place.
      if (outcome == RequestReader::Outcome::needMore &&
          beast::iequals(reader_.request()[http::field::expect], "100-continue")) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(stream_, asio::buffer(kContinue),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) {
                              self->close();
                            } else {
                              self->readMore();
                            }
                          });
        return;
      }
    }
    switch (outcome) {
      case RequestReader::Outcome::needMore:
        readMore();
        return;
      case RequestReader::Outcome::done:
        handle();
        return;
      case RequestReader::Outcome::refused:
        refuse(reader_.refusal());
        return;
    }
  }

  void readMore() {
    stream_.async_read_some(reader_.prepare(),
                            [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                              self->onRead(ec, bytes);
                            });
  }

  // A timeout, the client's end of the stream or a failed socket leave nothing to answer. The
  // stream's timer misses a deadline when the read that ends just after it wins the race to
  // the strand, so a client sending without pause is held to it here.
  void onRead(beast::error_code ec, std::size_t bytes) {
    if (ec || std::chrono::steady_clock::now() >= deadline_) {
      close();
      return;
    }
    reader_.commit(bytes);
    parse();
  }

  // Answered once, then the connection goes, since the rest of the stream cannot be trusted to
  // start a new request.
  void refuse(int status) {
    turn_ = {};
    respond("?", "?",
            {status, nlohmann::json{{"code", status},
                                    {"msg", status == 413 ? "请求内容过大" : "请求格式错误"}}
                         .dump()},
            false, std::chrono::steady_clock::now());
  }

  void handle() {
    auto started = std::chrono::steady_clock::now();
    auto& request = reader_.request();
    std::string target(request.target());
    beast::error_code peerError;
    std::vector<std::string> forwardedFor;
    for (auto [at, end] = request.equal_range("X-Forwarded-For"); at != end; ++at) {
      forwardedFor.emplace_back(at->value());
    }
    RouteRequest routed{
        std::string(request.method_string()), target.substr(0, target.find('?')),
        std::string(request[http::field::authorization]), std::move(request.body()),
        ClientAddress::of(stream_.socket().remote_endpoint(peerError).address().to_string(),
                          forwardedFor, trustedProxies_)};
    bool keepAlive = request.keep_alive();
    // The operators' page, outside the players' lines; refused, it is as unknown as any other
    // path the routes do not have.
    if (routed.path == kMetricsPath && routed.method == "GET") {
      if (auto page = page_.render(routed.authorization)) {
        turn_ = {};
        respond(routed.method, routed.path, {200, std::move(*page), ExpositionText::kContentType},
                keepAlive, started);
        return;
      }
    }
    // What the reply needs of the request is kept here, since a connection waits for one reply
    // at a time.
    pending_ = {routed.method, routed.path, keepAlive, started};
    // The reply is rendered on this connection's strand, not on the commit thread that may
    // have produced it.
    routes_.handleAsync(
        routed,
        [self = shared_from_this()](GameRoutes::Rendering reply) {
          asio::post(self->stream_.get_executor(), [self, reply = std::move(reply)] {
            const Pending& pending = self->pending_;
            self->respond(pending.method, pending.path, reply(), pending.keepAlive,
                          pending.started);
          });
        },
        std::move(turn_));
  }

  void respond(const std::string& method, const std::string& path, RouteReply reply, bool keepAlive,
               std::chrono::steady_clock::time_point started) {
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(reply.status));
    response_.set(http::field::content_type, reply.contentType);
    response_.keep_alive(keepAlive);
    response_.body() = std::move(reply.body);
    response_.prepare_payload();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    metrics_.answered(path, reply.status, seconds);
    log_.info("{} {} {} {:.1f}ms", loggedPath(method), loggedPath(path), reply.status,
              seconds * 1000);
    stream_.expires_after(writeTimeout_);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                        if (ec || !keepAlive) {
                          self->close();
                        } else {
                          self->read();
                        }
                      });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  RequestReader reader_;
  http::response<http::string_body> response_;
  GameRoutes& routes_;
  spdlog::logger& log_;
  std::chrono::steady_clock::duration requestTimeout_;
  std::chrono::steady_clock::duration writeTimeout_;
  // The server's settings outlive every session.
  const std::vector<std::string>& trustedProxies_;
  std::chrono::steady_clock::time_point deadline_;
  GameRoutes::Turn turn_;
  bool turnTaken_ = false;
  struct Pending {
    std::string method;
    std::string path;
    bool keepAlive = false;
    std::chrono::steady_clock::time_point started;
  };
  Pending pending_;
  RequestMetrics& metrics_;
  const MetricsPage& page_;
};

std::vector<std::string> labelledPaths() {
  std::vector<std::string> paths = GameRoutes::paths();
  paths.emplace_back(kMetricsPath);
  return paths;
}

}  // namespace

// Declared in this order so that the io_context, and with it every open session, goes before
// the routes that the sessions use.
struct GameServer::State {
  explicit State(ServerSettings s)
      : settings(s),
        log(std::make_shared<spdlog::logger>("lingqi-server",
                                             std::make_shared<spdlog::sinks::stderr_sink_mt>())),
        routes(std::move(s), metrics) {}

  ServerSettings settings;
  std::shared_ptr<spdlog::logger> log;
  MetricRegistry metrics;
  GameRoutes routes;
  RequestMetrics requests{metrics, labelledPaths()};
  MetricsPage page{metrics, settings.metricsToken};
  asio::io_context io;
  tcp::acceptor acceptor{io};
  AcceptLoop accepting{
      acceptor, [this] { return asio::any_io_executor(asio::make_strand(io)); }, log,
      [this](tcp::socket socket) {
        std::make_shared<Session>(std::move(socket), routes, *log, settings, requests, page)
            ->start();
      }};
  IoThreads threads{io};
  unsigned short port = 0;
};

GameServer::GameServer(ServerSettings settings)
    : state_(std::make_unique<State>(std::move(settings))) {}

GameServer::~GameServer() {
  stop();
}

bool GameServer::start(std::string& error) {
  if (state_->threads.running()) {
    error = "the server is already running";
    return false;
  }
  if (!state_->routes.open(error)) {
    return false;
  }
  beast::error_code ec;
  auto address = asio::ip::make_address(state_->settings.address, ec);
  if (ec) {
    error = "bad listening address " + state_->settings.address;
    return false;
  }
  tcp::endpoint endpoint(address, state_->settings.port);
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  }
  if (!ec) {
    acceptor.bind(endpoint, ec);
  }
  if (!ec) {
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) {
    error = "cannot listen on " + state_->settings.address + ":" +
            std::to_string(state_->settings.port) + ": " + ec.message();
    acceptor.close(ec);
    return false;
  }
  state_->port = acceptor.local_endpoint().port();
  state_->accepting.start();
  state_->threads.start(state_->settings.threads);
  const ServerSettings& settings = state_->settings;
  state_->log->info(
      NodeIdentity::line("lingqi-server", NodeIdentity::nodeId(settings.node),
                         {"http://" + tcp::endpoint(address, state_->port).address().to_string() +
                          ":" + std::to_string(state_->port)},
                         GameStore::describe(settings.databasePath)));
  return true;
}

unsigned short GameServer::port() const {
  return state_->port;
}

void GameServer::stop() {
  if (!state_->threads.stop()) {
    return;
  }
  state_->routes.drain();
  beast::error_code ignored;
  state_->acceptor.close(ignored);
}
