/*
 * Counts replies by route and status, and their latency by route alone. The constructor resolves
 * the metrics of the known routes once, and answered() then finds a reply's route and follows the
 * kept pointers. The route table does not change after construction, so sessions on several
 * threads can search it without a lock.
 */
#include "game/RequestMetrics.h"

namespace {

const char* const kOther = "other";
// Every status the server answers with.
constexpr int kStatuses[] = {200, 400, 404, 405, 413, 429, 500, 503};

}  // namespace

RequestMetrics::RequestMetrics(MetricRegistry& registry, const std::vector<std::string>& routes)
    : requests_(registry.counter("lingqi_http_requests_total",
                                 "HTTP requests answered, by route and status.",
                                 {"route", "status"})),
      connections_(registry.gauge("lingqi_http_connections", "Open HTTP connections.").labels({})) {
  // From a tenth of a millisecond (a read from memory) to seconds (a password hash in a queue).
  auto& latency = registry.histogram(
      "lingqi_http_request_duration_seconds",
      "Time from a request's arrival to its reply, by route.", {"route"},
      {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5});
  for (const std::string& route : routes) {
    routes_.emplace(route, made(latency, route));
  }
  other_ = made(latency, kOther);
}

RequestMetrics::Route RequestMetrics::made(MetricFamily<Histogram>& latency,
                                           const std::string& name) {
  // The pointers taken here are used for as long as this object lives, so the registry must
  // outlive it.
  Route route{name, &latency.labels({name}), {}};
  for (const int status : kStatuses) {
    route.statuses.emplace_back(status, &requests_.labels({name, std::to_string(status)}));
  }
  return route;
}

void RequestMetrics::answered(const std::string& path, int status, double seconds) {
  const Route& route = routeOf(path);
  // Observed before the loop, which returns as soon as it finds the status.
  route.latency->observe(seconds);
  for (const auto& [known, counter] : route.statuses) {
    if (known == status) {
      counter->add();
      return;
    }
  }
  // Labelled with route.name, not path: a 408 for an unlisted path would count under "other",
  // keeping the label set bounded.
  requests_.labels({route.name, std::to_string(status)}).add();
}

// The match is exact, so the caller strips the query first.
const RequestMetrics::Route& RequestMetrics::routeOf(const std::string& path) const {
  const auto found = routes_.find(path);
  return found != routes_.end() ? found->second : other_;
}
