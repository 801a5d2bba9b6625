#pragma once

#include <sys/types.h>

#include <optional>

// A process's resident memory as /proc/PID/status shows it, in KiB.
struct MemorySample {
  long rssKiB = 0;
  long peakKiB = 0;
};

class MemoryProbe {
 public:
  // Nothing when the process is gone or the file cannot be read.
  static std::optional<MemorySample> read(pid_t pid);
};
