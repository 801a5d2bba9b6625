#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/GameServer.h"
#include "game/ServerSettings.h"
#include "support/ChildProgram.h"
#include "support/TempFolder.h"

// The real game server on an ephemeral loopback port, stopped and cleaned up on scope exit;
// calls to it go through httplib's client. It runs either in-process, over a fresh database in
// a temporary folder and on a clock the test moves on, or as the lingqi-server program over a
// database in a folder the test names, which a later server may open again.
class ScopedServer {
 public:
  struct Answer {
    int status = 0;  // 0: no reply at all
    nlohmann::json body;
  };
  static constexpr double kStart = 1'800'000'000;  // a fixed start time for the server clock

  // The lingqi-server program over FOLDER/game.db; the flags go after its own, e.g. a shorter
  // tick or "--port" PORT to listen where an earlier one did.
  struct Program {
    std::filesystem::path folder;
    std::vector<std::string> flags;
  };

  // In-process; adjust may change the settings, the clock among them, before it starts.
  explicit ScopedServer(const std::function<void(ServerSettings&)>& adjust = {});
  // The program over the database named instead of the folder's: a postgresql:// address that
  // several programs may share.
  explicit ScopedServer(const Program& program, const std::string& database = "");
  ~ScopedServer();
  ScopedServer(const ScopedServer&) = delete;
  ScopedServer& operator=(const ScopedServer&) = delete;

  Answer post(const std::string& path, const nlohmann::json& body,
              const std::string& token = "") const;
  Answer get(const std::string& path, const std::string& token = "") const;
  // Any method, body and headers, for what a broken or hostile client might send.
  Answer send(const std::string& method, const std::string& path, const std::string& body,
              const std::map<std::string, std::string>& headers = {}) const;

  std::string login(const std::string& username, const std::string& password = "secret1") const;
  // Registers, logs in and creates a character with lowest rolls; returns the bearer token.
  std::string newPlayer(const std::string& username, const std::string& nickName) const;
  nlohmann::json user(const std::string& token) const;

  // Moves the in-process server's clock on.
  void advance(double seconds) { offset_ = offset_ + seconds; }
  unsigned short port() const;
  // "http://HOST:PORT"; the program's is empty, and its port 0, when it did not start listening.
  std::string url() const;
  // The in-process server's own folder.
  const std::filesystem::path& folder() const { return folder_->path(); }
  // The program: sends the signal and waits; the exit status as waitpid gives it, -1 when
  // already stopped.
  int stop(int signal);

 private:
  std::optional<TempFolder> folder_;
  std::atomic<double> offset_{0};
  std::unique_ptr<GameServer> inProcess_;
  std::unique_ptr<ChildProgram> program_;
};
