/*
 * Fetches the character's items whenever the page is enabled and shows them in reusable tiles,
 * with the equipped ones also in the slots. Tapping a tile runs aa, which records the selection,
 * fills in the details and sets the equip button's label; equipButton and saleButton then act on
 * that selection. An item lives in two copies, one in itemDatas and one in its tile's itemUI,
 * which have to change together. Slots refer to items by selfId, written as the name of the slot's
 * label object. Changes appear on the page without waiting for the server's reply.
 */
#include "adventure/inventroyControl.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "adventure/itemUI.h"
#include "api/ApiClient.h"
#include "api/Pending.h"
#include "api/Result.h"
#include "api/ResultItemData.h"
#include "api/apiControl.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/LayoutFields.h"
#include "platform/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/GridLayoutGroup.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/tooltip.h"

namespace {

// The first text widget of the object: its own, else its children's depth-first.
engine::Text* firstText(engine::GameObject* object) {
  return object != nullptr ? object->getComponentInChildren<engine::Text>() : nullptr;
}

void write(engine::Text* widget, std::string text) {
  if (widget != nullptr) {
    widget->setText(std::move(text));
  }
}

void tint(engine::GameObject* tile, const engine::Color& color) {
  if (auto* image = tile != nullptr ? tile->getComponent<engine::Image>() : nullptr) {
    image->color = color;
  }
}

// A slot's label: named after what it holds, showing it in the given colour.
void mark(engine::GameObject* slotLabel, std::string name, std::string text,
          const engine::Color& color) {
  if (slotLabel == nullptr) {
    return;
  }
  slotLabel->setName(std::move(name));
  if (engine::Text* widget = firstText(slotLabel)) {
    widget->setText(std::move(text));
    widget->color = color;
  }
}

// The label object's name is what putOn searches for, so emptying a slot also makes it available
// again.
void emptySlot(engine::GameObject* slotLabel) {
  mark(slotLabel, inventroyControl::freeSlot, inventroyControl::freeSlot, inventroyControl::white);
  itemUI::showIcon(slotLabel != nullptr ? slotLabel->parent() : nullptr, nullptr);
}

// Slot names are decimal selfIds: the item with selfId 4 is held by the slot whose label is named
// "4".
bool holds(const engine::GameObject* slotLabel, int selfId) {
  return slotLabel != nullptr && slotLabel->name() == std::to_string(selfId);
}

void fillSlot(engine::GameObject* slotLabel, const itemData& item) {
  mark(slotLabel, std::to_string(item.selfId), item.name, inventroyControl::red);
  itemUI::showIcon(slotLabel != nullptr ? slotLabel->parent() : nullptr, &item.type);
}

// The result is never empty, since it always carries the markup and captions; the buttons rely on
// this when they take an empty details text as no selection.
std::string details(const itemData& d) {
  const auto n = [](int value) { return std::to_string(value); };
  return "<b>" + d.name + "</b>\n气血: " + n(d.hp) + "\n物攻: " + n(d.dc1) + " - " + n(d.dc2) +
         " \n法攻: " + n(d.mc1) + " - " + n(d.mc2) + " \n物防: " + n(d.ac) +
         " \n法防: " + n(d.mac) + " \n幸运值: " + n(d.lucky) + " \n售卖灵石: " + n(d.price);
}

}  // namespace

void inventroyControl::configure(engine::LayoutFields& fields) {
  const auto object = [&fields](const char* key, engine::GameObject*& member) {
    fields.object(key, [&member](engine::GameObject* found) { member = found; });
  };
  const auto component = [&fields]<class T>(const char* key, engine::Ref<T>& member) {
    fields.object(key, [&member](engine::GameObject* found) { member = found->getComponent<T>(); });
  };
  object("contentPanel", contentPanel);
  object("item", item);
  object("equipPanel", equipPanel);
  component("t", t);
  component("euqip", euqip);
  component("sale", sale);
  component("money", money);
  component("gg", gg);
}

void inventroyControl::awake() {
  // Counted once here, and the slot loops run up to this number. slotLabel still checks the
  // panel's present child count, so a slot that has gone gives null.
  equipCount = equipPanel != nullptr ? static_cast<int>(equipPanel->childCount()) : 0;
  // The handlers hold a Ref and test it on each click, rather than keeping a bare pointer to the
  // page.
  const engine::Ref<inventroyControl> self = this;
  if (engine::Button* button = euqip.get()) {
    button->onClick.add([self] {
      if (inventroyControl* page = self.get()) {
        page->equipButton();
      }
    });
  }
  if (engine::Button* button = sale.get()) {
    button->onClick.add([self] {
      if (inventroyControl* page = self.get()) {
        page->saleButton();
      }
    });
  }
}

