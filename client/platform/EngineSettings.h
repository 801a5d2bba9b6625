#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/ads/AdSettings.h"

namespace engine {

// What an engine is started with.
struct EngineSettings {
  std::filesystem::path dataFolder;       // persistent data; created if missing
  std::filesystem::path resourcesFolder;  // shipped read-only resources (client/assets)
  std::optional<std::uint32_t> seed;      // random seed; none draws one
  float fixedStep = 0.02f;
  AdSettings ads = {};
};

}  // namespace engine
