/*
 * Tests the lingqi-world executable as a real process, through its command line, exit status,
 * output and sockets. Runs that end by themselves go through run(), which collects everything they
 * print; serving runs are held by WorldProgram or ChildProgram while WorldClient connections talk
 * to them. ScopedServer plays the game server that issues the tokens, so it has to outlive the
 * program that asks it. The last two tests start the program through a shell that lowers its
 * descriptor limit first.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProgram.h"
#include "support/ScopedServer.h"
#include "support/WorldClient.h"
#include "support/WorldProgram.h"

namespace {

// The status is the raw wait status from pclose, to be read with WEXITSTATUS; it stays -1 when the
// pipe could not be opened.
struct Outcome {
  int status = -1;
  std::string output;
};

// Runs the program to its end with the arguments, its output and errors merged.
Outcome run(const std::string& arguments) {
  Outcome result;
  // The shell splits the arguments, so one string such as "--port 70000" reaches the program as
  // two words.
  FILE* pipe = popen((std::string(LINGQI_WORLD_EXE) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  std::array<char, 256> chunk{};
  // A line longer than 255 characters arrives in several pieces, which are simply joined. The loop
  // ends when the output closes, so arguments that leave the program serving would block here.
  while (fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
    result.output += chunk.data();
  }
  result.status = pclose(pipe);
  return result;
}

}  // namespace

TEST(LingqiWorldProgram, ServesUntilATerminationSignal) {
  ScopedServer game;
  const std::string token = game.newPlayer("player", "a");
  // Each signal gets a fresh program, while the game server and the token are shared.
  for (const int signal : {SIGTERM, SIGINT}) {
    WorldProgram program({"--game-server", game.url()});
    ASSERT_NE(program.port(), 0) << program.firstLine();
    EXPECT_TRUE(std::regex_match(program.firstLine(),
                                 std::regex("lingqi-world listening on 127\\.0\\.0\\.1:[0-9]+")));
    WorldClient client(program.port());
    ASSERT_TRUE(client.authenticate(token));
    ASSERT_TRUE(client.send(0, "主城", "a"));
    EXPECT_EQ(client.receive()->msg(), R"([{"map":"主城","nickName":"a"}])");

    const int status = program.stop(signal);
    // WIFEXITED tells a program that handled the signal and returned 0 from one the signal killed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The process has already ended, but what it wrote is still in the pipe and can be read.
    EXPECT_EQ(program.line(), "lingqi-world stopped");
    EXPECT_TRUE(client.closedByServer());
  }
}

TEST(LingqiWorldProgram, HelpAndBadArguments) {
  const Outcome help = run("--help");
  EXPECT_EQ(WEXITSTATUS(help.status), 0);
  EXPECT_NE(help.output.find("Usage: lingqi-world"), std::string::npos);
  EXPECT_NE(help.output.find("--port PORT"), std::string::npos);
  EXPECT_NE(help.output.find("--game-server URL"), std::string::npos);
  EXPECT_NE(help.output.find("LINGQI_GAME_SERVER"), std::string::npos);
  EXPECT_NE(help.output.find("--auth-seconds N"), std::string::npos);
  EXPECT_NE(help.output.find("--redis URL"), std::string::npos);

  // Bad usage exits with 2, unlike the 1 of a port that cannot be bound. The numbers 70000 and
  // 99999 lie above 65535, the highest port.
  for (const char* bad :
       {"--port 70000", "--port x", "--threads 0", "--colour red", "--port",
        "--game-server ftp://127.0.0.1:8080", "--game-server 127.0.0.1:8080",
        "--game-server http://127.0.0.1:99999", "--auth-seconds 0", "--redis 127.0.0.1:6379",
        "--redis http://127.0.0.1:6379", "--redis redis://127.0.0.1:99999", "--metrics-port 70000",
        "--metrics-port 0"}) {
    const Outcome refused = run(bad);
    EXPECT_EQ(WEXITSTATUS(refused.status), 2) << bad << ": " << refused.output;
    EXPECT_NE(refused.output.find("see --help"), std::string::npos) << bad;
  }
}

TEST(LingqiWorldProgram, ABusyPortIsReported) {
  WorldProgram first;
  ASSERT_NE(first.port(), 0);
  const Outcome second = run("--port " + std::to_string(first.port()));
  EXPECT_EQ(WEXITSTATUS(second.status), 1);
  EXPECT_NE(second.output.find("cannot listen"), std::string::npos) << second.output;
}

// Every player holds a connection, so the program lifts its soft limit on open descriptors to
// the hard one: started under a soft limit of 64, it still serves more connections than that.
TEST(LingqiWorldProgram, ServesMoreConnectionsThanItsSoftDescriptorLimit) {
  ScopedServer game;
  // After -c the shell takes the next words as $0, the executable, and $1, the game server's URL.
  // The -S lowers only the soft limit, leaving the program room to raise it again, and exec puts
  // the program in the shell's own process.
  ChildProgram program({"/bin/sh", "-c",
                        "ulimit -Sn 64 && exec \"$0\" --port 0 --game-server \"$1\"",
                        LINGQI_WORLD_EXE, game.url()});
  ASSERT_NE(program.port(), 0) << program.firstLine();
  // Kept in a vector so that all 80 stay open at once, more than the 64 descriptors of the soft
  // limit. Connecting proves little, since the kernel completes connections before the program
  // accepts them; hence the last client must also get an answer.
  std::vector<std::unique_ptr<WorldClient>> others;
  for (int i = 0; i < 80; ++i) {
    others.push_back(std::make_unique<WorldClient>(program.port()));
    ASSERT_TRUE(others.back()->connected()) << i;
  }
  WorldClient last(program.port());
  ASSERT_TRUE(last.authenticate(game.newPlayer("last", "last")));
  ASSERT_TRUE(last.send(0, "主城", "last"));
  const std::optional<Message> list = last.receiveType(0);
  ASSERT_TRUE(list) << "the connection past the soft limit was never served";
  EXPECT_EQ(list->msg(), R"([{"map":"主城","nickName":"last"}])");
}

// Out of descriptors, a failed accept is logged and tried again a moment later, not at once in
// a loop that would keep a core busy; once connections close, the waiting ones are served.
TEST(LingqiWorldProgram, AtItsDescriptorLimitItRetriesAcceptsCalmlyAndServesOnceSomeClose) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to check the program, "
                  "and this test leaves it none";
#endif
  const std::string log =
      ::testing::TempDir() + "lingqi-world-limit-" + std::to_string(::getpid()) + ".log";
  ScopedServer game;
  // Without -S, ulimit lowers the hard limit too, so the program cannot lift it. The error output
  // goes to the log, passed as $1, where the failed accepts are counted later.
  auto program = std::make_unique<ChildProgram>(std::vector<std::string>{
      "/bin/sh", "-c", "ulimit -n 64 && exec \"$0\" --port 0 --game-server \"$2\" 2>\"$1\"",
      LINGQI_WORLD_EXE, log, game.url()});
  ASSERT_NE(program->port(), 0) << program->firstLine();
  std::vector<std::unique_ptr<WorldClient>> others;
  for (int i = 0; i < 100; ++i) {
    others.push_back(std::make_unique<WorldClient>(program->port()));
    ASSERT_TRUE(others.back()->connected()) << i;
  }
  // Holds the program at its limit long enough for retries to collect in the log.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Leaves 40 of the 100 connections, which fit under the 64 descriptors with room for one more.
  others.erase(others.begin(), others.begin() + 60);
  WorldClient last(program->port());
  ASSERT_TRUE(last.authenticate(game.newPlayer("last", "last")));
  ASSERT_TRUE(last.send(0, "主城", "last"));
  ASSERT_TRUE(last.receiveType(0)) << "the waiting connection was never served";
  // Ends the program before its log is read and removed.
  program.reset();

  std::ifstream file(log);
  int failures = 0;
  for (std::string line; std::getline(file, line);) {
    failures += line.find("accept failed") != std::string::npos;
  }
  std::filesystem::remove(log);
  EXPECT_GT(failures, 0) << "the limit was never reached";
  // One retry in 50 ms gives about 20 a second; a busy loop gives many thousands.
  EXPECT_LT(failures, 200);
}
