/*
 * Registers a store's counters and its batch size histogram, and adds to them as commits and
 * transactions end.
 */
#include "game/store/StoreMetrics.h"

namespace {

MetricFamily<Counter>& commits(MetricRegistry& registry) {
  return registry.counter("lingqi_store_commits_total",
                          "Commits of requests' changes, by store and outcome.",
                          {"store", "outcome"});
}

MetricFamily<Counter>& transactions(MetricRegistry& registry) {
  return registry.counter("lingqi_store_transactions_total",
                          "Database transactions, reads included, by store and outcome.",
                          {"store", "outcome"});
}

}  // namespace

// The two commit counters and the histogram are resolved to their labels once, so committed needs
// no label lookup.
StoreMetrics::StoreMetrics(MetricRegistry& registry, const char* store)
    : kept_(commits(registry).labels({store, "kept"})),
      failed_(commits(registry).labels({store, "failed"})),
      batch_(registry
                 .histogram("lingqi_store_commit_batch_size",
                            "Requests whose changes one commit kept, by store.", {"store"},
                            {1, 2, 4, 8, 16, 32, 64, 128, 256, 512})
                 .labels({store})),
      transactions_(transactions(registry)),
      store_(store) {}

void StoreMetrics::committed(std::size_t requests, bool kept) {
  (kept ? kept_ : failed_).add();
  // A failed commit kept no request's changes, so it is counted but has no batch size. A kept
  // commit of 3 requests adds one to the kept counter and observes 3.
  if (kept) {
    batch_.observe(static_cast<double>(requests));
  }
}

void StoreMetrics::transaction(bool ok) {
  transactions_.labels({store_, ok ? "ok" : "failed"}).add();
}
