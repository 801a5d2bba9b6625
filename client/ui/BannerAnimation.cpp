/*
 * Counts game time from each showing or restart and runs the end events once when the length is
 * reached.
 */
#include "ui/BannerAnimation.h"

#include "platform/Engine.h"
#include "platform/LayoutFields.h"

void BannerAnimation::configure(engine::LayoutFields& fields) {
  length = fields.number("length", length);
  onShow = fields.bindings("onShow");
  onEnd = fields.bindings("onEnd");
}

void BannerAnimation::restart() {
  elapsed_ = 0;
  ended_ = false;
  for (const auto& event : onShow) {
    event("");
  }
}

void BannerAnimation::onEnable() {
  restart();
}

void BannerAnimation::update() {
  if (ended_) {
    return;
  }
  elapsed_ += engine::Engine::current().clock().deltaTime();
  if (elapsed_ < length) {
    return;
  }
  // Set before the events run, so that a restart() called by one of them is not undone.
  ended_ = true;
  for (const auto& event : onEnd) {
    event("");
  }
}
