/*
 * Drives the inventory page from the list query to equipping, taking off, selling and leaving, and
 * compares what the page shows with what the server and the save hold. A test first gives the
 * account its items with own, then opens the page, picks a tile by its position and presses a
 * button. Positions and selfIds agree after opening but part after a sale, and slots, selection
 * and sales go by selfId. Server state is read after settleAll, because the page's calls finish
 * later than its own changes.
 */
#include "adventure/inventroyControl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/InventoryScene.h"
#include "adventure/itemIcon.h"
#include "adventure/itemUI.h"
#include "api/apiControl.h"
#include "platform/Log.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Text.h"

namespace {

// Prepares one item for each of five kinds, one more than the page has slots, so that the tests
// can fill every slot and still have an item over.
class inventroyControlTest : public InventoryScene {
 protected:
  void SetUp() override {
    InventoryScene::SetUp();
    sword = loot("30101");
    robe = loot("30201");
    crown = loot("30401");
    necklace = loot("30501");
    // The negative luck makes the detail text show a signed value.
    bracelet = loot("30601", -5);
  }

  // Child 0 of a tile holds the item's type and child 1 its name.
  std::string tileText(std::size_t k, std::size_t child) {
    return tile(k).child(child)->getComponent<engine::Text>()->text();
  }
  std::vector<std::string> names(const std::vector<itemData>& items) {
    std::vector<std::string> shown;
    for (const itemData& item : items) {
      shown.push_back(item.name);
    }
    return shown;
  }

  // The sprite an object's icon child shows, or "" when the icon is hidden.
  static std::string iconOf(const engine::GameObject& holder) {
    const engine::GameObject* icon = holder.findChild(itemUI::iconChild);
    if (icon == nullptr) {
      // A missing icon child gets its own marker, so it cannot pass for an icon that is merely
      // hidden.
      return "(no icon)";
    }
    return icon->activeSelf() ? icon->getComponent<engine::Image>()->sprite : "";
  }
  std::vector<std::string> tileIcons() {
    std::vector<std::string> shown;
    for (engine::GameObject* tile : page().itemList) {
      shown.push_back(iconOf(*tile));
    }
    return shown;
  }
  std::vector<std::string> slotIcons() {
    std::vector<std::string> shown;
    for (const engine::GameObject* slot : object(kSlots).children()) {
      shown.push_back(iconOf(*slot));
    }
    return shown;
  }

