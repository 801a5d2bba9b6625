/*
 * Checks the notice for a dropped item: it takes its name and icon from the item just found and
 * goes away after its set time. A staged victory with a chosen drop rate decides whether there is
 * a drop.
 */
#include "adventure/lootNotice.h"

#include <string>

#include <gtest/gtest.h>

#include "adventure/battleScene.h"
#include "adventure/itemIcon.h"
#include "data/loadJson.h"
#include "platform/widgets/Image.h"

namespace {

class lootNoticeTest : public battleScene {
 protected:
  static constexpr std::string_view kNotice = "Canvas/历练/掉落";

  // Wins the staged fight: with a drop rate above 100 an item always drops.
  void winWithDropRate(int dropRate) {
    stage(fighter(30, 1, 1, 0, 0), {monster("灰毛狼", 0, 1, 1, 0)});
    page().checkwin = true;
    loadJson::Instance().dropRate = dropRate;
    engine().step(0.02f);
  }
};

TEST_F(lootNoticeTest, ADropShowsTheItemsNameAndIconForItsTimeOfGameClock) {
  open(character());
  ASSERT_FALSE(active(kNotice));
  winWithDropRate(101);
  // A new find is appended to the inventory, so the last entry is the one the notice must
  // describe.
  const itemData& found = loadJson::Instance().baseData.InventoryitemList.back();
  ASSERT_TRUE(active(kNotice));
  EXPECT_EQ(text(std::string(kNotice) + "/名"), found.name);
  EXPECT_EQ(object(std::string(kNotice) + "/图标").getComponent<engine::Image>()->sprite,
            itemIcon::spriteFor(found.type));
  const float seconds = object(kNotice).getComponent<lootNotice>()->seconds;
  // The two runs bracket the end: 0.1 s before it the notice is still up, 0.1 s after it the
  // notice is gone.
  run(seconds - 0.1f);
  EXPECT_TRUE(active(kNotice));
  run(0.2f);
  EXPECT_FALSE(active(kNotice));
}

TEST_F(lootNoticeTest, AVictoryWithoutADropShowsNoNotice) {
  open(character());
  winWithDropRate(0);
  EXPECT_FALSE(active(kNotice));
}

}  // namespace
