#pragma once

#include <memory>
#include <string>

#include "core/Singleton.h"
#include "platform/Ref.h"
#include "platform/ads/RewardedVideoListener.h"

namespace engine {
class LayoutFields;
class Text;
}  // namespace engine

// The rewarded-video controller: drives the ad provider, shows the daily allowance and grants
// the reward of the kind that the last play request named.
class 广告 : public engine::Cloneable<广告, Singleton<广告>> {
 public:
  // The provider's reports; whatever they do happens on the main thread.
  class AdCallbackListener : public engine::RewardedVideoListener {
   public:
    explicit AdCallbackListener(广告& controller);

    // The controller that created the listener; read on the main thread only.
    engine::Ref<广告> gg;

    void onVideoLoaded(const std::string& placementId) override;
    void onVideoLoadFailed(const std::string& placementId, int code,
                           const std::string& message) override;
    void onVideoPlayStart(const std::string& placementId, const engine::AdInfo& info) override;
    void onVideoPlayEnd(const std::string& placementId, const engine::AdInfo& info) override;
    void onVideoPlayFailed(const std::string& placementId, int code,
                           const std::string& message) override;
    void onVideoClosed(const std::string& placementId, bool rewarded,
                       const engine::AdInfo& info) override;
    void onVideoClicked(const std::string& placementId, const engine::AdInfo& info) override;
    void onReward(const std::string& placementId, const engine::AdInfo& info) override;

   private:
    // Queues the controller's work for the main thread; dropped if the controller is gone.
    void onMainThread(void (广告::*work)());
  };

  static constexpr const char* loadingNotice = "正在加载广告,再点几下就能看了";
  static constexpr const char* loadFailedNotice =
      "广告商广告加载不出了，可以多按几下，或则重新退了试试";

  // Created by the first load request and registered with the provider once.
  std::shared_ptr<AdCallbackListener> listen;
  // The identity at the ad network and the rewarded-video placement; the provider's settings
  // unless the layout gives them.
  std::string appid;
  std::string appkey;
  std::string 广告位;
  int 广告类型 = 0;
  // The two places that show the advertisement counter.
  engine::Ref<engine::Text> 限制观看次数;
  engine::Ref<engine::Text> 限制观看次数2;
  // The character's count of 万界本源.
  engine::Ref<engine::Text> 万界本源;
  // The daily allowance as last read.
  int times1 = 0;

  // Requests a video unless one is ready.
  void aa();
  void LoadVideo(const std::string& id);
  // Starts an advertisement whose reward is of the kind `type`; the first tap usually only
  // starts the load.
  void 播放广告(const std::string& type);
  void refreshDay();

  // The listener's work, on the main thread.
  void loadFailed();
  void rewardGranted();
  // The spirit-energy claim's reply: grants what its record says; a reply without a record
  // grants nothing.
  void adRecordReply(const std::string& body);

  void configure(engine::LayoutFields& fields) override;

 protected:
  void start() override;

 private:
  void claimSpiritEnergy();
  // The revival kinds: the character lives again on the server; the reply is not awaited.
  static void revive();
  void writeCounters(const std::string& text);
};
