/*
 * Runs a haproxy process for a test: it fills the configuration template with two free ports and
 * the server list, spawns the program and polls until both ports accept a connection or the
 * process ends. The constructor tries this up to five times. A pid_ above 0 means there is a child
 * still to be signalled and reaped. The statistics come from the second port as CSV, from which
 * one server's row is turned into a map.
 */
#include "support/ScopedHaproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "support/Eventually.h"
#include "support/RefusingPort.h"

extern char** environ;

namespace {

const char* const kHaproxy = "/usr/sbin/haproxy";

std::string replaced(std::string text, const std::string& word, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that contains the word is not
  // replaced again.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
    text.replace(at, word.size(), with);
    at += with.size();
  }
  return text;
}

bool listening(unsigned short port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return connected;
}

// Empty fields inside the line keep their place, so values stay aligned with the column names; one
// after a final comma is dropped: "a,,b," gives "a", "" and "b".
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) {
    out.push_back(field);
  }
  return out;
}

}  // namespace

ScopedHaproxy::ScopedHaproxy(const std::vector<std::string>& servers)
    : folder_(std::make_unique<TempFolder>("lingqi-haproxy")) {
  if (access(kHaproxy, X_OK) != 0) {
    error_ = std::string("no ") + kHaproxy + " (scripts/deps installs it)";
    return;
  }
  // Another program may take a port between the probe and the start: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each failed start sets error_, so after the fifth the last reason stands.
    if (start(servers)) {
      error_.clear();
      return;
    }
  }
}

ScopedHaproxy::~ScopedHaproxy() {
  stop();
}

bool ScopedHaproxy::start(const std::vector<std::string>& servers) {
  {
    // Both are held at once so that the two ports differ, and released at the end of this block so
    // that haproxy can bind them.
    RefusingPort listen;
    RefusingPort statistics;
    port_ = static_cast<unsigned short>(listen.port());
    statsPort_ = static_cast<unsigned short>(statistics.port());
  }
  std::ifstream in(LINGQI_HAPROXY_TEMPLATE);
  std::stringstream text;
  text << in.rdbuf();
  std::string lines;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    lines += "    server game" + std::to_string(i + 1) + " " + servers[i] + "\n";
  }
  std::string config = replaced(text.str(), "@LISTEN@", "127.0.0.1:" + std::to_string(port_));
  config = replaced(config, "@SERVERS@", lines);
  config = replaced(config, "@STATS@", "127.0.0.1:" + std::to_string(statsPort_));
  const std::string path = (*folder_ / "game.cfg").string();
  // The unnamed stream closes at the end of this statement, so the file is complete before haproxy
  // reads it.
  std::ofstream(path) << config;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // -db keeps haproxy in the foreground; otherwise pid_ would name a parent that exits after
  // forking.
  std::vector<std::string> words = {kHaproxy, "-db", "-f", path};
  std::vector<char*> argv;
  for (std::string& word : words) {
    // The pointers lead into words, which must stay unchanged until the spawn.
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const bool spawned = posix_spawn(&pid_, kHaproxy, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) {
    pid_ = -1;
    error_ = "haproxy did not start";
    return false;
  }
  bool ended = false;
  eventually(
      [&] {
        int status = 0;
        // With WNOHANG this gives 0 while the child runs, and its pid once it has ended, which
        // also reaps it.
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        return ended || (listening(port_) && listening(statsPort_));
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, std::chrono::seconds(20));
  if (ended) {
    // Already reaped: a pid kept here could make stop() signal an unrelated process that got the
    // same number.
    pid_ = -1;
    error_ = "haproxy ended at start; its configuration:\n" + config;
    return false;
  }
  // The wait can also run out with the child still alive, so it is stopped before another attempt
  // overwrites pid_.
  if (!listening(port_)) {
    stop();
    error_ = "haproxy did not listen on " + std::to_string(port_);
    return false;
  }
  return true;
}

void ScopedHaproxy::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // A signal can interrupt the wait; only then is it repeated, so the child is reaped before
    // pid_ is cleared.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

std::map<std::string, std::string> ScopedHaproxy::stats(const std::string& server) const {
  std::map<std::string, std::string> row;
  httplib::Client client("127.0.0.1", statsPort_);
  // The page takes ";csv" as it is, not percent-encoded.
  client.set_url_encode(false);
  auto page = client.Get("/;csv");
  if (!page || page->status != 200) {
    return row;
  }
  // The first line names the columns after "# ".
  std::stringstream lines(page->body);
  std::string header;
  std::getline(lines, header);
  // rfind from position 0 tests only the start of the line: "# pxname,svname" gives "pxname" as
  // the first name.
  const std::vector<std::string> names = fields(header.substr(header.rfind("# ", 0) == 0 ? 2 : 0));
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> values = fields(line);
    // The first two columns are the proxy and the server, so the template must call its backend
    // game_servers. The size check skips blank lines.
    if (values.size() > 1 && values[0] == "game_servers" && values[1] == server) {
      for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        row[names[i]] = values[i];
      }
    }
  }
  return row;
}
