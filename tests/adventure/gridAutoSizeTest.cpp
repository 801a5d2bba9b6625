/*
 * Checks that the sizer sets its grid's cells once, to a fifth of the container's width and a
 * height of 60. Each test builds a fresh engine, wires a sizer object to a separate container and
 * steps one frame, because the sizing happens in that step. A container with no grid must produce
 * a logged error.
 */
#include "adventure/gridAutoSize.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "support/ScopedEngine.h"

namespace {

using engine::GameObject;
using engine::GridLayoutGroup;

// A grid of the given width and a sizer serving it, not started yet.
GridLayoutGroup& sizedGrid(engine::Engine& game, float width) {
  GameObject& container = game.scene().root().createChild("grid");
  container.setSize({width, 0});
  auto& grid = container.addComponent<GridLayoutGroup>();
  game.scene().root().createChild("sizer").addComponent<gridAutoSize>().container = &container;
  return grid;
}

TEST(gridAutoSize, GivesCellsAFifthOfTheContainerAndSixtyHighAtTheFirstStart) {
  struct Case {
    float width;
    float cellWidth;
  };
  for (const Case& c : {Case{1000, 200}, Case{720, 144}, Case{712, 142.4f}}) {
    ScopedEngine game;
    GridLayoutGroup& grid = sizedGrid(*game, c.width);
    game->step(0.02f);
    EXPECT_FLOAT_EQ(grid.cellSize.x, c.cellWidth) << c.width;
    EXPECT_FLOAT_EQ(grid.cellSize.y, 60) << c.width;
  }
}

TEST(gridAutoSize, SizesOnceSoLaterCellSizesStay) {
  ScopedEngine game;
  GridLayoutGroup& grid = sizedGrid(*game, 1000);
  game->step(0.02f);
  // Values the sizer would not choose: at width 500 another pass would give 100, so 136 surviving
  // the second frame shows that the sizing is not repeated.
  grid.cellSize = {136, 60};
  grid.gameObject()->setSize({500, 0});
  game->step(0.02f);
  EXPECT_FLOAT_EQ(grid.cellSize.x, 136);
}

TEST(gridAutoSize, AContainerWithoutAGridIsReportedNotFollowed) {
  ScopedEngine game;
  GameObject& container = game->scene().root().createChild("plain");
  engine::Log::Capture log;
  game->scene().root().createChild("sizer").addComponent<gridAutoSize>().container = &container;
  game->step(0.02f);
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "gridAutoSize"));
}

}  // namespace
