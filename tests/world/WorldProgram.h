#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// A lingqi-world program on a free loopback port, stopped with SIGTERM on scope exit.
class WorldProgram {
 public:
  explicit WorldProgram(std::vector<std::string> flags = {}) {
    int out[2];
    if (pipe(out) != 0) {
      return;
    }
    std::vector<std::string> words = {LINGQI_WORLD_EXE, "--port", "0"};
    words.insert(words.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execv(LINGQI_WORLD_EXE, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    // The first line names the address: "lingqi-world listening on 127.0.0.1:PORT".
    firstLine_ = line();
    const auto colon = firstLine_.rfind(':');
    if (firstLine_.rfind("lingqi-world listening on ", 0) == 0 && colon != std::string::npos) {
      port_ = static_cast<unsigned short>(std::stoi(firstLine_.substr(colon + 1)));
    }
  }
  ~WorldProgram() { stop(SIGTERM); }
  WorldProgram(const WorldProgram&) = delete;
  WorldProgram& operator=(const WorldProgram&) = delete;

  // 0 when the program did not start listening.
  unsigned short port() const { return port_; }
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
  unsigned short port_ = 0;
  std::string firstLine_;
};
