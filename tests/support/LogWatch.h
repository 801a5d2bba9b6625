#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"

// Fails the running test on an error line it was not told to expect. The engine logs a
// component's exception and goes on, so without this a test that does not look at the lost
// effect would pass.
class LogWatch {
 public:
  // An error line containing the text is due: it is no fault, and its absence is one.
  void expectError(const std::string& text) { expected_.push_back(text); }
  // An error line containing the text may come or not, as threads or the machine's load
  // decide: it is no fault either way.
  void tolerateError(const std::string& text) { tolerated_.push_back(text); }

  // At the end of a test: one failure for each unexpected error line and each expected one
  // that did not come.
  void check() const {
    const std::vector<std::string> errors = capture_.errors();
    const auto within = [](const std::string& line, const std::vector<std::string>& texts) {
      return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return line.find(text) != std::string::npos;
      });
    };
    for (const std::string& line : errors) {
      if (!within(line, expected_) && !within(line, tolerated_)) {
        ADD_FAILURE() << "unexpected error in the log: " << line;
      }
    }
    for (const std::string& text : expected_) {
      const bool came = std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
      });
      if (!came) {
        ADD_FAILURE() << "no error in the log contains: " << text;
      }
    }
  }

 private:
  engine::Log::Capture capture_;
  std::vector<std::string> expected_;
  std::vector<std::string> tolerated_;
};
