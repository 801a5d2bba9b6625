/*
 * Serves operators one HTTP request per connection. MetricsPort opens the listening socket, and
 * its AcceptLoop hands each accepted socket to an Exchange, which reads the request, asks the
 * MetricsPage for the text and writes the answer. No list of exchanges is kept: the pending
 * handler holds the shared pointer that keeps its exchange alive, and the socket closes when the
 * last handler is gone. The io_context and the page are held by reference and have to outlive
 * both.
 */
#include "world/MetricsPort.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "common/AcceptLoop.h"
#include "common/AsioBeast.h"
#include "common/metrics/ExpositionText.h"
#include "common/metrics/MetricsPage.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTimeout = std::chrono::seconds(5);
constexpr std::size_t kHeaderLimit = 8 * 1024;

// One request and its answer, then the connection closes.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(tcp::socket socket, const MetricsPage& page) : stream_(std::move(socket)), page_(page) {
    parser_.header_limit(kHeaderLimit);
    // No body is accepted: a request that announces one ends in a read error.
    parser_.body_limit(0);
  }

  void start() {
    // Set once for the whole exchange, so reading and writing share the five seconds.
    stream_.expires_after(kTimeout);
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       // After an error nothing new is started, so the exchange is released and
                       // the connection closes without an answer.
                       if (!error) {
                         self->answer();
                       }
                     });
  }

 private:
  void answer() {
    const auto& request = parser_.get();
    std::optional<std::string> page;
    // The target is compared whole: "/metrics?x=1" is answered with 404.
    if (request.method() == http::verb::get && request.target() == "/metrics") {
      const auto authorization = request[http::field::authorization];
      // An absent header gives an empty value. When render returns no page, the answer is the same
      // 404 as for an unknown path.
      page = page_.render({authorization.data(), authorization.size()});
    }
    response_.version(11);
    response_.keep_alive(false);
    response_.result(page ? http::status::ok : http::status::not_found);
    response_.set(http::field::content_type,
                  page ? ExpositionText::kContentType : "text/plain; charset=utf-8");
    response_.body() = page ? std::move(*page) : "not found\n";
    // Sets the content length from the body, so it has to follow the assignment above.
    response_.prepare_payload();
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                      });
  }

  beast::tcp_stream stream_;
  const MetricsPage& page_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  http::response<http::string_body> response_;
};

}  // namespace

struct MetricsPort::State {
  State(asio::io_context& context, const MetricsPage& metrics) : io(context), page(metrics) {}

  asio::io_context& io;
  const MetricsPage& page;
  tcp::acceptor acceptor{io};
  // Each accepted socket gets a strand of its own, so the handlers of one exchange do not overlap
  // when several threads run the context.
  AcceptLoop accepting{
      acceptor, [this] { return asio::any_io_executor(asio::make_strand(io)); },
      spdlog::default_logger(),
      [this](tcp::socket socket) { std::make_shared<Exchange>(std::move(socket), page)->start(); }};
  unsigned short port = 0;
};

MetricsPort::MetricsPort(asio::io_context& io, const MetricsPage& page)
    : state_(std::make_unique<State>(io, page)) {}

MetricsPort::~MetricsPort() = default;

bool MetricsPort::start(const std::string& address, unsigned short port, std::string& error) {
  boost::system::error_code code;
  const tcp::endpoint endpoint(asio::ip::make_address(address, code), port);
  tcp::acceptor& acceptor = state_->acceptor;
  // The chain stops at the first step that fails and leaves its reason in code, which the message
  // needs before close() overwrites it.
  if (code || acceptor.open(endpoint.protocol(), code) ||
      acceptor.set_option(tcp::acceptor::reuse_address(true), code) ||
      acceptor.bind(endpoint, code) ||
      acceptor.listen(asio::socket_base::max_listen_connections, code)) {
    error = "cannot listen for metrics on " + address + ":" + std::to_string(port) + ": " +
            code.message();
    acceptor.close(code);
    return false;
  }
  // Read back from the socket, because a requested port of 0 lets the system choose one.
  state_->port = acceptor.local_endpoint().port();
  state_->accepting.start();
  return true;
}

unsigned short MetricsPort::port() const {
  return state_->port;
}

void MetricsPort::stop() {
  boost::system::error_code ignored;
  state_->acceptor.close(ignored);
}
