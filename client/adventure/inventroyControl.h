#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/itemData.h"
#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace engine {
class Button;
class GameObject;
class GridLayoutGroup;
class Text;
}  // namespace engine

// The inventory page: the character's items as the server holds them, in tiles; the selected
// item's details; equipping into the treasure slots and taking off again; selling for spirit
// stones.
class inventroyControl : public engine::Cloneable<inventroyControl> {
 public:
  // The scene-object name and the text of a free slot.
  static constexpr const char* freeSlot = "尚未装备";
  static constexpr const char* equipLabel = "装备";
  static constexpr const char* takeOffLabel = "卸下";
  static constexpr const char* noneLabel = "未选中";
  static constexpr const char* slotsFull = "法宝装配已满,请先卸下已有法宝，再装配";
  static constexpr engine::Color red{255, 0, 0, 255};
  static constexpr engine::Color white{255, 255, 255, 255};
  static constexpr int gridColumns = 5;
  static constexpr float tileHeight = 60;

  // The items of the last fetch, in the server's order; shrinks when one is sold.
  std::vector<itemData> itemDatas;
  // The tiles, parallel to itemDatas; only grows, tiles beyond the items are hidden.
  std::vector<engine::GameObject*> itemList;
  engine::GameObject* contentPanel = nullptr;
  // The tile template: child 0 the type, child 1 the name; a Button, an Image, an itemUI.
  engine::GameObject* item = nullptr;
  engine::Ref<engine::Text> t;
  engine::Ref<engine::Button> euqip;
  engine::Ref<engine::Button> sale;
  // selfId of the selected item; -1 when nothing is selected.
  int index = -1;
  // One child per slot; each slot's child 0 is named after the selfId it holds, or freeSlot.
  engine::GameObject* equipPanel = nullptr;
  int equipCount = 0;
  engine::Ref<engine::Text> money;
  engine::Ref<engine::GridLayoutGroup> gg;
  // The next slot to fill while a fetched list is shown.
  int i = 0;
  // Server id of the selected item.
  int id = -1;

  // Selects an item: the click action of its tile.
  void aa(const itemData& iData);
  void equipButton();
  void saleButton();

  void configure(engine::LayoutFields& fields) override;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  // A tap outside every control clears the selection.
  void update() override;

 private:
  void showItems(const std::vector<itemData>& items);
  void takeOff(std::size_t k, itemData& shown);
  void putOn(std::size_t k, itemData& shown);
  // Sets the equip flag of item k, in the list and on its tile, and stores it on the server.
  void storeEquip(std::size_t k, itemData& shown, const char* equip);
  std::optional<std::size_t> positionOf(int selfId) const;
  // Child 0 of slot s, or nothing when the slot has none.
  engine::GameObject* slotLabel(std::size_t s) const;
  std::string label() const;
  void setLabel(const std::string& text);
};
