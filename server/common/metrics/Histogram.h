#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/metrics/ExpositionText.h"

// Observations counted into buckets by their upper bounds, with their sum. An observation is
// a few relaxed atomic steps; the buckets are made cumulative only when rendered, so the
// +Inf bucket and the count come from the same numbers and always agree.
class Histogram {
 public:
  static constexpr const char* kType = "histogram";
  using Bounds = std::vector<double>;

  // bounds: ascending upper bounds, +Inf left out (it is always there).
  explicit Histogram(std::shared_ptr<const Bounds> bounds)
      : bounds_(std::move(bounds)), counts_(bounds_->size() + 1) {}

  void observe(double value) {
    const auto bucket =
        std::lower_bound(bounds_->begin(), bounds_->end(), value) - bounds_->begin();
    counts_[static_cast<std::size_t>(bucket)].fetch_add(1, std::memory_order_relaxed);
    sum_.fetch_add(value, std::memory_order_relaxed);
  }

  void render(std::string& out, const std::string& name, const std::string& labels) const {
    const std::string prefix = labels.empty() ? "" : labels + ",";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      cumulative += counts_[i].load(std::memory_order_relaxed);
      const double bound =
          i < bounds_->size() ? (*bounds_)[i] : std::numeric_limits<double>::infinity();
      ExpositionText::sample(out, name + "_bucket",
                             prefix + "le=\"" + ExpositionText::number(bound) + "\"",
                             static_cast<double>(cumulative));
    }
    ExpositionText::sample(out, name + "_sum", labels, sum_.load(std::memory_order_relaxed));
    ExpositionText::sample(out, name + "_count", labels, static_cast<double>(cumulative));
  }

 private:
  std::shared_ptr<const Bounds> bounds_;
  std::vector<std::atomic<std::uint64_t>> counts_;
  std::atomic<double> sum_{0};
};