// Slots are emptied before the fetch because showItems only fills them, from slot 0 on, and clears
// none.
void inventroyControl::onEnable() {
  // The fetch renumbers the selfIds, so a selection kept from the last visit could name
  // another item than the one shown.
  index = -1;
  write(t.get(), "");
  setLabel(noneLabel);
  for (int s = 0; s < equipCount; ++s) {
    emptySlot(slotLabel(s));
  }
  loadJson& data = loadJson::Instance();
  write(money.get(), std::to_string(data.baseData.price));
  apiControl& api = apiControl::Instance();
  api.searchItemById.setBody(data.userData);
  const engine::Ref<inventroyControl> self = this;
  ApiClient::Post<ResultItemData>(api.searchItemById)
      .Then([self](const ResultItemData& reply) {
        if (inventroyControl* page = self.get()) {
          page->showItems(reply.data);
        }
        tooltip::Instance().loading(false);
      })
      .Catch([](const std::string& message) {
        // The tiles keep what they showed; the overlay must not stay over the page for good.
        engine::Log::error("inventroyControl: the item query failed: " + message);
        tooltip::Instance().loading(false);
      });
  tooltip::Instance().loading(true);
}

// showItems adds a click handler to each tile in use on every fetch. Without this removal, a tile
// reused on the next visit would run its old handlers as well as the new one.
void inventroyControl::onDisable() {
  for (engine::GameObject* tile : itemList) {
    if (auto* button = tile->getComponent<engine::Button>()) {
      button->onClick.removeAll();
    }
  }
}

void inventroyControl::update() {
  const engine::Input& input = engine::Engine::current().input();
  // A press with no control selected drops the selection. With index at -1, both buttons return
  // early until a tile is tapped again.
  if (input.pointerDown() && input.selected() == nullptr) {
    index = -1;
    write(t.get(), "");
  }
}

void inventroyControl::showItems(const std::vector<itemData>& items) {
  itemDatas = items;
  i = 0;
  if (item == nullptr || contentPanel == nullptr) {
    engine::Log::error("inventroyControl: the tile template or its panel is not set");
    return;
  }
  // Tiles are created only for the shortfall and otherwise reused. With 12 tiles and 9 items, none
  // is added and tiles 9 to 11 are hidden below.
  while (itemList.size() < itemDatas.size()) {
    itemList.push_back(&engine::instantiate(*item, *contentPanel));
  }
  const engine::Ref<inventroyControl> self = this;
  for (std::size_t k = 0; k < itemList.size(); ++k) {
    engine::GameObject* tile = itemList[k];
    if (k >= itemDatas.size()) {
      tile->setActive(false);
      continue;
    }
    tile->setActive(true);
    itemData& shown = itemDatas[k];
    // The selfId is the item's position at fetch time. It has to be set before SetItem, which
    // copies the item into the tile, and before fillSlot, which names the slot after it.
    shown.selfId = static_cast<int>(k);
    auto* ui = tile->getComponent<itemUI>();
    if (ui != nullptr) {
      ui->SetItem(shown);
    }
    if (auto* button = tile->getComponent<engine::Button>()) {
      // The tile's own item as it stands at the click, equip flag included.
      button->onClick.add([self, shownBy = engine::Ref<itemUI>(ui)] {
        inventroyControl* page = self.get();
        if (page != nullptr && shownBy) {
          page->aa(shownBy->Item);
        }
      });
    }
    write(firstText(tile->child(0)), shown.type);
    write(firstText(tile->child(1)), shown.name);
    if (shown.equip == "1") {
      tint(tile, red);
      // An equipped item beyond the slots (the server may list more) stays red in no slot.
      if (i < equipCount) {
        fillSlot(slotLabel(i), shown);
        ++i;
      }
    } else {
      tint(tile, white);
    }
  }
  if (engine::GridLayoutGroup* grid = gg.get()) {
    // Takes the spacing off each column's share: a page 750 wide with spacing 10 gives 750 / 5 -
    // 10 = 140, and five such cells with four gaps need 740.
    grid->cellSize = {gameObject()->size().x / gridColumns - grid->spacing.x, tileHeight};
    // Placed now, not after the next frame's updates: a tap in that frame must hit its tile.
    grid->arrange();
  }
}

// Keeps both identifiers: index finds the item, its tile and its slot on the page, while id picks
// the entry to delete on the server. The label set here also decides what equipButton will do.
void inventroyControl::aa(const itemData& iData) {
  id = iData.id;
  index = iData.selfId;
  setLabel(iData.equip == "1" ? takeOffLabel : equipLabel);
  write(t.get(), details(iData));
}

void inventroyControl::equipButton() {
  // The details text is part of the selection state. Both buttons blank it when done but leave
  // index as it was, so this test is what stops a second press from acting on the same item again.
  if (index == -1 || !t || t->text().empty()) {
    return;
  }
  const std::optional<std::size_t> k = positionOf(index);
  itemUI* ui = k && *k < itemList.size() ? itemList[*k]->getComponent<itemUI>() : nullptr;
  if (ui != nullptr) {
    // The label chooses the direction: equipLabel puts the item on, and any other text takes it
    // off.
    if (label() != equipLabel) {
      takeOff(*k, ui->Item);
    } else {
      putOn(*k, ui->Item);
    }
  }
  write(t.get(), "");
  loadJson::Instance().SaveInvenTory();
}

