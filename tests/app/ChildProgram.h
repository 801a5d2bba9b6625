#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// A program started with the words as its argv and its stdout in a pipe, stopped with SIGTERM on
// scope exit. Servers name their address on their first line, read here before it returns.
class ChildProgram {
 public:
  explicit ChildProgram(std::vector<std::string> words) {
    // Close-on-exec, so that programs started later do not hold this pipe; dup2 clears it on
    // the child's stdout.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    firstLine_ = line();
  }
  ~ChildProgram() {
    stop(SIGTERM);
    if (out_ >= 0) {
      close(out_);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  const std::string& firstLine() const { return firstLine_; }

  // Sends the signal and waits: the exit status as waitpid gives it, -1 when already stopped.
  int stop(int signal) {
    if (pid_ <= 0) {
      return -1;
    }
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // The next line of its output, after it stopped or while it runs.
  std::string line() {
    std::string text;
    char c = 0;
    while (out_ >= 0 && read(out_, &c, 1) == 1 && c != '\n') {
      text += c;
    }
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string firstLine_;
};
