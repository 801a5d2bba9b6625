/*
 * Keeps the daily count of ad views and credits their energy; watch spends the count as stored, so
 * renew has to come first on a new day.
 */
#include "game/rules/AdRules.h"

#include <cstdint>

#include "game/rules/CharacterRules.h"

void AdRules::renew(Character& c, const std::string& today) {
  if (c.adDay != today) {
    c.adDay = today;
    c.adTimes = kDailyAds;
  }
}

int AdRules::timesLeft(const std::string& adDay, int adTimes, const std::string& today) {
  return adDay == today ? adTimes : kDailyAds;
}

Verdict AdRules::watch(Character& c, int draw) {
  if (c.adTimes <= 0) {
    return {429, "今日观看次数已用完"};
  }
  c.adTimes -= 1;
  c.adCount += 1;
  c.randomMin = draw;
  // With absorbExp 10 and a draw of 3 this adds 10 * 3 * 12 = 360.
  c.hasExp = CharacterRules::withEnergy(c.hasExp, std::int64_t{c.absorbExp} * c.randomMin * 12);
  return {200, "成功"};
}
