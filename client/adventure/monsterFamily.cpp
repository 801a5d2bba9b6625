#include "adventure/monsterFamily.h"

#include <array>
#include <string_view>
#include <utility>

const std::string monsterFamily::fighterPortrait = "portrait-fighter";

const std::string& monsterFamily::portraitFor(const std::string& monsterName) {
  // The first family with a word in the name wins: 血煞魔将 is a warrior before a demon, 噬魂魔蛛
  // a spider before a ghost, so the order matters.
  static const std::array<std::pair<std::string_view, std::string>, 11> kFamilies{{
      {"兔", "portrait-hare"},
      {"鸡鹤鹰", "portrait-fowl"},
      {"狼狐豹", "portrait-wolf"},
      {"蛇龙蛟", "portrait-snake"},
      {"猿魈", "portrait-ape"},
      {"熊牛兽", "portrait-beast"},
      {"蝶蛛蝠", "portrait-insect"},
      {"匪兵将", "portrait-warrior"},
      {"树藤", "portrait-plant"},
      {"魂灵鬼心", "portrait-ghost"},
      {"", "portrait-demon"},
  }};
  // Each word is one three-byte character of UTF-8.
  for (const auto& [words, sprite] : kFamilies) {
    for (std::size_t at = 0; at + 3 <= words.size(); at += 3) {
      if (monsterName.find(words.substr(at, 3)) != std::string::npos) {
        return sprite;
      }
    }
  }
  return kFamilies.back().second;
}
