/*
 * Asks a game server over HTTP which nick name belongs to a token. identify starts one Lookup per
 * token, which keeps itself alive through its handlers and passes the name, or an empty text for
 * any failure, to the answer callback. Lookups share no state beyond the io_context, so several
 * may run at once.
 */
#include "world/GameServerLink.h"

#include <memory>
#include <regex>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "common/AsioBeast.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A game server's reply is one character record; anything far larger is not one.
constexpr std::uint64_t kLongestReply = 256 * 1024;

// A token goes into a header line: printable ASCII without spaces, and not endless. Anything
// else is refused without asking.
bool fitsAHeader(const std::string& token) {
  if (token.empty() || token.size() > 512) {
    return false;
  }
  for (const char c : token) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second. Line breaks fall below 0x21, so a token cannot end its
    // header line and begin another.
    if (c < 0x21 || c > 0x7E) {
      return false;
    }
  }
  return true;
}

// One lookup: resolve, connect, ask, read the reply, answer once. The stream's deadline covers
// every step after the resolve.
class Lookup : public std::enable_shared_from_this<Lookup> {
 public:
  Lookup(asio::io_context& io, const GameServerLink::Address& address,
         std::chrono::milliseconds patience, const std::string& token,
         GameServerLink::Answer answer)
      : strand_(asio::make_strand(io)),
        resolver_(strand_),
        stream_(strand_),
        address_(address),
        patience_(patience),
        answer_(std::move(answer)) {
    request_.method(http::verb::get);
    request_.target("/getGameInfo");
    request_.version(11);
    request_.set(http::field::host, address.host + ":" + address.port);
    request_.set(http::field::authorization, "Bearer " + token);
    request_.set(http::field::connection, "close");
    // A longer body makes the read fail, so it ends in fail like a lost connection.
    parser_.body_limit(kLongestReply);
  }

  // Every handler holds self, so the lookup lives exactly as long as a step is pending and is
  // destroyed after the last one. Each path ends in either fail or the answer in read, which is
  // what keeps it to one answer.
  void start() {
    resolver_.async_resolve(
        address_.host, address_.port,
        [self = shared_from_this()](beast::error_code error, tcp::resolver::results_type found) {
          if (error) {
            return self->fail("resolve", error);
          }
          // Set once and not renewed, so connecting, writing and reading share this time between
          // them.
          self->stream_.expires_after(self->patience_);
          self->stream_.async_connect(found, [self](beast::error_code error, const tcp::endpoint&) {
            if (error) {
              return self->fail("connect", error);
            }
            http::async_write(self->stream_, self->request_,
                              [self](beast::error_code error, std::size_t) {
                                if (error) {
                                  return self->fail("write", error);
                                }
                                self->read();
                              });
          });
        });
  }

 private:
  void read() {
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       if (error) {
                         return self->fail("read", error);
                       }
                       // The reply is already complete, so an error while closing changes nothing.
                       beast::error_code ignored;
                       self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                       self->answer_(nickNameOf(self->parser_.get()));
                     });
  }

  // {"code":200,"user":{...,"nickName":...}}; "" for any other reply.
  static std::string nickNameOf(const http::response<http::string_body>& response) {
    if (response.result() != http::status::ok) {
      return "";
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the empty answer below.
    const nlohmann::json body = nlohmann::json::parse(response.body(), nullptr, false);
    if (!body.is_object() || body.value("code", 0) != 200 || !body.contains("user") ||
        !body["user"].is_object()) {
      return "";
    }
    const nlohmann::json& user = body["user"];
    const auto nickName = user.find("nickName");
    return nickName != user.end() && nickName->is_string() ? nickName->get<std::string>() : "";
  }

  // The caller gets the same empty text as for a token the server does not know; only the log
  // tells which step failed.
  void fail(const char* step, const beast::error_code& error) {
    spdlog::error("game server {}:{}: {} failed: {}", address_.host, address_.port, step,
                  error.message());
    answer_("");
  }

  // Declared before the resolver and the stream because both are constructed from it. Their
  // handlers run on this strand, so no two of them touch the lookup at the same time.
  asio::strand<asio::io_context::executor_type> strand_;
  tcp::resolver resolver_;
  beast::tcp_stream stream_;
  GameServerLink::Address address_;
  std::chrono::milliseconds patience_;
  GameServerLink::Answer answer_;
  http::request<http::empty_body> request_;
  beast::flat_buffer buffer_;
  http::response_parser<http::string_body> parser_;
};

}  // namespace

std::optional<GameServerLink::Address> GameServerLink::parse(const std::string& url) {
  // Built once, on the first call. The whole text must match, so a path, a query or another scheme
  // is refused.
  static const std::regex form(
      R"(http://([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?/?)");
  std::smatch parts;
  if (!std::regex_match(url, parts, form)) {
    return std::nullopt;
  }
  std::string host = parts[1].str();
  // The brackets only separate an IPv6 host from the port; the resolver takes the host without
  // them.
  if (host.front() == '[') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string port = parts[2].matched ? parts[2].str() : "80";
  // The pattern allows at most five digits, so stoi sees no more than 99999 and cannot overflow.
  if (std::stoi(port) > 65535) {
    return std::nullopt;
  }
  return Address{host, port};
}

GameServerLink::GameServerLink(asio::io_context& io, Address address,
                               std::chrono::milliseconds patience)
    : io_(io), address_(std::move(address)), patience_(patience) {}

// A token that does not fit is answered before this call returns, any other one later from the
// io_context, so the caller must be ready for both.
void GameServerLink::identify(const std::string& token, Answer answer) const {
  if (!fitsAHeader(token)) {
    answer("");
    return;
  }
  std::make_shared<Lookup>(io_, address_, patience_, token, std::move(answer))->start();
}
