/*
 * Counts down by the clock's frame time until the finished flag stops further updates.
 */
#include "platform/ads/AdVideoPanel.h"

#include <cmath>
#include <string>

#include "platform/Engine.h"
#include "platform/widgets/Text.h"

namespace engine {

void AdVideoPanel::update() {
  if (finished_) {
    return;
  }
  remaining -= Engine::current().clock().deltaTime();
  if (remaining <= 0) {
    remaining = 0;
    finished_ = true;
  }
  showRemaining();
  if (finished_ && onFinished) {
    // The flag is already set, so the handler sees finished() as true.
    onFinished();
  }
}

void AdVideoPanel::showRemaining() {
  if (Text* label = countdown.get()) {
    // 14.2 shows as 15; 0 appears only at the end.
    label->setText(std::to_string(static_cast<int>(std::ceil(remaining))));
  }
}

}  // namespace engine
