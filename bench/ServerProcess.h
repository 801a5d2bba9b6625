#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A server program run as a child: started with its arguments, its stderr in a log file, its
// port read from the "listening on …:PORT" line it prints first; stopped with SIGTERM.
class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  // False with a message when the program could not start or named no port.
  bool start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& logFile, std::string& error);
  // SIGTERM, then waits; the exit status as the shell shows it (128 + signal when killed).
  int stop();

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  unsigned short port_ = 0;
};
