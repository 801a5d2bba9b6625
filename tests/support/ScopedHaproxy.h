#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/TempFolder.h"

// HAProxy (Debian's) in front of game servers, configured from the cluster's own template
// (deploy/haproxy/game.cfg.in), listening on a free loopback port with its statistics page on
// another; stopped on scope exit.
class ScopedHaproxy {
 public:
  // The servers as HOST:PORT, named game1, game2, … in that order.
  explicit ScopedHaproxy(const std::vector<std::string>& servers);
  ~ScopedHaproxy();
  ScopedHaproxy(const ScopedHaproxy&) = delete;
  ScopedHaproxy& operator=(const ScopedHaproxy&) = delete;

  // Why it does not listen; empty when it does.
  const std::string& error() const { return error_; }
  unsigned short port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The server's row of the statistics page by column ("status" is "UP" or "DOWN", "req_tot"
  // the requests it was sent); empty when the page does not name it.
  std::map<std::string, std::string> stats(const std::string& server) const;

 private:
  // Writes the configuration for the two ports, starts HAProxy and waits until it listens or
  // ends; whether it listens.
  bool start(const std::vector<std::string>& servers);
  void stop();

  std::unique_ptr<TempFolder> folder_;
  unsigned short port_ = 0;
  unsigned short statsPort_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};