  itemData sword, robe, crown, necklace, bracelet;
};

TEST_F(inventroyControlTest, ListsTheItemsAndFillsTheSlotsInListOrder) {
  loadJson::Instance().baseData.price = 57;
  // The flags say which items start out equipped, matched by position; items past the end of the
  // flags start unequipped, as other tests here rely on.
  own("bag-list", {sword, robe, crown}, {true, false, true});
  open();

  // Ids, types and names are compared with the server's rows, so the tiles must follow the
  // server's order and not just the local copies.
  const std::vector<itemData> stored = serverItems();
  ASSERT_EQ(page().itemDatas.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(tile(k).activeSelf()) << k;
    EXPECT_EQ(page().itemDatas[k].selfId, static_cast<int>(k));
    EXPECT_EQ(tile(k).getComponent<itemUI>()->Item.selfId, static_cast<int>(k));
    EXPECT_EQ(tile(k).getComponent<itemUI>()->Item.id, stored[k].id);
    EXPECT_EQ(tileText(k, 0), stored[k].type);
    EXPECT_EQ(tileText(k, 1), stored[k].name);
  }
  EXPECT_EQ(tint(0), inventroyControl::red);
  EXPECT_EQ(tint(1), inventroyControl::white);
  EXPECT_EQ(tint(2), inventroyControl::red);
  // The number in held is the item's selfId, not the slot's position: the crown is third in the
  // list but sits in the second slot, because the robe before it is not equipped.
  EXPECT_EQ(slots(), (std::vector<Slot>{held(sword, 0), held(crown, 2), empty(), empty()}));
  EXPECT_EQ(page().equipCount, 4);
  EXPECT_EQ(text(kMoney), "57");
  EXPECT_FALSE(active(kLoading));
  const auto& grid = *object(kContent).getComponent<engine::GridLayoutGroup>();
  EXPECT_FLOAT_EQ(grid.cellSize.x, 720.0f / 5 - grid.spacing.x);
  EXPECT_FLOAT_EQ(grid.cellSize.y, 60);
}

// Each tile shows the picture of its item's kind, and each slot that of the item it holds, in
// step with equipping, taking off and selling.
TEST_F(inventroyControlTest, TilesAndSlotsShowTheIconOfTheirKind) {
  const itemData pill = loot("10101");
  const itemData herb = loot("20101");
  own("bag-icons", {sword, robe, pill, herb}, {false, true});
  open();
  const std::string weapon = itemIcon::spriteFor("武器");
  const std::string cloth = itemIcon::spriteFor("道服");
  EXPECT_EQ(tileIcons(), (std::vector<std::string>{weapon, cloth, itemIcon::spriteFor("丹药"),
                                                   itemIcon::spriteFor("材料")}));
  EXPECT_NE(weapon, cloth);

  struct Step {
    const char* what;
    std::size_t tile;
    std::string_view button;
    std::vector<std::string> slots;
  };
  // The steps build on each other. The robe starts in the first slot, so the sword goes into the
  // second; taking the robe off leaves the sword where it is, and selling the sword empties its
  // slot too.
  const std::vector<Step> steps = {
      {"equip the sword", 0, kEquip, {cloth, weapon, "", ""}},
      {"take the robe off", 1, kEquip, {"", weapon, "", ""}},
      {"sell the equipped sword", 0, kSale, {"", "", "", ""}},
  };
  EXPECT_EQ(slotIcons(), (std::vector<std::string>{cloth, "", "", ""}));
  for (const Step& step : steps) {
    select(step.tile);
    tap(step.button);
    EXPECT_EQ(slotIcons(), step.slots) << step.what;
  }
  // The sword's tile went with the sale, so the list now begins with the robe.
  EXPECT_EQ(tileIcons(), (std::vector<std::string>{cloth, itemIcon::spriteFor("丹药"),
                                                   itemIcon::spriteFor("材料")}));
}

TEST_F(inventroyControlTest, ASelectedItemShowsEveryStatAndTheMatchingLabel) {
  own("bag-detail", {bracelet, sword}, {false, true});
  open();

  select(0);
  // The attack and magic ranges, both defences and the price are all listed, zeros included, so a
  // stat the item lacks still has its line.
  EXPECT_EQ(
      detail(),
      "<b>新手试练第1层\n青竹手镯</b>\n气血: 0\n物攻: 0 - 0 \n法攻: 1 - 2 \n物防: 0 \n法防: 1 "
      "\n幸运值: -5 \n售卖灵石: 14");
  EXPECT_EQ(label(), "装备");
  EXPECT_EQ(page().index, 0);
  // Two keys are kept for a selection: index holds the selfId the page gave the item, and id holds
  // the server's own.
  EXPECT_EQ(page().id, serverItems()[0].id);

  select(1);
  EXPECT_EQ(label(), "卸下");
  EXPECT_EQ(page().index, 1);
  EXPECT_EQ(page().id, serverItems()[1].id);
}

TEST_F(inventroyControlTest, EquipsIntoTheFirstFreeSlotAndTakesOffAgain) {
  own("bag-equip", {sword, robe, crown}, {true, false, false});
  open();
  // Changed only after the page has opened, so finding 33 in the save shows that the equip itself
  // wrote it.
  loadJson::Instance().baseData.price = 33;

  select(2);
  tap(kEquip);
  EXPECT_EQ(slots(), (std::vector<Slot>{held(sword, 0), held(crown, 2), empty(), empty()}));
  EXPECT_EQ(tint(2), inventroyControl::red);
  // Each press of the equip button ends the selection, which is why the test selects again before
  // every further action.
  EXPECT_EQ(label(), "未选中");
  EXPECT_EQ(detail(), "");
  ASSERT_TRUE(saved());
  EXPECT_EQ(saved()->price, 33);
  // The page has already changed at this point while its call may still be under way, so the
  // server is asked only once everything has settled.
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(serverEquips(), (std::vector<std::string>{"1", "0", "1"}));

  // Nothing is selected any more: a second press changes nothing and sends nothing.
  tap(kEquip);
  EXPECT_EQ(http().outstanding(), 0u);
  EXPECT_EQ(slots(), (std::vector<Slot>{held(sword, 0), held(crown, 2), empty(), empty()}));

  select(0);
  EXPECT_EQ(label(), "卸下");
  tap(kEquip);
  // Slots do not close up: the crown stays in the second slot while the first becomes empty.
  EXPECT_EQ(slots(), (std::vector<Slot>{empty(), held(crown, 2), empty(), empty()}));
  EXPECT_EQ(tint(0), inventroyControl::white);
  EXPECT_EQ(label(), "未选中");
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(serverEquips(), (std::vector<std::string>{"0", "0", "1"}));

  // The slot just freed is the first free one again.
  select(1);
  tap(kEquip);
  EXPECT_EQ(slots(), (std::vector<Slot>{held(robe, 1), held(crown, 2), empty(), empty()}));
}

TEST_F(inventroyControlTest, WithEverySlotTakenEquippingShowsTheErrorAndChangesNoSlot) {
  own("bag-full", {sword, robe, crown, necklace, bracelet}, {true, true, true, true});
  open();
  // With the four slots taken by selfIds 0 to 3, the bracelet, selfId 4, has nowhere to go.
  const std::vector<Slot> full{held(sword, 0), held(robe, 1), held(crown, 2), held(necklace, 3)};
  ASSERT_EQ(slots(), full);
  loadJson::Instance().baseData.price = 11;

  select(4);
  tap(kEquip);
  EXPECT_TRUE(active(kError));
  EXPECT_EQ(text(kError), "法宝装配已满,请先卸下已有法宝，再装配");
  EXPECT_EQ(slots(), full);
  EXPECT_EQ(tint(4), inventroyControl::white);
  // A refused equip still runs the rest of the press: the selection is cleared and the save is
  // written, while the tile's tint and the server's flag stay as they were.
  EXPECT_EQ(detail(), "");
  ASSERT_TRUE(saved());
  EXPECT_EQ(saved()->price, 11);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(serverEquips(), (std::vector<std::string>{"1", "1", "1", "1", "0"}));
}

TEST_F(inventroyControlTest, EquippedItemsBeyondTheSlotsStayRedInNoSlotAndCanBeTakenOff) {
  own("bag-surplus", {sword, robe, crown, necklace, bracelet}, {true, true, true, true, true});
  open();
  const std::vector<Slot> full{held(sword, 0), held(robe, 1), held(crown, 2), held(necklace, 3)};
  EXPECT_EQ(slots(), full);
  // The tint follows the item's equipped flag and not the slots, so the fifth item is red although
  // no slot holds it.
  EXPECT_EQ(tint(4), inventroyControl::red);

  select(4);
  EXPECT_EQ(label(), "卸下");
  tap(kEquip);
  EXPECT_EQ(tint(4), inventroyControl::white);
  // Taking off an item that no slot holds must leave the slots alone; here just its flag and tint
  // change.
  EXPECT_EQ(slots(), full);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(serverEquips(), (std::vector<std::string>{"1", "1", "1", "1", "0"}));
}

TEST_F(inventroyControlTest, SellingTheSecondOfThreeThenTheThirdGoesBySelfId) {
  loadJson::Instance().baseData.price = 0;
  own("bag-sale", {sword, robe, crown});
  open();

  select(1);
  tap(kSale);
  // The robe sells for 16, added to a balance of 0. A sale writes the amount with its prefix,
  // whereas opening the page writes the bare number.
  EXPECT_EQ(text(kMoney), "灵石16");
  EXPECT_EQ(detail(), "");
  ASSERT_TRUE(saved());
  EXPECT_EQ(saved()->price, 16);
  ASSERT_EQ(page().itemList.size(), 2u);
  // The sale removes an entry without renumbering: the crown moves from position 2 to position 1
  // and keeps selfId 2, so a position must not be used as a selfId here.
  EXPECT_EQ(page().itemDatas[1].selfId, 2);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(object(kContent).childCount(), 2u);
  EXPECT_EQ(names(serverItems()), (std::vector<std::string>{sword.name, crown.name}));

  // The third item now sits at position 1 but is still selfId 2.
  select(1);
  EXPECT_EQ(page().index, 2);
  tap(kEquip);
  EXPECT_EQ(slots(), (std::vector<Slot>{held(crown, 2), empty(), empty(), empty()}));
  EXPECT_EQ(tint(1), inventroyControl::red);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(serverEquips(), (std::vector<std::string>{"0", "1"}));

  // Selling it while equipped frees its slot.
  select(1);
  EXPECT_EQ(label(), "卸下");
  tap(kSale);
  EXPECT_EQ(slots(), (std::vector<Slot>{empty(), empty(), empty(), empty()}));
  // The crown adds 13 to the earlier 16.
  EXPECT_EQ(text(kMoney), "灵石29");
  EXPECT_EQ(saved()->price, 29);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(names(serverItems()), (std::vector<std::string>{sword.name}));

  // The next visit shows the bare balance and the one item left.
  uiControl::Instance().jumpPage("主页");
  open();
  EXPECT_EQ(text(kMoney), "29");
  ASSERT_EQ(page().itemDatas.size(), 1u);
  EXPECT_EQ(tileText(0, 1), sword.name);
}

// After a sale the remaining items keep their selfIds until the next visit renumbers them: a
// selection from before must not then act on whichever item took over its selfId.
TEST_F(inventroyControlTest, ASelectionDoesNotOutliveTheVisit) {
  loadJson::Instance().baseData.price = 0;
  own("bag-revisit", {sword, robe, crown, necklace});
  open();
  select(1);
  tap(kSale);
  select(1);
  // Position 1 is now the crown, still selfId 2. Reopening numbers the list sword 0, crown 1,
  // necklace 2, so a selection kept from this visit would sell the necklace.
  ASSERT_EQ(page().index, 2);
  ASSERT_TRUE(settleAll());

  uiControl::Instance().jumpPage("主页");
  open();
  // An index of -1 means that nothing is selected, and the sale pressed below must then leave
  // items and balance alone.
  EXPECT_EQ(page().index, -1);
  EXPECT_EQ(detail(), "");
  EXPECT_EQ(label(), "未选中");
  tap(kSale);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kMoney), "16");
  EXPECT_EQ(names(serverItems()),
            (std::vector<std::string>{sword.name, crown.name, necklace.name}));
  EXPECT_EQ(page().itemDatas.size(), 3u);
}