// Looks for the slot by the item's selfId, stopping at the first match.
void inventroyControl::takeOff(std::size_t k, itemData& shown) {
  engine::GameObject* holding = nullptr;
  for (int s = 0; s < equipCount && holding == nullptr; ++s) {
    if (holds(slotLabel(s), shown.selfId)) {
      holding = slotLabel(s);
    }
  }
  // An equipped item that no slot holds (more came from the server than there are slots)
  // is taken off all the same; otherwise it could never be.
  if (holding == nullptr && shown.equip != "1") {
    return;
  }
  // holding may still be null here, for an equipped item without a slot; emptySlot then changes
  // nothing and the rest goes on as usual.
  emptySlot(holding);
  tint(itemList[k], white);
  storeEquip(k, shown, "0");
  setLabel(noneLabel);
}

// Uses the first free slot. When there is none, the item, its tile and the button's label stay as
// they are, and the message appears only if the panel has slots at all.
void inventroyControl::putOn(std::size_t k, itemData& shown) {
  for (int s = 0; s < equipCount; ++s) {
    engine::GameObject* candidate = slotLabel(s);
    if (candidate != nullptr && candidate->name() == freeSlot) {
      fillSlot(candidate, shown);
      tint(itemList[k], red);
      storeEquip(k, shown, "1");
      setLabel(noneLabel);
      return;
    }
  }
  if (equipCount > 0) {
    tooltip::Instance().openError(slotsFull);
  }
}

void inventroyControl::storeEquip(std::size_t k, itemData& shown, const char* equip) {
  // shown is the tile's own copy. aa reads the flag from it at the next tap, so changing only the
  // list entry would leave the button with the wrong label.
  shown.equip = equip;
  itemDatas[k].equip = equip;
  // The reply is not examined: the page keeps its picture whatever the server says.
  apiControl& api = apiControl::Instance();
  api.updateItem.setBody(shown);
  ApiClient::Post<Result>(api.updateItem);
}

void inventroyControl::saleButton() {
  if (index == -1 || !t || t->text().empty()) {
    return;
  }
  const std::optional<std::size_t> k = positionOf(index);
  if (!k) {
    return;
  }
  const itemData sold = itemDatas[*k];
  // Frees the sold item's slot while its selfId is still at hand; otherwise the slot would go on
  // naming an item that is no longer listed.
  for (int s = 0; s < equipCount; ++s) {
    if (holds(slotLabel(s), sold.selfId)) {
      emptySlot(slotLabel(s));
    }
  }
  loadJson& data = loadJson::Instance();
  data.baseData.price += sold.price;
  write(money.get(), "灵石" + std::to_string(data.baseData.price));
  // Finds the entry by server id, unlike the selfId lookup above. This must come before the erase
  // below, because the request body is filled from the entry in the list.
  const auto selected = std::find_if(itemDatas.begin(), itemDatas.end(),
                                     [this](const itemData& entry) { return entry.id == id; });
  if (selected != itemDatas.end()) {
    apiControl& api = apiControl::Instance();
    api.deleteItem.setBody(*selected);
    ApiClient::Post<Result>(api.deleteItem);
  }
  // The item and its tile are removed at the same position, which keeps the two lists parallel.
  // The remaining items keep their selfIds, so slots named after them still match.
  itemDatas.erase(itemDatas.begin() + static_cast<std::ptrdiff_t>(*k));
  if (*k < itemList.size()) {
    // The tile itself, not the panel's child at k: one destroyed earlier this frame is still
    // a child until the frame ends.
    itemList[*k]->destroy();
    itemList.erase(itemList.begin() + static_cast<std::ptrdiff_t>(*k));
  }
  write(t.get(), "");
  // Written at once, so that quitting before the next save keeps the spirit stones.
  data.SaveInvenTory();
}

// After a sale a selfId no longer equals the position: with 0, 1 and 2 listed, selling 1 leaves
// selfId 2 at position 1. Callers therefore search here instead of using index directly.
std::optional<std::size_t> inventroyControl::positionOf(int selfId) const {
  const auto found =
      std::find_if(itemDatas.begin(), itemDatas.end(),
                   [selfId](const itemData& entry) { return entry.selfId == selfId; });
  if (found == itemDatas.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(found - itemDatas.begin());
}

// Null stands for a missing panel, slot or label; mark, holds and putOn each test for it.
engine::GameObject* inventroyControl::slotLabel(std::size_t s) const {
  if (equipPanel == nullptr || s >= equipPanel->childCount()) {
    return nullptr;
  }
  engine::GameObject* slot = equipPanel->child(s);
  return slot->childCount() > 0 ? slot->child(0) : nullptr;
}

// Gives an empty string when the button or its text is missing, which equipButton treats as a
// label other than equipLabel.
std::string inventroyControl::label() const {
  engine::Text* widget = euqip ? firstText(euqip->gameObject()) : nullptr;
  return widget != nullptr ? widget->text() : std::string();
}

void inventroyControl::setLabel(const std::string& text) {
  write(euqip ? firstText(euqip->gameObject()) : nullptr, text);
}
