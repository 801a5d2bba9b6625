/*
 * Decides what may happen to bag items and leaves storing the outcome to the caller. A found item
 * goes through found, which builds it from its template, and then through admit, which weighs the
 * resulting itemId and bonus against the character. admit does not look at the verdict inside
 * Found, so the caller checks that first. wearing and removal only return the act to carry out;
 * admit alone edits the character, through its loot bucket.
 */
#include "game/rules/ItemRules.h"

#include <algorithm>

#include "text/NameRules.h"
#include "text/Utf8.h"

ItemRules::Found ItemRules::found(const Loot& loot, const RuleBook& rules) {
  Found found;
  const nlohmann::json* pattern = rules.itemTemplate(loot.itemId);
  if (!pattern) {
    found.verdict = {400, "未知的物品"};
    return found;
  }
  const Verdict badStats{400, "物品属性不合法"};
  nlohmann::json& item = found.fields = *pattern;
  // These fields belong to one stored item, not to the template, so the copy must not carry the
  // template's values.
  for (const char* field : {"id", "userId", "selfId", "equip"}) {
    item.erase(field);
  }
  if (loot.lucky < -100 || loot.lucky > 100) {
    found.verdict = badStats;
    return found;
  }
  const std::string itemId = (*pattern)["itemId"].get<std::string>();
  found.itemId = itemId;
  // Only equipment is worn, so only equipment carries the luck its roll gave; pills and
  // materials keep their template's.
  if (isEquipment(itemId)) {
    item["lucky"] = loot.lucky;
  }
  const EquipmentSlot* slot = equipmentSlot(itemId);
  // In 64 bits: seven stats of up to 2^31 each cannot wrap.
  for (std::string_view statName : kItemStats) {
    const std::string stat(statName);
    int base = pattern->value(stat, 0);
    auto sent = loot.stats.find(stat);
    int value = sent == loot.stats.end() ? base : sent->second;
    bool mayRise = slot && raises(*slot, stat);
    // A stat never drops below the template's, and rises only where the slot allows it. A base of
    // 10 sent as 14 adds 4 to the bonus that admit later limits.
    if (value < base || (value > base && !mayRise)) {
      found.verdict = badStats;
      return found;
    }
    found.bonus += std::int64_t{value} - base;
    item[stat] = value;
  }
  if (slot) {
    item["type"] = std::string(slot->type);
  }
  // Loot names carry where they were found before the template's name.
  std::string baseName = pattern->value("name", "");
  std::string name = loot.name.value_or(baseName);
  auto points = Utf8::decode(name);
  bool controls = points && std::any_of(points->begin(), points->end(), [](const Utf8::Point& p) {
                    return p.point != '\n' && NameRules::isInvisible(p.point);
                  });
  // The length test comes before compare because the subtraction is unsigned and would wrap for a
  // name shorter than the template's. For a template named Sword, "Cave Sword" passes and "Sword
  // Cave" does not.
  if (!points || points->size() > kMaxName || controls || name.size() < baseName.size() ||
      name.compare(name.size() - baseName.size(), baseName.size(), baseName) != 0) {
    found.verdict = {400, "物品名称不合法"};
    return found;
  }
  item["name"] = name;
  found.verdict = {200, "成功"};
  return found;
}

Verdict ItemRules::admit(Character& c, const Found& item, std::int64_t held, const RuleBook& rules,
                         const TokenBucket::Rate& pace, double at) {
  auto most = rules.maxLootBonus(item.itemId, c.level);
  if (!most) {
    return {403, "境界不够，无法获得此物品"};
  }
  if (item.bonus > *most) {
    return {400, "物品属性不合法"};
  }
  if (held >= kMaxItems) {
    return {403, "背包已满，请先出售物品"};
  }
  // Taken last, since a successful take spends from the bucket: an item refused for level, bonus
  // or a full bag costs no pace.
  if (!c.loot.take(pace, at)) {
    return {429, "拾取过快，请稍后再试"};
  }
  return {200, "成功"};
}

ItemRules::Change ItemRules::wearing(const std::optional<StoredItem>& item, std::int64_t account,
                                     const std::string& equip) {
  if (equip != "0" && equip != "1") {
    return {{400, "装备状态不合法"}, Change::Act::none, {}};
  }
  // Only equipment is put on; anything may be taken off.
  if (!item || item->owner != account || (equip == "1" && !isEquipment(item->itemId))) {
    return {{404, "物品不存在或不能装备"}, Change::Act::none, {}};
  }
  return {{200, "成功"}, Change::Act::wear, equip};
}

ItemRules::Change ItemRules::removal(const std::optional<StoredItem>& item, std::int64_t account) {
  if (!item || item->owner != account) {
    return {{404, "物品不存在"}, Change::Act::none, {}};
  }
  return {{200, "成功"}, Change::Act::remove, {}};
}
