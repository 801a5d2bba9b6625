#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "soak/Spread.h"

// What the players saw of each route: the latency of every answered call and how each call
// ended. Outcomes: "ok", "code N" (a reply of HTTP 200 whose code is not 200), "HTTP N" (any
// other status) and "transport" (no reply). The game rules' refusals are named up front so
// that the report can tell them from errors, and the routes without a latency target (the
// password hashing ones) are kept out of the figures by interval. One thread records at a time.
class RouteTally {
 public:
  RouteTally(std::set<std::pair<std::string, int>> refusals, std::set<std::string> untimed);

  // From now on, calls of the timed routes are also gathered by interval since start.
  void timeFrom(std::chrono::steady_clock::time_point start,
                std::chrono::steady_clock::duration every);

  void answered(const std::string& route, double milliseconds, int status, int code);
  void unanswered(const std::string& route);

  Spread latency(const std::string& route) const;
  bool timed(const std::string& route) const { return !untimed_.count(route); }
  // The timed routes' latencies in each interval, in order.
  std::vector<Spread> byInterval() const;
  std::vector<std::string> routes() const;
  // Outcomes other than "ok", by route: the rules' refusals and the errors apart.
  std::map<std::string, std::map<std::string, long>> refusals() const;
  std::map<std::string, std::map<std::string, long>> errors() const;
  long totalErrors() const;
  long totalCalls() const;

 private:
  struct Route {
    std::vector<float> latencies;
    std::map<std::string, long> outcomes;
    std::map<std::string, long> refused;
  };
  std::map<std::string, Route> routes_;
  std::set<std::pair<std::string, int>> expected_;
  std::set<std::string> untimed_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::duration every_{};
  std::vector<std::vector<float>> intervals_;
};
