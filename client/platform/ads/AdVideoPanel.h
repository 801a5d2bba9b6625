#pragma once

#include <functional>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {

class Text;

// The playing video: counts its seconds down in game time on its countdown label and calls
// onFinished once when they are gone.
class AdVideoPanel : public Cloneable<AdVideoPanel> {
 public:
  float remaining = 0;
  Ref<Text> countdown;
  std::function<void()> onFinished;

  bool finished() const { return finished_; }
  // Writes the whole seconds left, rounded up, on the countdown label.
  void showRemaining();

 protected:
  void update() override;

 private:
  bool finished_ = false;
};

}  // namespace engine
