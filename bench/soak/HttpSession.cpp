/*
 * Sends one HTTP request at a time over a connection that it keeps open between calls, and returns
 * the reply as JSON. post and get both end in call, which connects when open_ is false, writes,
 * reads, and reports the result to the tally. Failures come back as null and are not retried. A
 * caller must await one call before it starts the next, because they share the stream and the
 * buffer.
 */
#include "soak/HttpSession.h"

#include <chrono>

#include "soak/RouteTally.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// A server that does not answer within this long counts as a failed call.
constexpr auto kPatience = std::chrono::seconds(30);

}  // namespace

HttpSession::HttpSession(const asio::any_io_executor& executor, asio::ip::tcp::endpoint endpoint,
                         RouteTally& tally)
    : stream_(executor), endpoint_(endpoint), tally_(tally) {}

asio::awaitable<nlohmann::json> HttpSession::post(const std::string& path, const std::string& token,
                                                  const nlohmann::json& body) {
  co_return co_await call(http::verb::post, path, token, body.dump());
}

asio::awaitable<nlohmann::json> HttpSession::get(const std::string& path,
                                                 const std::string& token) {
  co_return co_await call(http::verb::get, path, token, {});
}

asio::awaitable<nlohmann::json> HttpSession::call(http::verb verb, const std::string& path,
                                                  const std::string& token, std::string body) {
  http::request<http::string_body> request{verb, path, 11};
  request.set(http::field::host, "127.0.0.1");
  if (!token.empty()) {
    request.set(http::field::authorization, "Bearer " + token);
  }
  if (verb == http::verb::post) {
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(body);
  }
  request.keep_alive(true);
  // Sets the length header from the body, so it must come after the body is filled.
  request.prepare_payload();

  // Taken before the connect, so a call that has to open the connection includes that time.
  const auto started = std::chrono::steady_clock::now();
  beast::error_code ec;
  if (!open_) {
    // Bytes left from a broken connection would otherwise be read as the start of the next reply.
    buffer_.clear();
    stream_.expires_after(kPatience);
    co_await stream_.async_connect(endpoint_, asio::redirect_error(asio::use_awaitable, ec));
    open_ = !ec;
  }
  http::response<http::string_body> response;
  if (open_) {
    // Each step gets a fresh 30 seconds, so a whole call may take longer than that.
    stream_.expires_after(kPatience);
    co_await http::async_write(stream_, request, asio::redirect_error(asio::use_awaitable, ec));
  }
  if (open_ && !ec) {
    co_await http::async_read(stream_, buffer_, response,
                              asio::redirect_error(asio::use_awaitable, ec));
  }
  if (!open_ || ec) {
    stream_.close();
    open_ = false;
    tally_.unanswered(path);
    co_return nullptr;
  }
  stream_.expires_never();
  if (!response.keep_alive()) {
    stream_.close();
    open_ = false;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails the
  // test below.
  nlohmann::json reply = nlohmann::json::parse(response.body(), nullptr, false);
  const bool readable = reply.is_object() && reply.contains("code") && reply["code"].is_number();
  // A reply that is not the expected JSON counts like a refusal with no code.
  tally_.answered(path, ms, response.result_int(), readable ? reply["code"].get<int>() : 0);
  co_return readable ? reply : nlohmann::json();
}
