#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "ads/广告.h"
#include "core/global.h"
#include "platform/ads/AdProvider.h"
#include "platform/ads/AdVideoPanel.h"
#include "support/GameScene.h"

// The player's ways through a rewarded video in a game scene, whose ad provider speedUp()
// makes answer loads at once and play one-second videos.
class VideoAds {
 public:
  static constexpr std::string_view kClose = "AdVideo/close";
  static constexpr std::string_view kSuccess = "Canvas/通用信息组件/topDownSuccess";
  static constexpr std::string_view kError = "Canvas/通用信息组件/topDownError";
  static constexpr std::string_view kMask = "Canvas/通用信息组件/遮挡";

  explicit VideoAds(GameScene& scene) : scene_(scene) {}
  ~VideoAds() { global::watchAdType.clear(); }
  VideoAds(const VideoAds&) = delete;
  VideoAds& operator=(const VideoAds&) = delete;

  // Before the game starts (a fixture's beforeStart).
  void speedUp() {
    engine::AdSettings fast = provider().settings();
    fast.loadSeconds = 0.01f;
    fast.videoSeconds = 1;
    provider().setSettings(fast);
  }

  engine::AdProvider& provider() { return scene_.engine().ads(); }
  bool ready() { return provider().hasAdReady(广告::Instance().广告位); }

  // Taps a control that starts an advertisement: the first tap loads, a later one shows.
  void startVideo(std::string_view control) {
    scene_.tap(control);
    ASSERT_TRUE(scene_.pumpUntil([this] { return ready(); }));
    scene_.tap(control);
    ASSERT_NE(provider().panel(), nullptr) << "no video after the second tap on " << control;
  }
  // Plays the open video to its end, lets the reward run and closes the video.
  void playThrough() {
    ASSERT_NE(provider().panel(), nullptr);
    ASSERT_TRUE(scene_.pumpUntil([this] { return provider().panel()->finished(); }));
    // The reward is handed to the main thread's next frame.
    scene_.engine().step(0.02f);
    scene_.tap(kClose);
    ASSERT_TRUE(scene_.settleAll());
  }
  void watch(std::string_view control) {
    startVideo(control);
    playThrough();
  }

 private:
  GameScene& scene_;
};
