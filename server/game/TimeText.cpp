/*
 * Writes seconds as UTC dates through strftime, and as Chinese durations by arithmetic that drops
 * fractions.
 */
#include "game/TimeText.h"

#include <cstdint>
#include <ctime>

namespace {

std::string formatTime(double seconds, const char* format) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r fills the caller's struct, where gmtime would share one among threads.
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

}  // namespace

std::string timeText(double seconds) {
  return formatTime(seconds, "%Y-%m-%d %H:%M:%S");
}
std::string dayText(double seconds) {
  return formatTime(seconds, "%Y-%m-%d");
}

std::string durationText(double seconds) {
  if (seconds < 60) {
    return std::to_string(static_cast<std::int64_t>(seconds)) + "秒";
  }
  // 7999 s gives 133 minutes, so 2 hours and 13 minutes; 7200 s still ends in "0分钟".
  auto minutes = static_cast<std::int64_t>(seconds / 60);
  std::int64_t hours = minutes / 60;
  std::string text = hours > 0 ? std::to_string(hours) + "小时" : std::string();
  return text + std::to_string(minutes % 60) + "分钟";
}