TEST_F(inventroyControlTest, ATapOutsideTheControlsClearsTheSelection) {
  loadJson::Instance().baseData.price = 5;
  own("bag-deselect", {sword, robe});
  open();
  engine::Input& input = engine().input();
  // Presses at a point on the screen instead of on a named object, so finding what lies under the
  // pointer is tested as well. The step lets the page handle the press and release.
  const auto tapAt = [&](engine::Vector2 point) {
    input.press(point);
    input.release();
    engine().step(0.02f);
  };

  // Where the first tile is drawn, in the first frame after the list arrived: the list's top
  // left, inside the list panel's padding.
  tapAt({144, 742});
  EXPECT_EQ(page().index, 0);
  EXPECT_NE(detail(), "");

  // The title is no control.
  tapAt({100, 80});
  EXPECT_EQ(page().index, -1);
  EXPECT_EQ(detail(), "");
  // With the selection gone neither button may send a call, so the count of outstanding requests
  // is checked without settling first.
  tap(kEquip);
  tap(kSale);
  EXPECT_EQ(http().outstanding(), 0u);
  EXPECT_EQ(text(kMoney), "5");
  EXPECT_EQ(page().itemDatas.size(), 2u);
  EXPECT_EQ(slots(), (std::vector<Slot>{empty(), empty(), empty(), empty()}));
}

