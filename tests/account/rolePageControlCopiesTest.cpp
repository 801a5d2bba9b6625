/*
 * Checks that the character page's own copies of its rolled numbers and shown lines agree with the
 * shared player record and the text widgets. One lambda does the comparison, first after the page
 * opens and again after a second roll, so copies that were filled once and then went stale would
 * be caught.
 */
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "account/rolePageControl.h"
#include "core/FieldTable.h"
#include "data/loadJson.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

namespace {

class rolePageControlCopies : public GameScene {
 protected:
  void SetUp() override {
    // The counter is static and outlives the fixture, so it is cleared before the page exists and
    // again at teardown.
    rolePageControl::randomCount = 0;
    GameScene::SetUp();
    engine().step(0.02f);
  }
  void TearDown() override {
    rolePageControl::randomCount = 0;
    GameScene::TearDown();
  }
};

TEST_F(rolePageControlCopies, FollowEveryRollAndLineThePageShows) {
  const auto expectCopiesMatch = [this] {
    const rolePageControl& page = *object("Canvas/角色").getComponent<rolePageControl>();
    const PersonData& record = loadJson::Instance().userData;
    for (const char* field :
         {"jlg", "mlg", "slg", "hlg", "tlg", "df",  "xf",  "jf",  "qf", "zf",
          "ld",  "lq",  "hp",  "mp",  "dc1", "dc2", "mc1", "mc2", "ac", "mac"}) {
      ASSERT_TRUE(page.rolledNumbers.contains(field)) << field;
      // The same string names the page's copy and the record's field, so a field missing from
      // either side shows up under its own name.
      EXPECT_EQ(page.rolledNumbers.find(field)->second.value(), *fieldByName<int>(record, field))
          << field;
    }
    ASSERT_TRUE(page.rolledNumbers.contains("tz"));
    for (const auto& [key, path] : {
             std::pair<std::string_view, std::string_view>{"jlg", "Canvas/角色/中/内容/lgzz/jlg"},
             {"qf", "Canvas/角色/中/内容/gfzz/qf"},
             {"lq", "Canvas/角色/中/内容/jyzz/lq"},
             {"tz", "Canvas/角色/中/底部/tz"},
             {"hp", "Canvas/角色/中/内容/rwzz/hp"},
             {"dc", "Canvas/角色/中/内容/rwzz/dc"},
             {"mc", "Canvas/角色/中/内容/rwzz/mc"},
             {"mac", "Canvas/角色/中/内容/rwzz/mac"},
         }) {
      ASSERT_TRUE(page.shownLines.contains(key)) << key;
      EXPECT_EQ(page.shownLines.find(key)->second.value(), text(path)) << key;
    }
  };
  uiControl::Instance().jumpPage("角色");
  expectCopiesMatch();
  // The copies follow a second roll, not only the first.
  tap("Canvas/角色/重掷");
  // Opening counts one roll and the tap a second. Without this check, a tap that rolled nothing
  // would leave the old copies matching and the test would pass.
  ASSERT_EQ(rolePageControl::randomCount, 2);
  expectCopiesMatch();
}

}  // namespace
