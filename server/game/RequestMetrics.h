#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/metrics/MetricRegistry.h"

// What the game server counts of its HTTP side: requests by route and status, their latency per
// route, open connections. A route is named as in the route table; every other path a client
// sends counts as "other", so that made-up paths cannot grow the label set.
class RequestMetrics {
 public:
  RequestMetrics(MetricRegistry& registry, const std::vector<std::string>& routes);

  // A reply sent to a request for path, seconds after the request was in.
  void answered(const std::string& path, int status, double seconds);
  Gauge& connections() { return connections_; }

 private:
  // A route's metrics, made up front for the statuses the server answers with, so that the
  // common reply costs no lookup; another status is looked up by its labels.
  struct Route {
    std::string name;
    Histogram* latency;
    std::vector<std::pair<int, Counter*>> statuses;
  };
  Route made(MetricFamily<Histogram>& latency, const std::string& name);
  const Route& routeOf(const std::string& path) const;

  MetricFamily<Counter>& requests_;
  Gauge& connections_;
  std::unordered_map<std::string, Route> routes_;
  Route other_;
};
