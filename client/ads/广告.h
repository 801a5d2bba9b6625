#pragma once

#include "core/Singleton.h"
#include "platform/Ref.h"

namespace engine {
class LayoutFields;
class Text;
}  // namespace engine

// The rewarded-video controller; for now it holds the labels other pages write.
class 广告 : public engine::Cloneable<广告, Singleton<广告>> {
 public:
  // The advertisement counter.
  engine::Ref<engine::Text> 限制观看次数;
  // The character's count of 万界本源.
  engine::Ref<engine::Text> 万界本源;

  void configure(engine::LayoutFields& fields) override;
};
