/*
 * Scans the status file word by word for the resident size and its peak, and gives a sample only
 * when both were read.
 */
#include "soak/MemoryProbe.h"

#include <fstream>
#include <string>

std::optional<MemorySample> MemoryProbe::read(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  MemorySample sample;
  bool rss = false;
  bool peak = false;
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      rss = static_cast<bool>(status >> sample.rssKiB);
    } else if (key == "VmHWM:") {
      peak = static_cast<bool>(status >> sample.peakKiB);
    }
  }
  if (!rss || !peak) {
    return std::nullopt;
  }
  return sample;
}
