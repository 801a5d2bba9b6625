#pragma once

#include <cstddef>
#include <string>

#include "common/metrics/MetricRegistry.h"

// What a world node counts for the operators, each labelled with the node: open connections,
// players in each world, frames relayed to connections, frames dropped over a connection's
// limits or a full send queue, and connections cut off for a full send queue.
class WorldMetrics {
 public:
  WorldMetrics(MetricRegistry& registry, const std::string& node);

  Gauge& connections;
  Counter& relayed;
  Counter& droppedOverLimits;
  Counter& droppedQueueFull;
  Counter& cutOff;
  // Sets how many players the world holds now.
  void players(const std::string& world, std::size_t count);

 private:
  MetricFamily<Gauge>& players_;
  const std::string node_;
};
