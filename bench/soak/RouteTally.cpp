/*
 * Files the outcome of each call the simulated players make under its route and turns the records
 * into the report's figures. Recording goes through answered and unanswered, which create a
 * route's entry on its first call; the const methods only read the entries back. Nothing is
 * locked, so the figures may be read only once the recording thread has finished.
 */
#include "soak/RouteTally.h"

RouteTally::RouteTally(std::set<std::pair<std::string, int>> refusals,
                       std::set<std::string> untimed)
    : expected_(std::move(refusals)), untimed_(std::move(untimed)) {}

// Call this before the recording thread starts, as answered reads both fields without a lock.
// Until then every_ is zero, which switches the gathering by interval off.
void RouteTally::timeFrom(std::chrono::steady_clock::time_point start,
                          std::chrono::steady_clock::duration every) {
  start_ = start;
  every_ = every;
}

void RouteTally::answered(const std::string& route, double milliseconds, int status, int code) {
  Route& entry = routes_[route];
  entry.latencies.push_back(static_cast<float>(milliseconds));
  if (every_.count() > 0 && timed(route)) {
    // The division drops the fraction: with intervals of 60 s, a reply recorded 150 s after the
    // start goes to index 2. What counts is the moment of recording, not of sending.
    const auto index =
        static_cast<std::size_t>((std::chrono::steady_clock::now() - start_) / every_);
    if (intervals_.size() <= index) {
      intervals_.resize(index + 1);
    }
    intervals_[index].push_back(static_cast<float>(milliseconds));
  }
  // The status is judged first, so a listed refusal must arrive as HTTP 200: code 429 inside such
  // a reply can be a refusal, HTTP 429 is an error.
  if (status != 200) {
    ++entry.outcomes["HTTP " + std::to_string(status)];
  } else if (code != 200 && expected_.count({route, code})) {
    ++entry.refused["code " + std::to_string(code)];
  } else if (code != 200) {
    ++entry.outcomes["code " + std::to_string(code)];
  }
}

void RouteTally::unanswered(const std::string& route) {
  ++routes_[route].outcomes["transport"];
}

Spread RouteTally::latency(const std::string& route) const {
  auto found = routes_.find(route);
  return found == routes_.end() ? Spread{} : spreadOf(found->second.latencies);
}

std::vector<Spread> RouteTally::byInterval() const {
  std::vector<Spread> out;
  for (const std::vector<float>& interval : intervals_) {
    out.push_back(spreadOf(interval));
  }
  return out;
}

std::vector<std::string> RouteTally::routes() const {
  std::vector<std::string> names;
  for (const auto& [name, route] : routes_) {
    names.push_back(name);
  }
  return names;
}

std::map<std::string, std::map<std::string, long>> RouteTally::refusals() const {
  std::map<std::string, std::map<std::string, long>> out;
  for (const auto& [name, route] : routes_) {
    if (!route.refused.empty()) {
      out[name] = route.refused;
    }
  }
  return out;
}

std::map<std::string, std::map<std::string, long>> RouteTally::errors() const {
  std::map<std::string, std::map<std::string, long>> out;
  for (const auto& [name, route] : routes_) {
    if (!route.outcomes.empty()) {
      out[name] = route.outcomes;
    }
  }
  return out;
}

long RouteTally::totalErrors() const {
  long total = 0;
  for (const auto& [name, route] : routes_) {
    for (const auto& [outcome, count] : route.outcomes) {
      total += count;
    }
  }
  return total;
}

// A call without a reply has no latency and is added from its outcome: 10 replies, 2 of them
// errors, and 1 transport failure make 11.
long RouteTally::totalCalls() const {
  long total = 0;
  for (const auto& [name, route] : routes_) {
    total += static_cast<long>(route.latencies.size());
    auto transport = route.outcomes.find("transport");
    total += transport == route.outcomes.end() ? 0 : transport->second;
  }
  return total;
}
