/*
 * Runs the real server program as a child process and judges it from outside, by its pipes, HTTP
 * replies and exit code. launch starts it, readLine takes the banner that tells the port, readAll
 * drains a pipe until the program's end closes it, and finish collects the exit code. A server
 * test must read the banner before it connects and send SIGTERM before it calls finish or readAll,
 * since those wait for the program to end.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The program running with its stdout and stderr in pipes.
struct Running {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Forks, and in the child joins the pipes to stdout and stderr before replacing it with the
// server. The caller gets the read ends and closes them through readAll. The pid is -1 when a pipe
// or the fork failed, hence the checks that it is above 0.
Running launch(const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Set after the fork, so the variables reach the server without changing the test process or
    // later launches.
    for (const auto& [name, value] : environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    std::string program = LINGQI_SERVER_EXE;
    argv.push_back(program.data());
    // execv wants writable char pointers, while args is const. The copies must outlive the loop,
    // because argv points into their text.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and buffered output inherited
    // from the test process, and 127 differs from the 0 and 2 the tests expect.
    _exit(127);
  }
  // While the parent held a write end open, readAll would never see the end of the pipe.
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// One line from the pipe, or what there was when the pipe closed.
std::string readLine(int fd) {
  std::string line;
  char c = 0;
  // Reading byte by byte takes nothing beyond the line break, so a later readAll still gets the
  // rest.
  while (read(fd, &c, 1) == 1 && c != '\n') {
    line += c;
  }
  return line;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

// Waits for the program to end; its exit code, or -1 when a signal ended it.
int finish(Running& running) {
  int status = 0;
  waitpid(running.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A temporary folder for the program's database, removed however the test ends.
struct TempFolder {
  // The process id keeps test processes running at the same time out of each other's folders.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lingqi-program-" + std::to_string(getpid()));
  TempFolder() { std::filesystem::create_directories(path); }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failure there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

TEST(LingqiServer, AnswersAndStopsCleanlyOnSigterm) {
  TempFolder temp;
  const std::filesystem::path& folder = temp.path;
  // Port 0 lets the system pick a free port, so the real one has to be read from the banner. The
  // variable's 1 is there to lose against the flag.
  Running server = launch(
      {"--port", "0"}, {{"LINGQI_DATABASE", (folder / "game.db").string()}, {"LINGQI_PORT", "1"}});
  ASSERT_GT(server.pid, 0);
  std::string banner = readLine(server.out);
  auto colon = banner.rfind(':');
  ASSERT_NE(colon, std::string::npos) << banner;
  int port = std::stoi(banner.substr(colon + 1));
  EXPECT_NE(port, 1);  // the flag wins over the environment

  httplib::Client client("127.0.0.1", port);
  auto health = client.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  auto registered = client.Post("/register",
                                R"({"username":"alice","password":"hunter22",)"
                                R"("confirmPassword":"hunter22"})",
                                "application/json");
  ASSERT_TRUE(registered);
  // The reply's body has a code of its own, apart from the HTTP status.
  EXPECT_NE(registered->body.find("\"code\":200"), std::string::npos);

  kill(server.pid, SIGTERM);
  // 0 shows that the program handled the signal and returned; if SIGTERM had simply killed it,
  // finish would give -1.
  EXPECT_EQ(finish(server), 0);
  std::string log = readAll(server.err);
  readAll(server.out);
  EXPECT_NE(log.find("GET /health 200"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /register 200"), std::string::npos) << log;
  // The password was sent twice in the registration and must not show up in the log.
  EXPECT_EQ(log.find("hunter22"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "game.db"));
}

TEST(LingqiServer, HelpListsTheSettingsAndBadFlagsFail) {
  Running help = launch({"--help"});
  std::string text = readAll(help.out);
  readAll(help.err);
  EXPECT_EQ(finish(help), 0);
  for (const char* flag :
       {"--address", "--port", "--database", "--data", "--clock-offset", "LINGQI_PORT",
        "--hash-threads", "--hash-queue", "--register-limit", "--login-failure-limit"}) {
    EXPECT_NE(text.find(flag), std::string::npos) << flag;
  }
  // Covers values out of range, text where a number belongs, an unknown flag and a flag without
  // its value. Each must leave a message on stderr and exit with 2.
  const std::vector<std::vector<std::string>> bad = {
      {"--port", "70000"},        {"--port", "eighty"},
      {"--colour", "red"},        {"--port"},
      {"--clock-offset", "soon"}, {"--hash-threads", "0"},
      {"--register-limit", "0"},  {"--login-failure-limit", "many"}};
  for (const auto& args : bad) {
    Running run = launch(args);
    readAll(run.out);
    EXPECT_FALSE(readAll(run.err).empty()) << args[0];
    EXPECT_EQ(finish(run), 2) << args[0];
  }
  // With no flags given, the variable is the sole source of the bad port, and the message has to
  // name it.
  Running badVariable = launch({}, {{"LINGQI_PORT", "eighty"}});
  readAll(badVariable.out);
  EXPECT_NE(readAll(badVariable.err).find("LINGQI_PORT"), std::string::npos);
  EXPECT_EQ(finish(badVariable), 2);
}

// The program names itself in one line at start, and serves its metrics to whoever carries the
// operators' secret.
TEST(LingqiServer, NamesItselfAtStartAndShowsTheOperatorsItsMetrics) {
  TempFolder temp;
  const std::string database = (temp.path / "game.db").string();
  Running server = launch({"--port", "0", "--node-id", "game-a", "--database", database},
                          {{"LINGQI_METRICS_TOKEN", "scrape-secret"}});
  ASSERT_GT(server.pid, 0);
  std::string banner = readLine(server.out);
  auto colon = banner.rfind(':');
  ASSERT_NE(colon, std::string::npos) << banner;
  const std::string port = banner.substr(colon + 1);

  httplib::Client client("127.0.0.1", std::stoi(port));
  auto metrics = client.Get("/metrics", {{"Authorization", "Bearer scrape-secret"}});
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->body.find("# TYPE lingqi_http_requests_total counter"), std::string::npos);

  kill(server.pid, SIGTERM);
  EXPECT_EQ(finish(server), 0);
  std::string log = readAll(server.err);
  readAll(server.out);
  // execv keeps the process id, so the pid from fork is the one the server logs. With the port
  // from the banner, this ties the line to this very run.
  for (const std::string& part :
       {std::string("lingqi-server node=game-a commit="), " pid=" + std::to_string(server.pid),
        " listening=http://127.0.0.1:" + port, " store=sqlite " + database}) {
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
  }
}
