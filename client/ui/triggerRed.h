#pragma once

#include <string>

#include "platform/Component.h"

// A red-dot indicator: lights up while its sender has something waiting.
class triggerRed : public engine::Cloneable<triggerRed> {
 public:
  // The sender this indicator follows, such as "内视".
  std::string type;

  // Handler of loadJson's red-dot event.
  void updateRed(const std::string& sender, bool open);

  void configure(engine::LayoutFields& fields) override;

 protected:
  // Subscribes once, so a hidden indicator keeps listening and can light up again.
  void awake() override;
  // The event outlives the scene: a destroyed indicator must not stay subscribed.
  void onDestroy() override;
};
