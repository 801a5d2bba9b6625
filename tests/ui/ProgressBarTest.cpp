/*
 * Loads a row with a progress bar from a small layout and checks how the bar drives its fill
 * image. A test sets a target with Progress(value), steps the engine, and compares the target with
 * the fillAmount the image then holds. The target changes at once, the image on the next frame,
 * and the bar's first frame resets both to zero.
 */
#include "ui/ProgressBar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Game.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/widgets/Image.h"
#include "support/ScopedEngine.h"
#include "support/TempFolder.h"

namespace {

// A list-row template with a bar whose fill image is its own child.
class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Game::registerComponents(registry);
    // The folder is deleted when SetUp returns; the file serves just the load below, and the tests
    // work on the loaded objects.
    const TempFolder folder("lingqi-ui-progress");
    const auto file = folder / "row.json";
    std::ofstream(file) << R"({"objects": [{"name": "行", "children": [
        {"name": "进度", "rect": [24, 60, 400, 16],
         "components": [{"type": "ProgressBar", "content": "./fill"}],
         "children": [{"name": "fill", "rect": [0, 0, 400, 16],
                       "components": [{"type": "Image", "fillAmount": 1}]}]}]}]})";
    const auto loaded = engine::LayoutLoader(registry).load(file, game->scene().root());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    row = game->scene().find("行");
  }

  static ProgressBar& bar(engine::GameObject& row) {
    return *row.find("进度")->getComponent<ProgressBar>();
  }
  // Reads the image rather than the bar, so a target that was stored but not carried over shows up
  // as a difference.
  static float shown(engine::GameObject& row) {
    return row.find("进度/fill")->getComponent<engine::Image>()->fillAmount;
  }

  engine::ComponentRegistry registry;
  // Declared after the registry, so the engine is destroyed before it.
  ScopedEngine game;
  // Points into the scene, which owns the object.
  engine::GameObject* row = nullptr;
};

TEST_F(ProgressBarTest, ImageFollowsTheTargetFillEachFrame) {
  // A target set before the first frame is lost: 0.8 is dropped when the bar starts, and the image
  // goes from the layout's 1 to 0.
  bar(*row).Progress(0.8f);
  EXPECT_FLOAT_EQ(shown(*row), 1) << "nothing moves before a frame";
  game->step(0.02f);
  EXPECT_FLOAT_EQ(bar(*row).Progress(), 0) << "starting empties the bar";
  EXPECT_FLOAT_EQ(shown(*row), 0);

  // The targets go up, down to empty and up again; each is reached in a single frame, with no
  // easing in between.
  for (float target : {0.4f, 1.0f, 0.0f, 0.25f}) {
    bar(*row).Progress(target);
    EXPECT_FLOAT_EQ(bar(*row).Progress(), target);
    game->step(0.02f);
    EXPECT_FLOAT_EQ(shown(*row), target);
  }
}

TEST_F(ProgressBarTest, CopiedRowFillsItsOwnImage) {
  game->step(0.02f);
  engine::GameObject& copy = engine::instantiate(*row, game->scene().root());
  // The copy needs a frame of its own to start, or its start would wipe the 0.7 set below.
  game->step(0.02f);
  bar(copy).Progress(0.7f);
  bar(*row).Progress(0.2f);
  game->step(0.02f);
  EXPECT_FLOAT_EQ(shown(copy), 0.7f);
  EXPECT_FLOAT_EQ(shown(*row), 0.2f);
}

TEST_F(ProgressBarTest, BarWithoutImageKeepsItsTarget) {
  // This bar gets no content image, so the frames have nothing to fill and must leave the target
  // alone.
  ProgressBar& loose = game->scene().root().createChild("空").addComponent<ProgressBar>();
  game->step(0.02f);
  loose.Progress(0.5f);
  game->step(0.02f);
  EXPECT_FLOAT_EQ(loose.Progress(), 0.5f);
}

}  // namespace
