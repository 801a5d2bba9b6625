/*
 * Pins the clock to one fixed UTC instant through a replaceable source, then checks the plain
 * reading, the shift added by advance and the split into local calendar fields. The local case
 * also changes the TZ variable of the whole process for each zone, so it relies on the scope guard
 * to put the old one back.
 */
#include "platform/WallClock.h"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using engine::WallClock;

// 2024-01-31 20:30:15 UTC.
const system_clock::time_point kMoment = sys_days{year{2024} / 1 / 31} + 20h + 30min + 15s;

// Puts the process in a time zone for the scope.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = getenv("TZ")) {
      // Copied into a string, because the setenv below may invalidate the pointer that getenv
      // returned. An unset TZ leaves old_ empty, which stays distinct from a TZ set to no text.
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    old_ ? setenv("TZ", old_->c_str(), 1) : unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(WallClock, TheSourceReplacesTheSystemClockUntilCleared) {
  WallClock clock;
  clock.setSource([] { return kMoment; });
  EXPECT_EQ(clock.utcNow(), kMoment);
  EXPECT_EQ(clock.unixSeconds(), 1706733015);

  clock.setSource({});
  const long long system = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  // The two readings are taken at different moments, hence the slack of five seconds.
  EXPECT_NEAR(static_cast<double>(clock.unixSeconds()), static_cast<double>(system), 5);
}

TEST(WallClock, AdvanceShiftsEveryLaterReading) {
  WallClock clock;
  clock.setSource([] { return kMoment; });
  clock.advance(seconds(3600));
  clock.advance(seconds(45));
  EXPECT_EQ(clock.utcNow(), kMoment + 3645s);
  // The shift belongs to the clock and outlives a change of source: 3600 + 45 from before plus the
  // new 10 gives 3655.
  clock.setSource([] { return kMoment + 10s; });
  EXPECT_EQ(clock.unixSeconds(), 1706733015 + 3655);
}

TEST(WallClock, LocalDateFollowsTheTimeZone) {
  struct Case {
    const char* zone;
    WallClock::LocalTime expected;
  };
  WallClock clock;
  clock.setSource([] { return kMoment; });
  // POSIX zone strings count hours west of UTC, so CST-8 is eight hours ahead: 20:30 becomes 04:30
  // on the next day, here also the next month. EST5 is five behind, giving 15:30.
  for (const Case& c :
       {Case{"UTC0", {2024, 1, 31, 20, 30, 15}}, Case{"CST-8", {2024, 2, 1, 4, 30, 15}},
        Case{"EST5", {2024, 1, 31, 15, 30, 15}}}) {
    const ScopedZone zone(c.zone);
    const WallClock::LocalTime local = clock.localNow();
    EXPECT_EQ(local.year, c.expected.year) << c.zone;
    EXPECT_EQ(local.month, c.expected.month) << c.zone;
    EXPECT_EQ(local.day, c.expected.day) << c.zone;
    EXPECT_EQ(local.hour, c.expected.hour) << c.zone;
    EXPECT_EQ(local.minute, c.expected.minute) << c.zone;
    EXPECT_EQ(local.second, c.expected.second) << c.zone;
  }
}

}  // namespace
