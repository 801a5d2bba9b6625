#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace boost::asio {
class io_context;
}

// Asks the game server whose a bearer token is: GET /getGameInfo with the token answers with
// the character, whose nickname the world server then binds to the connection. Each lookup is
// its own HTTP connection on the world server's I/O loop.
class GameServerLink {
 public:
  // The nickname of the token's character; "" when the token is refused, its character is not
  // yet created, or the game server does not answer in time. Called on an I/O thread.
  using Answer = std::function<void(std::string nickName)>;

  struct Address {
    std::string host;
    std::string port;
  };
  // "http://HOST:PORT", the port optional (80) and a trailing "/" allowed; absent otherwise.
  static std::optional<Address> parse(const std::string& url);

  GameServerLink(boost::asio::io_context& io, Address address, std::chrono::milliseconds patience);

  void identify(const std::string& token, Answer answer) const;

 private:
  boost::asio::io_context& io_;
  Address address_;
  std::chrono::milliseconds patience_;
};
