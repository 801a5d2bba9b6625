#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Ref.h"
#include "platform/ads/AdError.h"
#include "platform/ads/AdInfo.h"
#include "platform/ads/AdSettings.h"

namespace engine {

class AdVideoPanel;
class RewardedVideoListener;
class Scene;

// A local rewarded-video network. Loads are answered from a thread of its own after the
// settings' delay; a shown video is a full-screen panel over the scene that counts down in
// game time and grants its reward when it has played through. Everything but the load
// reports is main-thread only.
class AdProvider {
 public:
  AdProvider(AdSettings settings, Scene& scene);
  AdProvider(const AdProvider&) = delete;
  AdProvider& operator=(const AdProvider&) = delete;
  // Shuts down.
  ~AdProvider();

  const AdSettings& settings() const { return settings_; }
  // Applies to requests made afterwards.
  void setSettings(const AdSettings& settings);

  // Until the id and key of the settings are given here, every load fails.
  void initialize(const std::string& appId, const std::string& appKey);
  void setRewardedVideoListener(std::shared_ptr<RewardedVideoListener> listener);
  // Reports loaded or load failed through the listener, from the provider's thread.
  void loadRewardedVideo(const std::string& placementId,
                         const std::map<std::string, std::string>& extras);
  bool hasAdReady(const std::string& placementId) const;
  // Opens the video panel and reports play started, or reports play failed when nothing is
  // ready. A video shown is used up.
  void show(const std::string& placementId);
  // The video panel while one is open.
  AdVideoPanel* panel() const { return panel_.get(); }

  // Drops the loads not yet answered and stops the thread; no load report comes afterwards.
  // Safe to call twice.
  void shutdown();

 private:
  struct PendingLoad {
    std::chrono::steady_clock::time_point due;
    std::string placementId;
    std::optional<AdError> failure;
  };

  std::optional<AdError> refusal(const std::string& placementId) const;
  void work();
  std::shared_ptr<RewardedVideoListener> listener() const;
  void playFailed(const std::string& placementId, AdError error);
  void finishVideo();
  void closeVideo();

  AdSettings settings_;
  Scene& scene_;
  std::optional<std::pair<std::string, std::string>> application_;

  // Guards what the provider's thread shares: the loads, the ready flag, the listener.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<PendingLoad> loads_;
  bool ready_ = false;
  bool stopping_ = false;
  std::shared_ptr<RewardedVideoListener> listener_;
  std::thread worker_;

  Ref<AdVideoPanel> panel_;
  AdInfo playing_;
  int shown_ = 0;
};

}  // namespace engine