TEST_F(inventroyControlTest, LeavingThePageRemovesTheTileClickActions) {
  own("bag-leave", {sword, robe});
  open();
  const auto clicks = [this](std::size_t k) {
    return tile(k).getComponent<engine::Button>()->onClick.size();
  };
  // One action for each tile is the rule: leaving takes it off and opening puts it back. Were it
  // left in place, the second visit would find two and one click would act twice.
  EXPECT_EQ(clicks(0), 1u);
  uiControl::Instance().jumpPage("主页");
  EXPECT_EQ(clicks(0), 0u);
  EXPECT_EQ(clicks(1), 0u);
  open();
  EXPECT_EQ(clicks(0), 1u);
  EXPECT_EQ(clicks(1), 1u);
}

TEST_F(inventroyControlTest, CellsAreAFifthOfThePageLessTheHorizontalSpacing) {
  object(kPage).setSize({1000, 1280});
  auto& grid = *object(kContent).getComponent<engine::GridLayoutGroup>();
  // The width comes to 1000 / 5 - 10 = 190. The large vertical spacing would show up if it were
  // wrongly taken off the height, which stays 60.
  grid.spacing = {10, 96};
  own("bag-grid", {sword});
  open();
  EXPECT_FLOAT_EQ(grid.cellSize.x, 190);
  EXPECT_FLOAT_EQ(grid.cellSize.y, 60);
}

TEST_F(inventroyControlTest, AFailedQueryTakesTheOverlayAwayAndKeepsTheTiles) {
  // Both errors are announced before they happen: the first is the failed call itself, the second
  // the page's report of it.
  expectLogError("/system/my/searchItemById failed: no reply");
  expectLogError("inventroyControl: the item query failed: 无法连接服务器");
  own("bag-failed", {sword});
  // This first visit succeeds, so there is a tile that the failed one can keep.
  open();
  uiControl::Instance().jumpPage("主页");
  ASSERT_TRUE(settleAll());
  // Nothing listens there.
  apiControl::Instance().searchItemById.uri = "http://127.0.0.1:1/system/my/searchItemById";
  engine::Log::Capture log;
  open();
  // A failed query has to end the loading overlay just as a reply does, or the page would stay
  // covered.
  EXPECT_FALSE(active(kLoading));
  EXPECT_TRUE(tile(0).activeSelf());
  EXPECT_EQ(tileText(0, 1), sword.name);
  EXPECT_FALSE(log.errors().empty());
}

}  // namespace
