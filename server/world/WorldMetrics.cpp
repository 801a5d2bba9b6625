/*
 * Registers the node's metric families once, at construction, and keeps references to the labelled
 * series, so that counting needs no lookup by name. Only the players family is kept whole, because
 * its world label is known just when players() is called.
 */
#include "world/WorldMetrics.h"

namespace {

// Called once for each reason, so both counters share one name and help text and differ in the
// reason label alone.
MetricFamily<Counter>& dropped(MetricRegistry& registry) {
  return registry.counter("lingqi_world_frames_dropped_total",
                          "Frames not relayed, by why: a connection's limits or a full queue.",
                          {"node", "reason"});
}

}  // namespace

WorldMetrics::WorldMetrics(MetricRegistry& registry, const std::string& node)
    : connections(
          registry.gauge("lingqi_world_connections", "Open connections.", {"node"}).labels({node})),
      relayed(registry
                  .counter("lingqi_world_frames_relayed_total",
                           "Frames queued for a connection, one per receiver.", {"node"})
                  .labels({node})),
      droppedOverLimits(dropped(registry).labels({node, "limits"})),
      droppedQueueFull(dropped(registry).labels({node, "queue"})),
      cutOff(registry
                 .counter("lingqi_world_send_queues_cut_total",
                          "Connections closed because their send queue was full.", {"node"})
                 .labels({node})),
      players_(registry.gauge("lingqi_world_players", "Players in a world on this node.",
                              {"world", "node"})),
      node_(node) {}

// Sets the gauge rather than adding to it, so callers pass the full count.
void WorldMetrics::players(const std::string& world, std::size_t count) {
  players_.labels({world, node_}).set(static_cast<std::int64_t>(count));
}
