#pragma once

#include <cstddef>
#include <string>

// Script lines for the battle page and the inventory. Waits are in game seconds; within is the
// limit of those that wait on a server's reply.
struct FightLines {
  static inline const std::string healthCard = "Canvas/历练/playerPanel/player/血条/数值";
  static inline const std::string tile = "Canvas/背包/列表/content/#";

  // Script lines from the main page that open the battle page until its fighter shows.
  static std::string openBattle(int within) {
    return "tap Canvas/主页/底栏/历练\nuntil " + healthCard + " ^[0-9]+/[0-9]+$ " +
           std::to_string(within) + "\n";
  }

  // Script lines that open the battle page on map 1, keep it on its first floor (its monsters
  // cannot kill the character that seed 11 rolls: 47 health, attack 4 - 10) and fight until an
  // item drops.
  static std::string fightUntilADrop(int within) {
    return openBattle(within) +
           "tap Canvas/历练/自动/Toggle\n"
           "until Canvas/历练/日志/Battle 在你手中呈现 900\n"
           // The log empties when the next battle starts; the found item is saved by then.
           "until Canvas/历练/日志/Battle ^$ 60\n";
  }

  // Script lines that wait until the battle page's fighter has the most health given.
  static std::string health(int most, int within) {
    return "until " + healthCard + " ^-?[0-9]+/" + std::to_string(most) + "$ " +
           std::to_string(within) + "\n";
  }

  // Script lines that wait for the battle's first death dialog of the run (its text stays when
  // the dialog closes).
  static std::string death() {
    return "until Canvas/通用信息组件/checkFrame 一声惨叫响彻天际 6000\n";
  }

  // Script lines from the main page: on the inventory, equip the tile at equipped (whose details
  // show its vitality) and sell the tile at sold, which leaves the balance given; then open the
  // inventory again until the server's list holds the equipped item in the first slot, and go
  // back to the main page.
  static std::string equipAndSell(std::size_t equipped, int vitality, std::size_t sold, int balance,
                                  int within) {
    const std::string limit = " " + std::to_string(within) + "\n";
    return "tap Canvas/主页/底栏/背包\n"
           "until " +
           tile + std::to_string(sold) + "/name 层" + limit + "tap " + tile +
           std::to_string(equipped) +
           "\nexpect Canvas/背包/详情/t 气血: " + std::to_string(vitality) +
           "\\n\n"
           "tap Canvas/背包/euqip\n"
           "expect Canvas/背包/euqip ^未选中$\n"
           "tap " +
           tile + std::to_string(sold) +
           "\n"
           "tap Canvas/背包/sale\n"
           "expect Canvas/背包/money ^灵石" +
           std::to_string(balance) +
           "$\n"
           "tap Canvas/背包/返回\n"
           // The equip and the sale are posted without a reply the page shows, on the HTTP
           // workers side by side with later calls: let both land before the bag is fetched.
           "wait 200\n"
           "tap Canvas/主页/底栏/背包\n"
           "until Canvas/背包/equipPanel/#0/#0 层" +
           limit + "tap Canvas/背包/返回\n";
  }
};
