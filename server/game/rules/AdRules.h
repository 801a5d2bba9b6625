#pragma once

#include <string>

#include "game/Character.h"
#include "game/rules/Verdict.h"

// Ad views: a daily allowance that renews with the (UTC) day, each view paying spirit energy.
struct AdRules {
  static constexpr int kDailyAds = 10;

  // The allowance as of today: a character last seen on another day has its full allowance again.
  static void renew(Character& character, const std::string& today);
  // The views left that a character stored on adDay has today.
  static int timesLeft(const std::string& adDay, int adTimes, const std::string& today);
  // One view: spends one of the allowance and pays draw (1 to 10) times twelve ticks' energy.
  static Verdict watch(Character& character, int draw);
};
