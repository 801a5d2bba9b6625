#pragma once

#include <string>
#include <vector>

#include "support/ChildProgram.h"

// A lingqi-world program on a free loopback port, stopped with SIGTERM on scope exit.
class WorldProgram {
 public:
  explicit WorldProgram(const std::vector<std::string>& flags = {}) : program_(words(flags)) {}

  // 0 when the program did not start listening. The first line names the address:
  // "lingqi-world listening on 127.0.0.1:PORT".
  unsigned short port() const {
    return program_.firstLine().rfind("lingqi-world listening on ", 0) == 0 ? program_.port() : 0;
  }
  const std::string& firstLine() const { return program_.firstLine(); }

  // Sends the signal and waits: the exit status as waitpid gives it, -1 when already stopped.
  int stop(int signal) { return program_.stop(signal); }
  // The next line of its output, after it stopped or while it runs.
  std::string line() { return program_.line(); }

 private:
  static std::vector<std::string> words(const std::vector<std::string>& flags) {
    std::vector<std::string> words = {LINGQI_WORLD_EXE, "--port", "0"};
    words.insert(words.end(), flags.begin(), flags.end());
    return words;
  }

  ChildProgram program_;
};
