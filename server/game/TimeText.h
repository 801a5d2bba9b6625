#pragma once

#include <string>

// Times as the replies and the stored rows write them, in UTC; seconds since the epoch.
std::string timeText(double seconds);  // "2026-01-31 08:05:09"
std::string dayText(double seconds);   // "2026-01-31"
// "2小时13分钟", only the minutes under an hour, and the seconds under a minute ("51秒"), so
// that a short absence that still earned something is not told as none.
std::string durationText(double seconds);
