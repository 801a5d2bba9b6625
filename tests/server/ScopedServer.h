#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "game/GameServer.h"
#include "game/ServerSettings.h"

// The real game server on an ephemeral loopback port over a fresh database in a temporary
// folder, with a clock the test moves on; stopped and cleaned up on scope exit.
class ScopedServer {
 public:
  struct Answer {
    int status = 0;  // 0: no reply at all
    nlohmann::json body;
  };
  static constexpr double kStart = 1'800'000'000;  // a fixed start time for the server clock

  explicit ScopedServer(const std::function<void(ServerSettings&)>& adjust = {});
  ~ScopedServer();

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

  void advance(double seconds) { offset_ = offset_ + seconds; }
  unsigned short port() const { return server_->port(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::atomic<double> offset_{0};
  std::unique_ptr<GameServer> server_;
};
