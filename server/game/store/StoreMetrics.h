#pragma once

#include <cstddef>

#include "common/metrics/MetricRegistry.h"

// What a store counts for the operators: its commits, kept or failed, with how many requests'
// changes each one kept, and its transactions.
class StoreMetrics {
 public:
  // store names the kind in the labels: "sqlite" or "postgresql".
  StoreMetrics(MetricRegistry& registry, const char* store);

  // One commit holding the changes of this many requests.
  void committed(std::size_t requests, bool kept);
  // One transaction, reads included.
  void transaction(bool ok);

 private:
  Counter& kept_;
  Counter& failed_;
  Histogram& batch_;
  // Looked up when first counted: only a store that counts its transactions shows them.
  MetricFamily<Counter>& transactions_;
  const char* store_;
};
