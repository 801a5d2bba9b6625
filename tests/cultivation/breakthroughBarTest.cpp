#include "cultivation/breakthroughBar.h"

#include <gtest/gtest.h>

#include <climits>

#include "data/loadJson.h"
#include "platform/widgets/Image.h"
#include "support/ShellScene.h"
#include "ui/uiControl.h"

namespace {

constexpr const char* kFill = "Canvas/主页/中/中上/渡劫进度/fill";
constexpr const char* kReady = "Canvas/主页/中/可渡";

class breakthroughBarTest : public ShellScene {
 protected:
  void SetUp() override {
    ShellScene::SetUp();
    loadJson& data = loadJson::Instance();
    data.personDataList = {row(1, "炼气一阶", 100), row(2, "炼气二阶", 150), row(3, "炼气三阶", 0),
                           row(4, "炼气四阶", 900)};
    data.userData.level = 1;
    data.userData.hasExp = 0;
    // The pages are known to uiControl from its start, with the first frame.
    play(0.02f);
    uiControl::Instance().jumpPage("主页");
    play(0.02f);
  }
  static PersonData row(int level, const char* name, int exp) {
    PersonData entry;
    entry.level = level;
    entry.levelName = name;
    entry.exp = exp;
    return entry;
  }
  float filled() { return object(kFill).getComponent<engine::Image>()->fillAmount; }
};

// Played in order on one page, so that the mark also goes off again when the energy falls short.
TEST_F(breakthroughBarTest, FillsWithTheStoredShareOfTheCostAndMarksAReadyBreakthrough) {
  const struct {
    const char* what;
    int level;
    int hasExp;
    float fill;
    bool ready;
  } cases[] = {
      {"nothing stored", 1, 0, 0.0f, false},
      {"half the cost", 1, 50, 0.5f, false},
      {"one short", 1, 99, 0.99f, false},
      {"exactly the cost", 1, 100, 1.0f, true},
      {"spent on a breakthrough", 2, 0, 0.0f, false},
      {"far more than the cost", 2, INT_MAX, 1.0f, true},
      {"a level that costs nothing", 3, 0, 1.0f, true},
      {"the peak, nothing to rise to", 4, INT_MAX, 0.0f, false},
      {"a level the table lacks", 9, 500, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    loadJson::Instance().userData.level = c.level;
    loadJson::Instance().userData.hasExp = c.hasExp;
    play(0.02f);
    EXPECT_NEAR(filled(), c.fill, 1e-4);
    EXPECT_EQ(active(kReady), c.ready);
  }
}

// The page's first frame is drawn before any update of it has run.
TEST_F(breakthroughBarTest, ShowsTheShareAsSoonAsItIsShown) {
  engine::GameObject& bar = object("Canvas/主页/中/中上/渡劫进度");
  bar.setActive(false);
  loadJson::Instance().userData.hasExp = 25;
  bar.setActive(true);
  EXPECT_NEAR(filled(), 0.25f, 1e-4);
}

}  // namespace
