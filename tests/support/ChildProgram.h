#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program started with the words as its argv and its stdout in a pipe, stopped with SIGTERM on
// scope exit. Servers name their address on their first line, read here before it returns.
// An interactive program instead reads its standard input from a second pipe, writes its errors
// into the output pipe too, and nothing is read before the constructor returns.
class ChildProgram {
 public:
  enum class Wiring { server, interactive };

  explicit ChildProgram(std::vector<std::string> words, Wiring wiring = Wiring::server) {
    // Close-on-exec, so that programs started later do not hold these pipes; dup2 clears it on
    // the child's ends.
    int out[2];
    int in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    const bool interactive = wiring == Wiring::interactive;
    if (interactive && pipe2(in, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    // A write to a program that has ended must fail, not end the test with SIGPIPE.
    if (interactive) {
      signal(SIGPIPE, SIG_IGN);
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      if (interactive) {
        signal(SIGPIPE, SIG_DFL);
        dup2(out[1], STDERR_FILENO);
        dup2(in[0], STDIN_FILENO);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    if (interactive) {
      close(in[0]);
      in_ = in[1];
      interactive_ = true;
      return;
    }
    firstLine_ = line();
  }
  ~ChildProgram() {
    closeInput();
    // An interactive program may be blocked writing output nobody reads any more: closing the
    // pipe first ends that write.
    if (interactive_) {
      closeOutput();
    }
    stop(SIGTERM);
    closeOutput();
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  const std::string& firstLine() const { return firstLine_; }
  // The port a server names at the end of its first line ("... listening on HOST:PORT"); 0
  // when the line ends in no port.
  unsigned short port() const {
    const auto colon = firstLine_.rfind(':');
    if (colon == std::string::npos) {
      return 0;
    }
    const char* end = firstLine_.data() + firstLine_.size();
    unsigned short port = 0;
    const auto [stop, error] = std::from_chars(firstLine_.data() + colon + 1, end, port);
    return error == std::errc() && stop == end ? port : 0;
  }

  // Sends the signal without waiting for the program to end.
  void sendSignal(int number) {
    if (pid_ > 0) {
      kill(pid_, number);
    }
  }
  // Sends the signal and waits: the exit status as waitpid gives it, -1 when already stopped.
  int stop(int signal) {
    if (pid_ <= 0) {
      return -1;
    }
    kill(pid_, signal);
    return waitForExit();
  }
  // Waits for the program to end by itself: the exit status as waitpid gives it, -1 when
  // already stopped.
  int waitForExit() {
    if (pid_ <= 0) {
      return -1;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // The next line of its output, after it stopped or while it runs.
  std::string line() {
    for (;;) {
      if (auto text = takeLine()) {
        return *text;
      }
      if (!readMore()) {
        return std::exchange(pending_, {});
      }
    }
  }
  // The next whole line of its output, or nothing when the output ended or no line came
  // within the limit (what arrived of an unfinished line is kept for the next call).
  std::optional<std::string> lineWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto text = takeLine()) {
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{out_, POLLIN, 0};
      if (out_ < 0 || left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      if (!readMore()) {
        return std::nullopt;
      }
    }
  }
  // Writes the text to an interactive program's input; false when it no longer reads.
  bool write(const std::string& text) {
    std::size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
      const ssize_t wrote = ::write(in_, text.data() + done, text.size() - done);
      if (wrote <= 0) {
        return false;
      }
      done += static_cast<std::size_t>(wrote);
    }
    return in_ >= 0;
  }
  // Ends an interactive program's input: it reads the end of its script.
  void closeInput() {
    if (in_ >= 0) {
      close(in_);
      in_ = -1;
    }
  }

 private:
  void closeOutput() {
    if (out_ >= 0) {
      close(out_);
      out_ = -1;
    }
  }
  // Cuts the first whole line off what has been read; nothing when no line is complete yet.
  std::optional<std::string> takeLine() {
    const auto end = pending_.find('\n');
    if (end == std::string::npos) {
      return std::nullopt;
    }
    std::string text = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return text;
  }
  // Appends what the pipe holds, waiting for it; false at the end of the output.
  bool readMore() {
    char chunk[4096];
    const ssize_t got = out_ >= 0 ? read(out_, chunk, sizeof chunk) : 0;
    if (got <= 0) {
      return false;
    }
    pending_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  bool interactive_ = false;
  std::string firstLine_;
  std::string pending_;
};
