#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The median of a benchmark's runs: the middle value, or the mean of the two middle ones.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
