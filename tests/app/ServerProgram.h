#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// A lingqi-server program on a free loopback port over a database in the folder, stopped with
// SIGTERM on scope exit.
class ServerProgram {
 public:
  // Extra flags go to the server, e.g. a shorter tick for scripts that speed game time up.
  explicit ServerProgram(const std::filesystem::path& folder, std::vector<std::string> flags = {}) {
    int out[2];
    if (pipe(out) != 0) {
      return;
    }
    const std::string database = (folder / "game.db").string();
    std::vector<std::string> words = {LINGQI_SERVER_EXE, "--port", "0", "--database", database};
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
      execv(LINGQI_SERVER_EXE, argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line names the address: "lingqi-server listening on http://127.0.0.1:PORT".
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    close(out[0]);
    const auto at = line.find("http://");
    if (at != std::string::npos) {
      url_ = line.substr(at);
    }
  }
  ~ServerProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};
