#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/metrics/MetricRegistry.h"

// A server's GET /metrics: its registry in Prometheus' text format, for a request whose
// Authorization header is "Bearer " and the operators' secret. With no secret set nobody sees
// it, so a server on a public port shows nothing of itself unless told to.
class MetricsPage {
 public:
  MetricsPage(const MetricRegistry& registry, std::string secret)
      : registry_(registry), secret_(std::move(secret)) {}

  // The page for a request with this Authorization header; nothing when it may not see it.
  std::optional<std::string> render(std::string_view authorization) const {
    if (!allows(authorization)) {
      return std::nullopt;
    }
    return registry_.render();
  }

 private:
  bool allows(std::string_view authorization) const {
    constexpr std::string_view kScheme = "Bearer ";
    if (secret_.empty() || !authorization.starts_with(kScheme)) {
      return false;
    }
    const std::string_view sent = authorization.substr(kScheme.size());
    if (sent.size() != secret_.size()) {
      return false;
    }
    // Every byte is compared, so the time taken tells nothing of how much of a guess was right.
    unsigned char differences = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      differences |= static_cast<unsigned char>(sent[i] ^ secret_[i]);
    }
    return differences == 0;
  }

  const MetricRegistry& registry_;
  std::string secret_;
};
