#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/ChildProgram.h"

// A lingqi-server program on a free loopback port (or the one the flags name) over a database
// in the folder, stopped with SIGTERM on scope exit.
class ServerProgram {
 public:
  // Extra flags go to the server, e.g. a shorter tick for scripts that speed game time up.
  explicit ServerProgram(const std::filesystem::path& folder,
                         const std::vector<std::string>& flags = {})
      : program_(words(folder, flags)) {
    // The first line names the address: "lingqi-server listening on http://127.0.0.1:PORT".
    const auto at = program_.firstLine().find("http://");
    if (at != std::string::npos) {
      url_ = program_.firstLine().substr(at);
    }
  }

  const std::string& url() const { return url_; }
  // The port it listens on, to start another over the same database there ("--port" PORT as
  // flags); 0 when it did not start listening.
  unsigned short port() const { return url_.empty() ? 0 : program_.port(); }

  // Sends the signal and waits: the exit status as waitpid gives it, -1 when already stopped.
  int stop(int signal) { return program_.stop(signal); }

 private:
  static std::vector<std::string> words(const std::filesystem::path& folder,
                                        const std::vector<std::string>& flags) {
    std::vector<std::string> words = {LINGQI_SERVER_EXE, "--port", "0", "--database",
                                      (folder / "game.db").string()};
    words.insert(words.end(), flags.begin(), flags.end());
    return words;
  }

  ChildProgram program_;
  std::string url_;
};
