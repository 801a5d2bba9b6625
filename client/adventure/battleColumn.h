#pragma once

#include "platform/Component.h"

namespace engine {
class GameObject;
}  // namespace engine

// Gives the battle log the page's room below the cards: however many monsters the map sends,
// the log starts under the last card and reaches down to `bottom`, less the loot notice's
// height while that shows.
class battleColumn : public engine::Cloneable<battleColumn> {
 public:
  // The monsters' panel; its grid sets where each card goes.
  engine::GameObject* cards = nullptr;
  engine::GameObject* log = nullptr;
  // Laid out at the foot of the column; the log makes way while it is active.
  engine::GameObject* notice = nullptr;
  // The column's lower edge and the gap between its parts, in the page's pixels.
  float bottom = 1240;
  float gap = 16;

  void configure(engine::LayoutFields& fields) override;

 protected:
  void lateUpdate() override;
};
