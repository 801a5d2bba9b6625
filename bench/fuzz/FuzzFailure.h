#pragma once

#include <sanitizer/common_interface_defs.h>

#include <cstdlib>
#include <string>

// Stops the fuzzer on a broken expectation. Reports through the sanitizers' channel, which
// stays open when the fuzzer silences the program's stderr (-close_fd_mask).
[[noreturn]] inline void fuzzFailure(const std::string& what) {
  __sanitizer_report_error_summary(what.c_str());
  std::abort();
}
