/*
 * Checks when the caption under the floor label is active: after a frame it shows for text that is
 * a bare number, and hides for the bottom-floor message and for empty text.
 */
#include "adventure/floorCaption.h"

#include <string>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"

namespace {

class floorCaptionTest : public battleScene {};

TEST_F(floorCaptionTest, TheCaptionShowsOnlyOverABareNumber) {
  struct Case {
    const char* shown;
    bool caption;
  };
  const Case cases[] = {
      {"0", true}, {"2147483647", true}, {"已经到达最底层", false}, {"", false}, {"20", true}};
  open(character());
  for (const Case& c : cases) {
    page().mapLevel->setText(c.shown);
    engine().step(0.02f);
    EXPECT_EQ(active("Canvas/历练/层/说明"), c.caption) << c.shown;
  }
}

}  // namespace
