#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/metrics/ExpositionText.h"

// A count that only goes up; adding is one relaxed atomic step, so any thread may count.
class Counter {
 public:
  static constexpr const char* kType = "counter";

  void add(std::uint64_t by = 1) { value_.fetch_add(by, std::memory_order_relaxed); }
  std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

  void render(std::string& out, const std::string& name, const std::string& labels) const {
    ExpositionText::sample(out, name, labels, static_cast<double>(value()));
  }

 private:
  std::atomic<std::uint64_t> value_{0};
};
