/*
 * Measures game time against real time in back-to-back windows. Every update samples both clocks:
 * the first sample only opens a window, and a later one closes it once enough real time has
 * passed, opening the next from the same reading.
 */
#include "platform/antitamper/SpeedCheck.h"

#include <utility>

#include "platform/Engine.h"
#include "platform/LayoutFields.h"

namespace engine {

void SpeedCheck::configure(LayoutFields& fields) {
  const float readMargin = fields.number("margin", margin);
  if (readMargin < 1) {
    fields.fail("margin must be at least 1: real speed would count as sped up");
  } else {
    margin = readMargin;
  }
  const float readWindow = fields.number("window", window);
  if (readWindow <= 0) {
    fields.fail("window must be positive");
  } else {
    window = readWindow;
  }
}

void SpeedCheck::setSources(GameSource game, WallSource wall) {
  game_ = std::move(game);
  wall_ = std::move(wall);
  // A mark taken from the old clocks can't be compared with one from the new.
  windowStart_.reset();
}

void SpeedCheck::onEnable() {
  // Time spent inactive is no measurement.
  windowStart_.reset();
}

void SpeedCheck::update() {
  sample();
}

SpeedCheck::Mark SpeedCheck::now() const {
  return {game_ ? game_() : static_cast<double>(Engine::current().clock().time()),
          wall_ ? wall_() : std::chrono::steady_clock::now()};
}

void SpeedCheck::sample() {
  const Mark mark = now();
  if (!windowStart_) {
    windowStart_ = mark;
    return;
  }
  const double real = std::chrono::duration<double>(mark.wall - windowStart_->wall).count();
  if (real < window) {
    return;
  }
  const double played = mark.game - windowStart_->game;
  windowStart_ = mark;
  // With the defaults, 5 real seconds allow 7.5 game seconds; exactly 7.5 still passes.
  if (played <= margin * real) {
    return;
  }
  detected_ = true;
  if (onDetected) {
    onDetected();
  }
}

}  // namespace engine
