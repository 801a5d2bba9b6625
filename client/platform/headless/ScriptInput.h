#pragma once

#include <array>
#include <streambuf>

namespace engine {

// A script read from a file descriptor, such as standard input, that ends as soon as a stop is
// requested (HeadlessDriver's signal handlers) even while it waits for the next line.
class ScriptInput : public std::streambuf {
 public:
  explicit ScriptInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 4096> buffer_{};
};

}  // namespace engine
