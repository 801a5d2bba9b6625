/*
 * Lays active children out in a grid by index, then derives the object's own height from the
 * number of rows; width is an input and is never changed here.
 */
#include "platform/widgets/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"

namespace engine {

int GridLayoutGroup::columns() const {
  if (constraintCount > 0) {
    return constraintCount;
  }
  const float step = cellSize.x + spacing.x;
  if (gameObject() == nullptr || step <= 0) {
    return 1;
  }
  // A row of n cells has only n - 1 gaps, so one spacing is added to the width first: width 320,
  // cells of 100 and spacing 10 give 330 / 110 = 3 columns.
  const float fit = std::floor((gameObject()->size().x + spacing.x) / step);
  // Capped so that tiny cells cannot overflow the conversion.
  return fit >= 1 ? static_cast<int>(std::min(fit, 1e6f)) : 1;
}

void GridLayoutGroup::arrange() {
  GameObject* self = gameObject();
  if (self == nullptr) {
    return;
  }
  const int perRow = columns();
  int placed = 0;
  for (GameObject* child : self->children()) {
    // Inactive children take no cell, so the ones after them close the gap.
    if (!child->activeSelf()) {
      continue;
    }
    const int column = placed % perRow;
    const int row = placed / perRow;
    child->setLocalPosition({column * (cellSize.x + spacing.x), row * (cellSize.y + spacing.y),
                             child->localPosition().z});
    child->setSize(cellSize);
    ++placed;
  }
  // Rounds up: 7 children in 3 columns give 9 / 3 = 3 rows, and with the sizes above a height of 3
  // * 100 + 2 * 10 = 320.
  const int rows = (placed + perRow - 1) / perRow;
  const float height = rows == 0 ? 0 : rows * cellSize.y + (rows - 1) * spacing.y;
  self->setSize({self->size().x, height});
}

void GridLayoutGroup::configure(LayoutFields& fields) {
  cellSize = fields.vector2("cellSize", cellSize);
  spacing = fields.vector2("spacing", spacing);
  constraintCount = fields.integer("constraintCount", constraintCount);
  if (constraintCount < 0) {
    fields.fail("constraintCount must not be negative");
  }
}

}  // namespace engine
