/*
 * Keeps a token bucket per client key in a map guarded by one mutex. Callers get the key from
 * clientOf and pass the same one to take and giveBack. A new client may set off a sweep of
 * refilled buckets before the capacity is checked.
 */
#include "game/AddressLimiter.h"

#include <algorithm>

#include "common/AsioBeast.h"

namespace {
constexpr std::size_t kFirstSweep = 1024;
}  // namespace

AddressLimiter::AddressLimiter(TokenBucket::Rate rate, std::size_t capacity)
    : rate_(rate), capacity_(capacity), nextSweep_(std::min(kFirstSweep, capacity)) {}

std::string AddressLimiter::clientOf(const std::string& address) {
  boost::system::error_code ec;
  auto parsed = boost::asio::ip::make_address(address, ec);
  if (ec) {
    return address;
  }
  // IPv4-mapped addresses all begin with eight zero bytes, so as IPv6 they would share one /64
  // bucket.
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6()).to_string();
  }
  if (parsed.is_v6()) {
    auto bytes = parsed.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
  }
  return parsed.to_string();
}

bool AddressLimiter::take(const std::string& client, double now) {
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    if (buckets_.size() >= nextSweep_) {
      dropFull(now);
      // Sweeping again only once the map has doubled keeps the cost per call constant.
      nextSweep_ = std::min(capacity_, std::max(kFirstSweep, buckets_.size() * 2));
    }
    // The sweep threshold never exceeds the capacity, so a full map has just been swept when a new
    // client is refused.
    if (buckets_.size() >= capacity_) {
      return false;
    }
    found = buckets_.emplace(client, TokenBucket{}).first;
  }
  return found->second.take(rate_, now);
}

void AddressLimiter::giveBack(const std::string& client, double now) {
  std::lock_guard lock(mutex_);
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    return;
  }
  TokenBucket& bucket = found->second;
  // The bucket's time stays as it was, so the next take still refills for the whole wait.
  bucket.tokens = std::min(rate_.burst, bucket.tokens + 1);
  if (bucket.full(rate_, now)) {
    buckets_.erase(found);
  }
}

std::size_t AddressLimiter::size() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

void AddressLimiter::dropFull(double now) {
  std::erase_if(buckets_, [&](const auto& entry) { return entry.second.full(rate_, now); });
}
