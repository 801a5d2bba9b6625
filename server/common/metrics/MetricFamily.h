#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/metrics/ExpositionText.h"
#include "common/metrics/RenderedFamily.h"

// One metric by name, a Counter, Gauge or Histogram per set of label values. A set of values
// is made once and lives as long as the family, so callers keep the reference that labels
// gives and count through it without a lookup. The label values are the caller's to bound:
// a value a client chose would let it grow the family without end.
template <class Metric>
class MetricFamily : public RenderedFamily {
 public:
  MetricFamily(std::string name, std::string help, std::vector<std::string> labelNames,
               std::function<std::unique_ptr<Metric>()> make)
      : name_(std::move(name)),
        help_(std::move(help)),
        labelNames_(std::move(labelNames)),
        make_(std::move(make)) {}

  // The metric of these label values, one per label name, in their order.
  Metric& labels(const std::vector<std::string>& values) {
    assert(values.size() == labelNames_.size());
    {
      std::shared_lock reading(mutex_);
      if (const auto found = metrics_.find(values); found != metrics_.end()) {
        return *found->second;
      }
    }
    std::unique_lock writing(mutex_);
    auto& metric = metrics_[values];
    if (!metric) {
      metric = make_();
    }
    return *metric;
  }

  void render(std::string& out) const override {
    out += "# HELP " + name_ + " " + ExpositionText::helpText(help_) + "\n";
    out += "# TYPE " + name_ + " " + Metric::kType + "\n";
    std::shared_lock reading(mutex_);
    for (const auto& [values, metric] : metrics_) {
      std::string labels;
      for (std::size_t i = 0; i < values.size(); ++i) {
        labels +=
            (i ? "," : "") + labelNames_[i] + "=\"" + ExpositionText::labelValue(values[i]) + "\"";
      }
      metric->render(out, name_, labels);
    }
  }

 private:
  const std::string name_;
  const std::string help_;
  const std::vector<std::string> labelNames_;
  const std::function<std::unique_ptr<Metric>()> make_;
  mutable std::shared_mutex mutex_;
  std::map<std::vector<std::string>, std::unique_ptr<Metric>> metrics_;
};
