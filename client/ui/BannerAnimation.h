#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"

// A banner's show animation, timed by game time: each time the banner is shown its show events
// run (the layout hides the other banner with them, so that two notices never stand at once),
// and once the clip's length has passed, its end events run (animatorEvent.setFalse hides it).
class BannerAnimation : public engine::Cloneable<BannerAnimation> {
 public:
  // Seconds of game time from showing to the end events.
  float length = 2.5f;
  std::vector<std::function<void(const std::string&)>> onShow;
  std::vector<std::function<void(const std::string&)>> onEnd;

  // Counts the length again from now and runs the show events: a banner shown anew while it
  // still shows stands its whole time for the new message.
  void restart();

  void configure(engine::LayoutFields& fields) override;

 protected:
  void onEnable() override;
  void update() override;

 private:
  float elapsed_ = 0;
  bool ended_ = false;
};
