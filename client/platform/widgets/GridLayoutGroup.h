#pragma once

#include "platform/Component.h"
#include "platform/Vector2.h"

namespace engine {

// Places the object's active children in rows of equal cells, left to right and top to
// bottom, and sets the object's height to fit the rows.
class GridLayoutGroup : public Cloneable<GridLayoutGroup> {
 public:
  // Runs the placement now; it also runs after every frame's updates.
  void arrange();
  // The columns used: constraintCount when positive, else as many cells as fit the width
  // (at least one).
  int columns() const;

  void configure(LayoutFields& fields) override;

  Vector2 cellSize{100, 100};
  Vector2 spacing;
  // Columns; 0 means as many as fit the object's width.
  int constraintCount = 0;

 protected:
  void lateUpdate() override { arrange(); }
};

}  // namespace engine
