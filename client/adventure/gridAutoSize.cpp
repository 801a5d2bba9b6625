/*
 * Takes the container from the layout, then sets its grid's cell size once in start, logging an
 * error when there is no grid.
 */
#include "adventure/gridAutoSize.h"

#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/GridLayoutGroup.h"

void gridAutoSize::configure(engine::LayoutFields& fields) {
  fields.object("container", [this](engine::GameObject* found) { container = found; });
}

void gridAutoSize::start() {
  auto* grid = container != nullptr ? container->getComponent<engine::GridLayoutGroup>() : nullptr;
  if (grid == nullptr) {
    engine::Log::error("gridAutoSize: the container has no grid layout");
    return;
  }
  // A container 500 wide gets cells of 100 by 60.
  grid->cellSize = {container->size().x / columns, cellHeight};
}
