/*
 * Forks and executes a server with its stdout on a pipe, then blocks until the first line or end
 * of file arrives. The port is parsed from that line. A positive pid_ marks a child still to be
 * reaped, which stop and the destructor both check.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    stop();
  }
}

bool ServerProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& logFile, std::string& error) {
  int out[2];
  // Exec closes both original ends in the child; the dup2 copy on stdout lacks the flag and
  // survives.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = "no pipe";
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // The server must not outlive the program that started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out[1], STDOUT_FILENO);
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, STDERR_FILENO);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this end, a child dying before its newline would leave the read below
  // waiting forever.
  close(out[1]);
  output_ = out[0];
  if (pid_ < 0) {
    error = "fork failed";
    return false;
  }
  std::string banner;
  char c = 0;
  while (read(output_, &c, 1) == 1 && c != '\n') {
    banner += c;
  }
  const auto colon = banner.rfind(':');
  if (banner.find("listening on") == std::string::npos || colon == std::string::npos) {
    error = program + " did not start (see " + logFile + ")";
    stop();
    return false;
  }
  port_ = static_cast<unsigned short>(std::stoi(banner.substr(colon + 1)));
  return true;
}

int ServerProcess::stop() {
  if (pid_ <= 0) {
    return -1;
  }
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // Kept open until the end, so that the server's closing line never meets a closed pipe.
  close(output_);
  output_ = -1;
  // A child killed by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
