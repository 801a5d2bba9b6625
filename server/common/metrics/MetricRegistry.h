#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/metrics/Counter.h"
#include "common/metrics/Gauge.h"
#include "common/metrics/Histogram.h"
#include "common/metrics/MetricFamily.h"

// A server's metrics by name, rendered in Prometheus' text format when /metrics is asked for.
// Asking twice for a name gives the same family, so two parts of a server (or a store opened
// again) may both ask for theirs.
class MetricRegistry {
 public:
  MetricFamily<Counter>& counter(const std::string& name, const std::string& help,
                                 std::vector<std::string> labelNames = {}) {
    return family<Counter>(name, help, std::move(labelNames),
                           [] { return std::make_unique<Counter>(); });
  }

  MetricFamily<Gauge>& gauge(const std::string& name, const std::string& help,
                             std::vector<std::string> labelNames = {}) {
    return family<Gauge>(name, help, std::move(labelNames),
                         [] { return std::make_unique<Gauge>(); });
  }

  MetricFamily<Histogram>& histogram(const std::string& name, const std::string& help,
                                     std::vector<std::string> labelNames,
                                     Histogram::Bounds bounds) {
    auto shared = std::make_shared<const Histogram::Bounds>(std::move(bounds));
    return family<Histogram>(name, help, std::move(labelNames),
                             [shared] { return std::make_unique<Histogram>(shared); });
  }

  // Runs before every rendering, for levels that are cheaper to read when asked for than to
  // keep up to date (how many players a world holds).
  void onRender(std::function<void()> refresh) {
    std::lock_guard lock(mutex_);
    refreshes_.push_back(std::move(refresh));
  }

  std::string render() const {
    std::lock_guard lock(mutex_);
    for (const auto& refresh : refreshes_) {
      refresh();
    }
    std::string out;
    for (const auto& [name, family] : families_) {
      family->render(out);
    }
    return out;
  }

 private:
  template <class Metric>
  MetricFamily<Metric>& family(const std::string& name, const std::string& help,
                               std::vector<std::string> labelNames,
                               std::function<std::unique_ptr<Metric>()> make) {
    std::lock_guard lock(mutex_);
    auto& family = families_[name];
    if (!family) {
      family = std::make_unique<MetricFamily<Metric>>(name, help, std::move(labelNames),
                                                      std::move(make));
    }
    auto* typed = dynamic_cast<MetricFamily<Metric>*>(family.get());
    assert(typed && "a metric name asked for as two kinds");
    return *typed;
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<RenderedFamily>> families_;
  std::vector<std::function<void()>> refreshes_;
};
