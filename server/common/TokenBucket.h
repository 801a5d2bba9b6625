#pragma once

#include <algorithm>

// A rate limit: a bucket of at most `burst` tokens that refills at `perSecond`; each allowed
// act spends one. A plain value, so a server can keep it in memory or store it with a row.
struct TokenBucket {
  struct Rate {
    double perSecond = 1;
    double burst = 1;
  };

  double tokens = -1;  // below zero: never used, so full
  double at = 0;       // seconds, on whatever clock the caller passes to take

  // Refills for the time since the last call, then spends a token if one is there. A clock that
  // went back refills nothing.
  bool take(const Rate& rate, double now) {
    if (tokens < 0) {
      tokens = rate.burst;
    } else if (now > at) {
      tokens = std::min(rate.burst, tokens + (now - at) * rate.perSecond);
    }
    at = std::max(at, now);
    if (tokens < 1) {
      return false;
    }
    tokens -= 1;
    return true;
  }

  // Whether the bucket is full again by now, so that forgetting it changes nothing.
  bool full(const Rate& rate, double now) const {
    return tokens < 0 || tokens + std::max(0.0, now - at) * rate.perSecond >= rate.burst;
  }
};
