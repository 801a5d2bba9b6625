#pragma once

#include <chrono>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "common/AsioBeast.h"
#include "soak/HttpSession.h"

class RouteTally;
class SoakData;
struct SoakOptions;

// One simulated player's calls to the game server, as the client's pages make them: the main
// page's upload every tick with a breakthrough as soon as the stored energy covers it and the
// points spent after it; the battle page's item query, loot posts, deaths and revivals; the
// bag's equip and sell; a login now and then with the offline payout; the rankings.
class GamePlayer {
 public:
  struct Figures {
    long uploads = 0;
    // Uploads after which the server's energy had not grown by a tick.
    long missedTicks = 0;
    long breakthroughs = 0;
    long loot = 0;
    long equipped = 0;
    long sold = 0;
    long deaths = 0;
    long logins = 0;
    int level = 0;
  };

  GamePlayer(int index, const boost::asio::any_io_executor& executor,
             boost::asio::ip::tcp::endpoint endpoint, const SoakData& data,
             const SoakOptions& options, RouteTally& tally);

  // Registers, logs in and creates the character; false when any step failed.
  boost::asio::awaitable<bool> setUp(RouteTally& setupTally);
  // The two halves of play, run side by side until the end.
  boost::asio::awaitable<void> cultivate(std::chrono::steady_clock::time_point end);
  boost::asio::awaitable<void> adventure(std::chrono::steady_clock::time_point end);

  const std::string& nickName() const { return nickName_; }
  // The bearer token of its login, which its world connection presents too.
  const std::string& token() const { return token_; }
  const Figures& figures() const { return figures_; }

 private:
  boost::asio::awaitable<bool> logIn(HttpSession& session);
  boost::asio::awaitable<void> breakThrough();
  boost::asio::awaitable<void> fight(std::chrono::steady_clock::time_point end);
  boost::asio::awaitable<void> dieAndRevive();
  boost::asio::awaitable<void> sortBag();
  // Takes the character from a reply's data; false when the reply was not a success.
  bool take(const nlohmann::json& reply, const char* field);
  nlohmann::json rollLoot();
  // A random game-time span in seconds, as a real time point from now.
  std::chrono::steady_clock::time_point after(double lowSeconds, double highSeconds);
  bool chance(double share);

  std::string name_;
  std::string nickName_;
  std::string token_;
  nlohmann::json person_;
  const SoakData& data_;
  const SoakOptions& options_;
  boost::asio::ip::tcp::endpoint endpoint_;
  HttpSession ticks_;
  HttpSession pages_;
  std::mt19937 random_;
  Figures figures_;
};
