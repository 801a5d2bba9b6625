#include "game/GameServer.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <optional>

#include "common/AcceptLoop.h"
#include "common/IoThreads.h"
#include "game/AsioBeast.h"
#include "game/GameRoutes.h"
#include "game/RouteReply.h"
#include "game/RouteRequest.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kBodyLimit = 64 * 1024;
constexpr std::size_t kHeaderLimit = 16 * 1024;
// Idle keep-alive connections cost no thread, so they may wait long for their next request.
constexpr auto kIdleTimeout = std::chrono::seconds(120);
constexpr auto kWriteTimeout = std::chrono::seconds(30);

// The route for the log: printable ASCII only, never the query, at most 80 characters.
std::string loggedPath(const std::string& path) {
  std::string out;
  for (char c : path.substr(0, 80)) {
    out += c > 0x20 && c < 0x7F ? c : '?';
  }
  return out;
}

// One connection: reads requests one after another, answers each through the routes, and
// closes after a reply the client did not want kept alive or after a request it cannot parse.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, GameRoutes& routes, spdlog::logger& log)
      : stream_(std::move(socket)), routes_(routes), log_(log) {}

  void read() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    parser_->header_limit(kHeaderLimit);
    stream_.expires_after(kIdleTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

 private:
  void onRead(beast::error_code ec) {
    auto started = std::chrono::steady_clock::now();
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof) {
      close();
      return;
    }
    if (ec) {
      // Too large or unparseable: answer once, then drop the connection, since the rest of
      // the stream cannot be trusted to start a new request.
      bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit;
      int status = tooLarge ? 413 : 400;
      respond("?", "?",
              {status,
               nlohmann::json{{"code", status}, {"msg", tooLarge ? "请求内容过大" : "请求格式错误"}}
                   .dump()},
              false, started);
      return;
    }
    auto& request = parser_->get();
    std::string target(request.target());
    beast::error_code peerError;
    RouteRequest routed{std::string(request.method_string()), target.substr(0, target.find('?')),
                        std::string(request[http::field::authorization]), std::move(request.body()),
                        stream_.socket().remote_endpoint(peerError).address().to_string()};
    bool keepAlive = request.keep_alive();
    std::string method = routed.method;
    std::string path = routed.path;
    // The reply is rendered on this connection's thread, not on the commit thread that may
    // have produced it.
    routes_.handleAsync(routed, [self = shared_from_this(), method, path, keepAlive,
                                 started](GameRoutes::Rendering reply) {
      asio::post(self->stream_.get_executor(),
                 [self, method, path, keepAlive, started, reply = std::move(reply)] {
                   self->respond(method, path, reply(), keepAlive, started);
                 });
    });
  }

  void respond(const std::string& method, const std::string& path, RouteReply reply, bool keepAlive,
               std::chrono::steady_clock::time_point started) {
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(reply.status));
    response_.set(http::field::content_type, "application/json; charset=utf-8");
    response_.keep_alive(keepAlive);
    response_.body() = std::move(reply.body);
    response_.prepare_payload();
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    log_.info("{} {} {} {:.1f}ms", loggedPath(method), loggedPath(path), reply.status, ms);
    stream_.expires_after(kWriteTimeout);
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
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  GameRoutes& routes_;
  spdlog::logger& log_;
};

}  // namespace

// Declared in this order so that the io_context, and with it every open session, goes before
// the routes that the sessions use.
struct GameServer::State {
  explicit State(ServerSettings s)
      : settings(s),
        log(std::make_shared<spdlog::logger>("lingqi-server",
                                             std::make_shared<spdlog::sinks::stderr_sink_mt>())),
        routes(std::move(s)) {}

  ServerSettings settings;
  std::shared_ptr<spdlog::logger> log;
  GameRoutes routes;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  AcceptLoop accepting{acceptor, [this] { return asio::any_io_executor(io.get_executor()); }, log,
                       [this](tcp::socket socket) {
                         std::make_shared<Session>(std::move(socket), routes, *log)->read();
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
