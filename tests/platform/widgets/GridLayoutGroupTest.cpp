/*
 * Lays out a grid's children and checks where the active ones land, which sizes the cells and the
 * grid take, and how many columns fit. A test picks a column constraint or a width, runs the
 * arrangement and reads positions and sizes back.
 */
#include "platform/widgets/GridLayoutGroup.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

using engine::GameObject;
using engine::GridLayoutGroup;
using engine::Scene;
using engine::Vector2;
using engine::Vector3;

// A 720-wide grid of 200×100 cells, 10 apart across and 20 down, with five children of which
// the third is inactive.
class GridLayoutGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object.setSize({720, 0});
    grid.cellSize = {200, 100};
    grid.spacing = {10, 20};
    for (int i = 0; i < 5; ++i) {
      GameObject& child = object.createChild("cell");
      // A position the arrangement does not produce: x and y show whether a cell was placed, and
      // the z of 3 shows that depth is kept.
      child.setLocalPosition({-1, -1, 3});
      cells.push_back(&child);
    }
    cells[2]->setActive(false);
  }

  std::vector<Vector3> activePositions() const {
    std::vector<Vector3> out;
    for (GameObject* cell : cells) {
      if (cell->activeSelf()) {
        out.push_back(cell->localPosition());
      }
    }
    return out;
  }

  Scene scene;
  GameObject& object = scene.root().createChild("grid");
  GridLayoutGroup& grid = object.addComponent<GridLayoutGroup>();
  std::vector<GameObject*> cells;
};

TEST_F(GridLayoutGroupTest, FixedColumnsPlaceActiveChildrenInRows) {
  // Cells step by 200 + 10 across and 100 + 20 down. The inactive child takes no slot, so four
  // cells fill two rows of height 2 * 100 + 20 = 220.
  grid.constraintCount = 2;
  grid.arrange();
  EXPECT_EQ(activePositions(),
            (std::vector<Vector3>{{0, 0, 3}, {210, 0, 3}, {0, 120, 3}, {210, 120, 3}}));
  EXPECT_EQ(cells[2]->localPosition(), (Vector3{-1, -1, 3}));
  EXPECT_EQ(cells[0]->size(), (Vector2{200, 100}));
  EXPECT_EQ(object.size(), (Vector2{720, 220}));
}

TEST_F(GridLayoutGroupTest, FlexibleColumnsFillTheWidth) {
  grid.arrange();
  EXPECT_EQ(activePositions(),
            (std::vector<Vector3>{{0, 0, 3}, {210, 0, 3}, {420, 0, 3}, {0, 120, 3}}));
  EXPECT_EQ(object.size(), (Vector2{720, 220}));
}

TEST_F(GridLayoutGroupTest, ColumnsFitTheWidthWithoutTrailingSpacing) {
  // n columns need 200n + 10(n - 1): three need 620, so 619 holds two. At least one column is
  // given even at width 0, and a constraint above 0 wins over the width.
  const struct {
    float width;
    int constraint;
    int columns;
  } cases[] = {{720, 0, 3}, {620, 0, 3}, {619, 0, 2}, {100, 0, 1},
               {0, 0, 1},   {720, 2, 2}, {100, 5, 5}};
  for (const auto& c : cases) {
    object.setSize({c.width, 0});
    grid.constraintCount = c.constraint;
    EXPECT_EQ(grid.columns(), c.columns) << c.width << " / " << c.constraint;
  }
}

TEST_F(GridLayoutGroupTest, HeightFollowsTheRowsAsChildrenComeAndGo) {
  grid.constraintCount = 4;
  grid.arrange();
  EXPECT_FLOAT_EQ(object.size().y, 100);
  cells[2]->setActive(true);
  // As in a frame: the grid starts with its first update and arranges after it.
  grid.runUpdate();
  grid.runLateUpdate();
  EXPECT_FLOAT_EQ(object.size().y, 220);
  EXPECT_EQ(cells[4]->localPosition(), (Vector3{0, 120, 3}));
  for (GameObject* cell : cells) {
    cell->setActive(false);
  }
  // With no active child there are no rows, and the height is 0 with no spacing subtracted.
  grid.arrange();
  EXPECT_FLOAT_EQ(object.size().y, 0);
}

}  // namespace
