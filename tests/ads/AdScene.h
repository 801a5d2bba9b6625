#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ads/广告.h"
#include "core/global.h"
#include "platform/Engine.h"
#include "platform/ads/AdProvider.h"
#include "platform/ads/AdVideoPanel.h"

// A game scene whose ad provider answers loads at once and plays one-second videos, with the
// player's ways through an advertisement.
template <class Base>
class AdScene : public Base {
 protected:
  static constexpr std::string_view kClose = "AdVideo/close";
  static constexpr std::string_view kSuccess = "Canvas/通用信息组件/topDownSuccess";
  static constexpr std::string_view kError = "Canvas/通用信息组件/topDownError";
  static constexpr std::string_view kMask = "Canvas/通用信息组件/遮挡";

  void beforeStart() override {
    Base::beforeStart();
    engine::AdSettings fast = ads().settings();
    fast.loadSeconds = 0.01f;
    fast.videoSeconds = 1;
    ads().setSettings(fast);
  }
  void TearDown() override {
    global::watchAdType.clear();
    Base::TearDown();
  }

  engine::AdProvider& ads() { return this->engine().ads(); }
  bool ready() { return ads().hasAdReady(广告::Instance().广告位); }

  // Taps a control that starts an advertisement: the first tap loads, a later one shows.
  void startVideo(std::string_view control) {
    this->tap(control);
    ASSERT_TRUE(this->pumpUntil([this] { return ready(); }));
    this->tap(control);
    ASSERT_NE(ads().panel(), nullptr) << "no video after the second tap on " << control;
  }
  // Plays the open video to its end, lets the reward run and closes the video.
  void playThrough() {
    ASSERT_NE(ads().panel(), nullptr);
    ASSERT_TRUE(this->pumpUntil([this] { return ads().panel()->finished(); }));
    // The reward is handed to the main thread's next frame.
    this->engine().step(0.02f);
    this->tap(kClose);
    ASSERT_TRUE(this->settleAll());
  }
  void watch(std::string_view control) {
    startVideo(control);
    playThrough();
  }
};
