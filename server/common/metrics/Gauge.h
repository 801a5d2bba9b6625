#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/metrics/ExpositionText.h"

// A level that goes up and down, such as open connections; one relaxed atomic step.
class Gauge {
 public:
  static constexpr const char* kType = "gauge";

  void add(std::int64_t by) { value_.fetch_add(by, std::memory_order_relaxed); }
  void set(std::int64_t to) { value_.store(to, std::memory_order_relaxed); }
  std::int64_t value() const { return value_.load(std::memory_order_relaxed); }

  void render(std::string& out, const std::string& name, const std::string& labels) const {
    ExpositionText::sample(out, name, labels, static_cast<double>(value()));
  }

 private:
  std::atomic<std::int64_t> value_{0};
};
