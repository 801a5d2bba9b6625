#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class Image;
}

// A fill bar: the image's fill amount follows the target fill every frame.
class ProgressBar : public engine::Cloneable<ProgressBar> {
 public:
  // Target fill, 0 to 1.
  float fillAmount = 0;
  engine::Ref<engine::Image> content;

  float Progress() const { return fillAmount; }
  void Progress(float value) { fillAmount = value; }

  void configure(engine::LayoutFields& fields) override;
  void remapReferences(const engine::ObjectMap& copies) override;

 protected:
  void start() override { fillAmount = 0; }
  void update() override;
};
