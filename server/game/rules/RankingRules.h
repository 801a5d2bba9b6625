#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The rankings: which characters a list holds, in which order, and how a row is shown.
struct RankingRules {
  static constexpr std::size_t kLength = 100;

  // One ranked character as stored.
  struct Entry {
    std::string nickName;
    std::string levelName;
    std::int64_t level = 0;
    std::int64_t hasExp = 0;
    std::int64_t adCount = 0;
    std::int64_t adTimes = 0;
    std::string adDay;
  };

  // Created characters only, the first kLength of the order; ties go to the older account.
  struct Query {
    enum class Order {
      overall,  // by level, then spirit energy
      level,    // those of one level, by spirit energy
      ads,      // by ads watched
    } order = Order::overall;
    int level = 0;  // with Order::level
  };
  // The list the rank route asks for: overall when total, else the level's.
  static Query ofRequest(bool total, int level);
};
