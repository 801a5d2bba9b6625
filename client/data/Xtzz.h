#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/CreationDraw.h"

// The innate physiques. A character stores the physique's name, never its number.
enum class Xtzz {
  凡体,
  本源之体,
  大道之体,
  三千道体,
  空间之体,
  先天道体,
  先天道胎,
  法则之体,
  星辰之体,
  轮回之体,
  吞噬之体,
  寂灭之体,
  造化神体,
  玄黄之体,
  涅盘之体,
  永恒之体,
  杀戮之体,
  九阳之体,
  绝阴道体,
  虚空神体,
  大日雷体,
  绝阳道体,
  暗黑之体,
  光明圣体,
  规则之体,
  时间之体,
  三清天道体,
  纯阴之体,
  纯阳之体,
  玄黄不灭体,
  天地道体,
  周天星辰体,
};

inline constexpr int XtzzCount = static_cast<int>(kPhysiques.size());

// The names of the physiques, indexed by value.
inline constexpr const auto& XtzzNames = kPhysiques;
static_assert(XtzzCount == static_cast<int>(Xtzz::周天星辰体) + 1);
static_assert(kLastRolledPhysique == static_cast<int>(Xtzz::天地道体));

// The physique's name; a number outside the enumeration gives its decimal text.
std::string toString(Xtzz value);
// The physique of that exact name, if there is one.
std::optional<Xtzz> parseXtzz(std::string_view name);
