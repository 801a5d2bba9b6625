#pragma once

#include <string>

namespace engine {

struct AdInfo;

// Receives the rewarded-video provider's reports. The load reports arrive on the provider's
// own thread; the play reports on the main thread.
class RewardedVideoListener {
 public:
  virtual ~RewardedVideoListener() = default;

  virtual void onVideoLoaded(const std::string& placementId) = 0;
  virtual void onVideoLoadFailed(const std::string& placementId, int code,
                                 const std::string& message) = 0;
  virtual void onVideoPlayStart(const std::string& placementId, const AdInfo& info) = 0;
  virtual void onVideoPlayEnd(const std::string& placementId, const AdInfo& info) = 0;
  virtual void onVideoPlayFailed(const std::string& placementId, int code,
                                 const std::string& message) = 0;
  virtual void onVideoClosed(const std::string& placementId, bool rewarded, const AdInfo& info) = 0;
  virtual void onVideoClicked(const std::string& placementId, const AdInfo& info) = 0;
  virtual void onReward(const std::string& placementId, const AdInfo& info) = 0;
};

}  // namespace engine
