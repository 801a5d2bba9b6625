#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace engine {

// The local date and universal time of the device; tests replace the source.
class WallClock {
 public:
  using Source = std::function<std::chrono::system_clock::time_point()>;

  struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
  };

  std::chrono::system_clock::time_point utcNow() const;
  // Whole seconds since 1970-01-01 UTC.
  long long unixSeconds() const;
  LocalTime localNow() const;
  // Replaces the time source; an empty source restores the system clock. Time already added
  // by advance stays added.
  void setSource(Source source) { source_ = std::move(source); }
  // Shifts every later reading forward, as if the device had been away that long.
  void advance(std::chrono::seconds by) { offset_ += by; }

 private:
  Source source_;
  std::chrono::seconds offset_{0};
};

}  // namespace engine
