/*
 * Derives every reading from utcNow, so a replaced source and the added offset affect all of them
 * alike.
 */
#include "platform/WallClock.h"

#include <ctime>

namespace engine {

std::chrono::system_clock::time_point WallClock::utcNow() const {
  return (source_ ? source_() : std::chrono::system_clock::now()) + offset_;
}

long long WallClock::unixSeconds() const {
  // Floor rounds towards the past: half a second before 1970 gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(utcNow().time_since_epoch()).count();
}

WallClock::LocalTime WallClock::localNow() const {
  const std::time_t now = static_cast<std::time_t>(unixSeconds());
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    return {};
  }
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace engine
