#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "common/TokenBucket.h"

// A token bucket per client address, in memory. Buckets that have filled up again are dropped,
// so memory follows the addresses that acted recently; past `capacity` of those, new addresses
// are refused until some buckets fill up.
class AddressLimiter {
 public:
  AddressLimiter(TokenBucket::Rate rate, std::size_t capacity);

  // What counts as one client: an IPv4 address, or the /64 network of an IPv6 address, since
  // one IPv6 host commonly holds a whole /64.
  static std::string clientOf(const std::string& address);

  // Spends a token of the client's bucket; false when it is empty.
  bool take(const std::string& client, double now);
  // Returns a token taken for an act that turned out not to count.
  void giveBack(const std::string& client, double now);
  std::size_t size();

 private:
  void dropFull(double now);

  const TokenBucket::Rate rate_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::string, TokenBucket> buckets_;
  std::size_t nextSweep_;
};
