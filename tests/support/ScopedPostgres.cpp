/*
 * Creates a PostgreSQL cluster with initdb, starts it through pg_ctl on a probed port and hands
 * out numbered databases on it. Both programs go through a helper that waits for them to end, so
 * each step sees the result of the one before. running_ records a successful start, and without it
 * no database is created and nothing is stopped.
 */
#include "support/ScopedPostgres.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>
#include <vector>

#include "support/RefusingPort.h"

extern char** environ;

namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";

// Runs a cluster program to its end, as the postgres user when the test runs as root; whether it
// succeeded.
bool runTool(std::vector<std::string> words) {
  // As root, "initdb ..." becomes "runuser -u postgres -- initdb ..."; the "--" keeps runuser from
  // taking the program's options as its own.
  if (geteuid() == 0) {
    words.insert(words.begin(), {"runuser", "-u", "postgres", "--"});
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A program ended by a signal counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ScopedPostgres::ScopedPostgres() : folder_(std::make_unique<TempFolder>("lingqi-pg")) {
  if (geteuid() == 0) {
    passwd* postgres = getpwnam("postgres");
    // initdb runs as postgres and creates its data folder inside this one, so the folder must
    // belong to that user first.
    if (postgres == nullptr || chown(folder_->path().c_str(), postgres->pw_uid, postgres->pw_gid)) {
      error_ = "no postgres user to run the cluster as";
      return;
    }
  }
  const std::string data = (*folder_ / "data").string();
  if (!runTool({kBin + "initdb", "--pgdata=" + data, "--username=postgres", "--auth=trust",
                "--encoding=UTF8", "--locale=C.UTF-8", "--no-instructions"})) {
    error_ = "initdb failed";
    return;
  }
  // Another program may take the port between the probe and the start: try a few.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
    // The temporary RefusingPort is gone after this statement, which frees the port for the
    // server.
    port_ = RefusingPort().port();
    running_ = runTool({kBin + "pg_ctl", "start", "--wait", "--silent", "--pgdata=" + data,
                        "--log=" + (*folder_ / "log").string(),
                        "--options=-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
                            " -c unix_socket_directories=" + folder_->string()});
  }
  if (!running_) {
    error_ = "pg_ctl start failed; see " + (*folder_ / "log").string();
  }
}

ScopedPostgres::~ScopedPostgres() {
  if (running_) {
    // Immediate mode skips the clean shutdown, as the data is deleted with the folder.
    runTool({kBin + "pg_ctl", "stop", "--wait", "--silent", "--mode=immediate",
             "--pgdata=" + (*folder_ / "data").string()});
  }
}

std::string ScopedPostgres::freshDatabase() {
  if (!running_) {
    return "";
  }
  const std::string server = "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/";
  // Counted up before the attempt, so a failed name is not tried again: test_1, then test_2.
  const std::string name = "test_" + std::to_string(++databases_);
  try {
    pqxx::connection admin(server + "postgres");
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence nontransaction.
    pqxx::nontransaction(admin).exec0("CREATE DATABASE " + name);
  } catch (const std::exception& failure) {
    error_ = failure.what();
    return "";
  }
  return server + name;
}

ScopedPostgres& ScopedPostgres::shared() {
  static ScopedPostgres cluster;
  return cluster;
}
