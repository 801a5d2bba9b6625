#include "core/globalFunc.h"

#include "platform/Engine.h"

int globalFunc::adTime() {
  engine::Engine& engine = engine::Engine::current();
  engine::Preferences& preferences = engine.preferences();
  const int today = engine.wallClock().localNow().day;
  // Only a larger day restores the allowance: the 1st after the 31st does not, the 2nd does.
  if (preferences.hasKey("day") && preferences.getInt("day") < today) {
    preferences.setInt("times1", dailyAdAllowance);
  }
  preferences.setInt("day", today);
  if (preferences.hasKey("times1")) {
    return preferences.getInt("times1");
  }
  preferences.setInt("times1", dailyAdAllowance);
  return dailyAdAllowance;
}
