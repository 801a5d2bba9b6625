#pragma once

#include <algorithm>
#include <vector>

// The median, the 99th percentile and the largest of a set of latencies.
struct Spread {
  long count = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
};

inline Spread spreadOf(std::vector<float> values) {
  Spread spread;
  if (values.empty()) {
    return spread;
  }
  std::sort(values.begin(), values.end());
  auto at = [&](double share) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
  };
  spread.count = static_cast<long>(values.size());
  spread.p50 = at(0.5);
  spread.p99 = at(0.99);
  spread.max = values.back();
  return spread;
}
