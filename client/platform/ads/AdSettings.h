#pragma once

#include <string>

namespace engine {

// How the local rewarded-video provider behaves. A game initialises it with the application id
// and key and loads the placement id given here; anything else is refused as a real network
// would refuse it.
struct AdSettings {
  std::string appId = "lingqi-local";
  std::string appKey = "lingqi-local-key";
  std::string placementId = "rewarded-video";
  // Length of a video; closing before it has played through grants nothing.
  float videoSeconds = 15;
  // Real time between a load request and its report.
  float loadSeconds = 0.3f;
  // Every load reports a failure, for tests and for trying the failure notice.
  bool loadsFail = false;
};

}  // namespace engine
