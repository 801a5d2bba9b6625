#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class Text;
}  // namespace engine

// The mark before an ad counter: drawn only while its counter says something, so the login
// pages, whose counters are still empty, show no marks without numbers. Shows only.
class counterMark : public engine::Cloneable<counterMark> {
 public:
  engine::Ref<engine::Text> counter;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void onEnable() override { refresh(); }
  void lateUpdate() override { refresh(); }

 private:
  void refresh();
};
