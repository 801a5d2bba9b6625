#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// What a new character's roll may give. The character page rolls from these tables and the game
// server refuses a character outside them, so the two can never disagree.

// One draw of the roll, in roll order: a whole number from low to high, both included.
struct CreationDraw {
  std::string_view field;
  int low;
  int high;
};

// The innate physiques, by number. A character stores the physique's name.
inline constexpr std::array<std::string_view, 32> kPhysiques = {
    "凡体",     "本源之体",   "大道之体", "三千道体",   "空间之体", "先天道体",   "先天道胎",
    "法则之体", "星辰之体",   "轮回之体", "吞噬之体",   "寂灭之体", "造化神体",   "玄黄之体",
    "涅盘之体", "永恒之体",   "杀戮之体", "九阳之体",   "绝阴道体", "虚空神体",   "大日雷体",
    "绝阳道体", "暗黑之体",   "光明圣体", "规则之体",   "时间之体", "三清天道体", "纯阴之体",
    "纯阳之体", "玄黄不灭体", "天地道体", "周天星辰体",
};

// The roll's field that draws a physique's number.
inline constexpr std::string_view kPhysiqueField = "tz";
// The last physique a roll gives: 周天星辰体, one past it, is never rolled.
inline constexpr int kLastRolledPhysique = 30;

inline constexpr CreationDraw kCreationDraws[] = {
    {"jlg", 0, 10},
    {"mlg", 0, 10},
    {"slg", 0, 10},
    {"hlg", 0, 10},
    {"tlg", 0, 10},
    {"df", 0, 10},
    {"xf", 0, 10},
    {"jf", 0, 10},
    {"qf", 0, 10},
    {"zf", 0, 10},
    {"ld", 0, 10},
    {"lq", 0, 10},
    {kPhysiqueField, 0, kLastRolledPhysique},
    {"hp", 30, 49},
    {"mp", 30, 49},
    {"dc1", 1, 4},
    {"dc2", 5, 10},
    {"mc1", 1, 4},
    {"mc2", 5, 10},
    {"ac", 1, 2},
    {"mac", 1, 2},
};

// Whether a roll can give the physique of that name.
constexpr bool isRolledPhysique(std::string_view name) {
  const auto rolled = kPhysiques.begin() + kLastRolledPhysique + 1;
  return std::find(kPhysiques.begin(), rolled, name) != rolled;
}
