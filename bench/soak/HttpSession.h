#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/AsioBeast.h"

class RouteTally;

// One keep-alive connection to the game server, as a client page holds it: each call waits for
// its reply, is timed and counted in the tally, and a broken connection is opened again by the
// next call.
class HttpSession {
 public:
  HttpSession(const boost::asio::any_io_executor& executor, boost::asio::ip::tcp::endpoint endpoint,
              RouteTally& tally);

  // The reply's JSON object, or null when there was none or it was not JSON.
  boost::asio::awaitable<nlohmann::json> post(const std::string& path, const std::string& token,
                                              const nlohmann::json& body);
  boost::asio::awaitable<nlohmann::json> get(const std::string& path, const std::string& token);

 private:
  boost::asio::awaitable<nlohmann::json> call(boost::beast::http::verb verb,
                                              const std::string& path, const std::string& token,
                                              std::string body);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  boost::asio::ip::tcp::endpoint endpoint_;
  RouteTally& tally_;
  bool open_ = false;
};
