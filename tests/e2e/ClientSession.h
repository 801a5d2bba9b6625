#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProgram.h"

// A headless lingqi program that plays the script lines the test sends on its standard input,
// one at a time: between lines the game stands still, so the test decides when each step
// happens. Its output and errors are collected; a failed line ends the program, and the
// results below then carry everything it wrote.
class ClientSession {
 public:
  struct Settings {
    std::string server;
    // Where nothing listens unless a world server is named.
    unsigned short worldPort = 1;
    std::filesystem::path data;
    unsigned seed = 7;
    // More flags for the client, e.g. "--speed", "10".
    std::vector<std::string> flags;
  };

  explicit ClientSession(const Settings& settings) : program_(words(settings), kWiring) {}

  // Sends the lines and waits until they have been played.
  ::testing::AssertionResult play(const std::string& lines) {
    const auto sent = send(lines);
    return sent ? played() : sent;
  }
  // Sends the lines without waiting, e.g. to let two clients play at the same time; played()
  // then waits for them.
  ::testing::AssertionResult send(const std::string& lines) {
    if (!program_.write(lines)) {
      return failure("the client no longer reads its script");
    }
    return ::testing::AssertionSuccess();
  }
  // Reads the output until the lines sent so far have been played.
  ::testing::AssertionResult played() {
    const auto sent = send(std::string("dump ") + kFence + "\n");
    if (!sent) {
      return sent;
    }
    for (;;) {
      const auto line = program_.lineWithin(kStall);
      if (!line) {
        return failure("the client ended or stalled before playing the lines");
      }
      output_ += *line + "\n";
      if (*line == kFence) {
        return ::testing::AssertionSuccess();
      }
    }
  }

  // Reads what the client writes while it stands between lines (its network threads log what
  // arrives) until the text has come, if it has not already.
  ::testing::AssertionResult awaitOutput(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      const auto line = program_.lineWithin(kStall);
      if (!line) {
        return failure("the client ended or stalled before writing " + text);
      }
      output_ += *line + "\n";
    }
    return ::testing::AssertionSuccess();
  }

  // Plays the lines again and again until the condition holds, for what `until` cannot wait
  // for (an object going inactive, a log line); a failure after the given rounds.
  ::testing::AssertionResult repeatUntil(const std::string& lines,
                                         const std::function<bool(ClientSession&)>& done,
                                         int rounds) {
    for (int round = 0; round < rounds; ++round) {
      if (done(*this)) {
        return ::testing::AssertionSuccess();
      }
      const auto result = play(lines);
      if (!result) {
        return result;
      }
    }
    return done(*this) ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "still not done after " << rounds
                                                       << " rounds of " << lines << "its output:\n"
                                                       << output_;
  }

  // The lines a dump of the object prints (its active part, one object a line, indented by
  // depth, each named by its path: "#N" steps show as the child's name), or nothing when
  // there is no such object: that fails the line, and the client ends.
  std::optional<std::string> dump(const std::string& path) {
    const std::size_t from = output_.size();
    if (!play("dump " + path + "\n")) {
      return std::nullopt;
    }
    // Log lines from other threads may come between; dumped lines start with the root's name.
    const std::string root = path.substr(0, path.find('/')) + "/";
    std::string printed;
    std::size_t at = from;
    while (at < output_.size()) {
      const std::size_t end = output_.find('\n', at);
      const std::string line = output_.substr(at, end - at);
      at = end + 1;
      if (line == kFence) {
        break;
      }
      const auto first = line.find_first_not_of(' ');
      if (first != std::string::npos && line.compare(first, root.size(), root) == 0) {
        printed += line.substr(first) + "\n";
      }
    }
    return printed;
  }

  // The text an object shows, as a dump prints it (without its quotes, a line break as \n);
  // nothing when the object is inactive or shows no text, or is missing (which ends the
  // client).
  std::optional<std::string> text(const std::string& path) {
    const auto printed = dump(path);
    if (!printed || printed->empty()) {
      return std::nullopt;
    }
    const std::string line = printed->substr(0, printed->find('\n'));
    const auto open = line.find("  \"");
    if (open == std::string::npos || line.back() != '"') {
      return std::nullopt;
    }
    return line.substr(open + 3, line.size() - open - 4);
  }

  // Plays quit and waits for the program's end: its exit code, -1 when it did not exit.
  int quit() {
    program_.write("quit\n");
    program_.closeInput();
    return finish();
  }
  // Everything the program wrote so far, its errors included.
  const std::string& output() const { return output_; }

 private:
  static constexpr auto kWiring = ChildProgram::Wiring::interactive;
  // A leaf object of the shipped layout that is always there and shows nothing: the line its
  // dump prints marks the point up to which the script has been played.
  static constexpr const char* kFence = "Canvas/监控";
  // Longer than any wait a script line makes; only a client that hangs reaches it.
  static constexpr std::chrono::minutes kStall{3};

  static std::vector<std::string> words(const Settings& settings) {
    std::vector<std::string> words = {LINGQI_EXE, "--headless", "--server", settings.server,
                                      "--world", "127.0.0.1:" + std::to_string(settings.worldPort),
                                      "--data", settings.data.string(), "--seed",
                                      std::to_string(settings.seed), "--script", "-",
                                      // What the network threads log is read from the output.
                                      "--verbose"};
    words.insert(words.end(), settings.flags.begin(), settings.flags.end());
    return words;
  }

  int finish() {
    drain();
    const int status = program_.waitForExit();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Collects the output up to its end.
  void drain() {
    while (const auto line = program_.lineWithin(kStall)) {
      output_ += *line + "\n";
    }
  }

  // Ends the script, so that a client still running stops after its line, and says why with
  // all it wrote.
  ::testing::AssertionResult failure(const std::string& what) {
    program_.closeInput();
    drain();
    return ::testing::AssertionFailure() << what << "; its output:\n" << output_;
  }

  ChildProgram program_;
  std::string output_;
};
