#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/inventroyControl.h"
#include "api/Result.h"
#include "api/ResultItemData.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/PersonData.h"
#include "data/itemData.h"
#include "data/loadJson.h"
#include "platform/Files.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

// The inventory page of the shipped layout over the real game server: a character whose
// items entered through the server's insert route, as found loot does.
class InventoryScene : public GameScene {
 protected:
  static constexpr std::string_view kPage = "Canvas/背包";
  static constexpr std::string_view kEquip = "Canvas/背包/euqip";
  static constexpr std::string_view kSale = "Canvas/背包/sale";
  static constexpr std::string_view kMoney = "Canvas/背包/money";
  static constexpr std::string_view kDetail = "Canvas/背包/详情/t";
  static constexpr std::string_view kSlots = "Canvas/背包/equipPanel";
  static constexpr std::string_view kContent = "Canvas/背包/列表/content";
  static constexpr std::string_view kError = "Canvas/通用信息组件/topDownError";
  static constexpr std::string_view kLoading = "Canvas/通用信息组件/Loading";

  // A loot item of the template: found on the first floor of 新手试练, with that luck.
  static itemData loot(const std::string& itemId, int lucky = 0) {
    loadJson& data = loadJson::Instance();
    if (data.items.empty()) {
      data.dataInit();
    }
    itemData item;
    for (const itemData& pattern : data.items) {
      if (pattern.itemId == itemId) {
        item = pattern;
      }
    }
    EXPECT_EQ(item.itemId, itemId) << "no item template " << itemId;
    item.name = "新手试练第1层\n" + item.name;
    item.lucky = lucky;
    item.equip = "0";
    return item;
  }

  // A new character owning the items, those marked equipped stored so on the server.
  void own(const std::string& account, const std::vector<itemData>& items,
           const std::vector<bool>& equipped = {}) {
    PersonData person = createCharacter(account, "青玄");
    for (const itemData& item : items) {
      const Result inserted = post<Result>("/system/my/insertItem", item);
      ASSERT_EQ(inserted.code, 200) << inserted.msg;
    }
    std::vector<itemData> stored = serverItems();
    ASSERT_EQ(stored.size(), items.size());
    for (std::size_t k = 0; k < equipped.size(); ++k) {
      if (equipped[k]) {
        stored[k].equip = "1";
        ASSERT_EQ(post<Result>("/system/my/updateItem", stored[k]).code, 200);
      }
    }
    loadJson::Instance().userData = person;
  }

  // Opens the page and waits for its item query.
  void open() {
    uiControl::Instance().jumpPage("背包");
    ASSERT_TRUE(settleAll());
  }

  std::vector<itemData> serverItems() {
    return post<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
  }
  // The server's equip flag of each item, in its order.
  std::vector<std::string> serverEquips() {
    std::vector<std::string> flags;
    for (const itemData& item : serverItems()) {
      flags.push_back(item.equip);
    }
    return flags;
  }

  inventroyControl& page() { return *object(kPage).getComponent<inventroyControl>(); }
  engine::GameObject& tile(std::size_t k) { return *page().itemList.at(k); }
  void select(std::size_t k) { tile(k).getComponent<engine::Button>()->click(); }
  engine::Color tint(std::size_t k) { return tile(k).getComponent<engine::Image>()->color; }
  std::string detail() { return text(kDetail); }
  std::string label() { return text(kEquip); }

  // What each slot's label holds: its object's name, its text and whether it shows red.
  struct Slot {
    std::string name;
    std::string text;
    bool red = false;
    friend bool operator==(const Slot&, const Slot&) = default;
  };
  std::vector<Slot> slots() {
    std::vector<Slot> shown;
    for (engine::GameObject* slot : object(kSlots).children()) {
      const engine::GameObject* label = slot->child(0);
      const auto* widget = label->getComponent<engine::Text>();
      shown.push_back({label->name(), widget->text(), widget->color == inventroyControl::red});
    }
    return shown;
  }
  static Slot held(const itemData& item, int selfId) {
    return {std::to_string(selfId), item.name, true};
  }
  static Slot empty() { return {"尚未装备", "尚未装备", false}; }

  // The save record as the save file holds it now.
  std::optional<BaseData> saved() {
    const auto contents =
        engine::Files::readText(engine().files().persistentDataPath() + loadJson::saveFileName);
    if (!contents) {
      return std::nullopt;
    }
    return RecordJson::fromText<BaseData>(*contents).value;
  }
};
