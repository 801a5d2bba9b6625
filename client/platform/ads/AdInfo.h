#pragma once

#include <string>

namespace engine {

// What the provider tells about the video a callback concerns.
struct AdInfo {
  std::string placementId;
  // Counts the videos shown since the provider started, from 1.
  int showId = 0;
};

}  // namespace engine
