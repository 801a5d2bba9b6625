#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzFailure.h"

// A fresh folder in memory for the fixture's files, "/dev/shm/lingqi-NAME-fuzz-XXXXXX",
// removed when the fuzzer exits. Called once per process.
inline std::filesystem::path fuzzFolder(const std::string& name) {
  static std::filesystem::path folder;
  std::string pattern = "/dev/shm/lingqi-" + name + "-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    fuzzFailure("cannot make the folder " + pattern);
  }
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}
