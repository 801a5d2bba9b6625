#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "common/AsioBeast.h"

struct SoakOptions;
struct WorldTally;

// One simulated player's world connection, as the client's pages use it: the main city on
// connecting, the spirit realm now and then with a tap every few seconds, back to the city, and
// now and then a quit and a new connection. Every movement carries its send time as a sixth
// piece, which receivers turn into the delivery latency.
class RealmPlayer {
 public:
  RealmPlayer(std::string nickName, std::string token, unsigned seed,
              boost::asio::ip::tcp::endpoint endpoint, const SoakOptions& options,
              WorldTally& tally);

  boost::asio::awaitable<void> play(std::chrono::steady_clock::time_point end);

 private:
  using Socket = boost::asio::ip::tcp::socket;

  boost::asio::awaitable<bool> open();
  // Writes a whole frame; a failed write ends the connection.
  boost::asio::awaitable<void> send(std::string frame);
  void quit();
  // Reads one connection's frames until it closes.
  boost::asio::awaitable<void> receive(std::shared_ptr<Socket> socket);
  std::chrono::steady_clock::time_point after(double lowSeconds, double highSeconds);
  double uniform(double low, double high);

  std::string nickName_;
  std::string token_;
  std::mt19937 random_;
  boost::asio::ip::tcp::endpoint endpoint_;
  const SoakOptions& options_;
  WorldTally& tally_;
  std::shared_ptr<Socket> socket_;
  double x_ = 0;
  double y_ = 0;
};
