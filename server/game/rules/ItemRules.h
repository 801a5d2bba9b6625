#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/TokenBucket.h"
#include "game/Character.h"
#include "game/StoredItem.h"
#include "game/rules/Verdict.h"
#include "rules/EquipmentSlot.h"
#include "rules/RuleBook.h"

// The bag: what a found item may be, how fast and how many a character keeps, and that only its
// owner puts an item on or throws it away.
struct ItemRules {
  static constexpr std::size_t kMaxName = 64;  // code points
  // Items one character may hold: a bag that stays quick to list, and more than a player keeps.
  static constexpr std::int64_t kMaxItems = 300;

  // A found item as the client tells it: its template, the luck and stats its roll gave (those
  // sent) and its name when sent.
  struct Loot {
    std::string itemId;
    int lucky = 0;
    std::map<std::string, int> stats;
    std::optional<std::string> name;
  };
  // The item built from its template: the fields to store and the stat points its roll added.
  struct Found {
    Verdict verdict;
    nlohmann::json fields;
    std::string itemId;
    std::int64_t bonus = 0;
  };
  // What the request alone decides: a known template, a roll its slot allows, a name that ends in
  // the template's.
  static Found found(const Loot& loot, const RuleBook& rules);
  // Whether the character may keep it, holding `held` items already: loot of a map its level
  // enters, no richer than that map's deepest floor, a bag not full, and no faster than battles
  // yield loot (a refusal spends nothing of the pace).
  static Verdict admit(Character& character, const Found& item, std::int64_t held,
                       const RuleBook& rules, const TokenBucket::Rate& pace, double at);

  // What a rule does to one stored item.
  struct Change {
    Verdict verdict;
    enum class Act { none, wear, remove } act = Act::none;
    std::string equip;  // with Act::wear
  };
  // Putting an item on ("1": equipment only) or taking it off ("0"), by the item's owner.
  static Change wearing(const std::optional<StoredItem>& item, std::int64_t account,
                        const std::string& equip);
  // Throwing an item away, by its owner.
  static Change removal(const std::optional<StoredItem>& item, std::int64_t account);
};
