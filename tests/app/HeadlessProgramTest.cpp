/*
 * Runs the program as a child process and judges it from outside, by its exit code, its two output
 * streams and the files it leaves in its data folder. Most cases go through run(), which feeds a
 * whole script and waits for the end; the signal case needs a child it can talk to while it runs.
 * The codes expected are 0 for a script that passes, 1 for a failed expect or a faulty layout, 2
 * for wrong arguments and 130 after a signal.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProgram.h"
#include "support/PlayerLines.h"
#include "support/ScopedServer.h"
#include "support/TempFolder.h"
#include "support/WorldProgram.h"

namespace {

struct Finished {
  int code;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty, so a log or save that was not written shows up as a
// text not found.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the lingqi program as a child process with the script on its standard input.
class HeadlessProgram : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_ / "data"); }

  // The arguments go to the shell as they are, so callers put single quotes round their own paths.
  // The script and both outputs have fixed names in the folder and are overwritten by the next
  // run, which is why the outputs are returned as strings.
  Finished run(const std::string& arguments, const std::string& script = "") {
    // The stream is a temporary that closes at the end of this statement, so the script is fully
    // on disk before the shell opens it.
    std::ofstream(folder_ / "script") << script;
    const std::string command =
        "'" LINGQI_EXE "' " + arguments + " < '" + (folder_ / "script").string() + "' > '" +
        (folder_ / "out").string() + "' 2> '" + (folder_ / "err").string() + "'";
    // system() gives a wait status, not an exit code; WEXITSTATUS below means something only when
    // WIFEXITED holds.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return {WEXITSTATUS(status), readAll(folder_ / "out"), readAll(folder_ / "err")};
  }
  // Headless with the test layout and a fresh data folder.
  std::string headless(const std::string& layout = "runner.json") {
    // No --script here: the callers add it, and the usage cases build their wrong combinations on
    // that. The fixed seed gives each run the same draws to start from.
    return "--headless --layout '" + std::string(LINGQI_TEST_DATA_DIR) + "/layout/" + layout +
           "' --data '" + (folder_ / "data").string() + "' --seed 7 --speed 100";
  }

  TempFolder folder_{"lingqi-program"};
};

TEST_F(HeadlessProgram, PassingScriptExitsZeroWithTheDump) {
  // The first expect matters as much as the second: it shows that the label did not already read
  // as tapped, so the change comes from the tap.
  const Finished result = run(headless() + " --script -",
                              "expect Canvas/页/label 未点击\n"
                              "tap Canvas/页/button\n"
                              "wait 0.1\n"
                              "expect Canvas/页/label 已点击\n"
                              "dump Canvas/页/button\n"
                              "quit\n");
  EXPECT_EQ(result.code, 0) << result.err;
  // In the dump a child stands under its parent, indented by two spaces, with its text in quotes.
  EXPECT_NE(result.out.find("Canvas/页/button\n  Canvas/页/button/caption  \"点我\"\n"),
            std::string::npos)
      << result.out;
}

TEST_F(HeadlessProgram, WithWindowTheScriptPlaysInTheWindowAndItsExitCodeStands) {
  // A window SDL draws in memory, asked for by name as on a machine without a display.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Written out in full because headless() brings --headless, which the program refuses beside
  // --window.
  const std::string window = "--window --layout '" + std::string(LINGQI_TEST_DATA_DIR) +
                             "/layout/runner.json' --data '" + (folder_ / "data").string() +
                             "' --seed 7 --speed 100 --script -";
  const Finished passed = run(window,
                              "tap Canvas/页/button\n"
                              "wait 0.1\n"
                              "dump Canvas/页/label\n"
                              "quit\n");
  const Finished failed = run(window, "expect Canvas/页/label 已点击\nquit\n");
  // Children inherit this process's environment, so the variable goes before later tests start
  // programs of their own.
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(passed.code, 0) << passed.err;
  EXPECT_NE(passed.out.find("Canvas/页/label  \"已点击\""), std::string::npos) << passed.out;
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("stdin:1: expect Canvas/页/label 已点击"), std::string::npos)
      << failed.err;
}

TEST_F(HeadlessProgram, FailingExpectExitsNonZeroWithTheLineAndTheFoundText) {
  const Finished result = run(headless() + " --script -",
                              "# checks the label before any tap\n"
                              "expect Canvas/页/label 已点击\n"
                              "dump\n");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("stdin:2: expect Canvas/页/label 已点击"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("found: \"未点击\""), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("Canvas/页"), std::string::npos) << "ran on after the failure";
}

TEST_F(HeadlessProgram, ReadsAScriptFileAndTheShippedLayoutByDefault) {
  std::ofstream(folder_ / "start.script") << "active Canvas/登入\nquit\n";
  // No --layout is given, so the page the script asks for can come only from the layout the
  // program picks itself.
  const Finished result = run("--headless --data '" + (folder_ / "data").string() + "' --script '" +
                              (folder_ / "start.script").string() + "'");
  EXPECT_EQ(result.code, 0) << result.err;
}

TEST_F(HeadlessProgram, AFaultyLayoutStopsTheProgramWithItsError) {
  // This is well-formed JSON whose only fault is the component type, so the error has to come from
  // the lookup of that type and name the file, the object and the type.
  std::ofstream(folder_ / "bad.json")
      << R"({"objects": [{"name": "x", "components": [{"type": "Nope"}]}]})";
  const Finished result = run("--headless --layout '" + (folder_ / "bad.json").string() +
                                  "' --data '" + (folder_ / "data").string() + "' --script -",
                              "quit\n");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("bad.json: x: unknown component type \"Nope\""), std::string::npos)
      << result.err;
}

TEST_F(HeadlessProgram, UsageErrorsExitTwoWithTheUsage) {
  // A script file that does not exist counts as a wrong argument and gives 2, unlike the faulty
  // layout above, which gives 1.
  const struct {
    std::string arguments;
    const char* says;
  } cases[] = {
      {"--script -", "--script plays headless"},
      {"--window", "--window plays a --script"},
      {headless() + " --window --script -", "--window plays a --script"},
      {headless() + " --frobnicate", "unknown argument --frobnicate"},
      {headless() + " --script", "--script needs a value"},
      {headless() + " --seed -3 --script -", "--seed"},
      {headless() + " --speed 0 --script -", "--speed"},
      {headless() + " --script '" + (folder_ / "none.script").string() + "'", "none.script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The cases that read standard input get a script that would end with 0, so a code of 2 can
    // come only from the arguments.
    const Finished result = run(c.arguments, "quit\n");
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: lingqi"), std::string::npos) << result.err;
  }
  // Help that was asked for is a success and goes to standard output, while the usage after an
  // error goes to standard error.
  const Finished help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: lingqi"), std::string::npos);
  for (const char* flag : {"--server URL", "--world HOST:PORT", "--data DIR", "--ad-seconds F",
                           "--ad-fail", "--font FILE", "--seed N", "--speed F", "--assets DIR"}) {
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
  }
}

TEST_F(HeadlessProgram, ASignalStopsAScriptWaitingOnStandardInput) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // run() would not do here: its script is a file that comes to an end, whereas this program
    // must be left waiting for a line that does not come.
    ChildProgram program({LINGQI_EXE, "--headless", "--layout",
                          std::string(LINGQI_TEST_DATA_DIR) + "/layout/runner.json", "--data",
                          (folder_ / "data").string(), "--script", "-"},
                         ChildProgram::Wiring::interactive);
    ASSERT_TRUE(program.write("dump Canvas/页/label\n"));
    // Once the line is played, the program waits for the next one.
    std::optional<std::string> line;
    // Other output may come before the dumped label, so lines are skipped until it appears. The
    // loop also ends when no line arrives within 30 seconds, and the assertion after it tells the
    // two apart.
    do {
      line = program.lineWithin(std::chrono::seconds(30));
    } while (line && line->find("Canvas/页/label") == std::string::npos);
    ASSERT_TRUE(line) << "the script's line was not played";

    program.sendSignal(signal);
    do {
      line = program.lineWithin(std::chrono::seconds(30));
    } while (line && line->find("stopped by a signal") == std::string::npos);
    ASSERT_TRUE(line) << "the program went on waiting for its script";
    const int status = program.waitForExit();
    // The program must end by its own exit. Had the signal killed it, WIFEXITED would be false and
    // there would be no code to read.
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 + 2, the shell's number for SIGINT; it is expected after SIGTERM too, where a
    // shell would report 143.
    EXPECT_EQ(WEXITSTATUS(status), 130);
  }
}

TEST_F(HeadlessProgram, TheTerminalShowsOnlyErrorsUnlessVerboseAndTheLogFileHasEveryLine) {
  ScopedServer server(ScopedServer::Program{folder_, {}});
  ASSERT_FALSE(server.url().empty());
  WorldProgram world({"--game-server", server.url()});
  ASSERT_NE(world.port(), 0) << world.firstLine();
  const struct {
    bool verbose;
    std::string account;
    std::string nickName;
  } cases[] = {{false, "yunxi", "青云子"}, {true, "zixiao", "紫霄子"}};
  // Both cases share one game server and one world, so each has its own account, character name
  // and data folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
    const std::filesystem::path data = folder_ / c.account;
    const std::string arguments = "--headless --server '" + server.url() +
                                  "' --world 127.0.0.1:" + std::to_string(world.port()) +
                                  " --data '" + data.string() + "' --seed 7 --script -" +
                                  (c.verbose ? " --verbose" : "");
    // Into the main city, where the world answers with who is there; then a start that reads
    // the save.
    const Finished first =
        run(arguments, PlayerLines::newPlayer(c.account, "qingfeng7", c.nickName) +
                           "until Canvas/主页/中/在线/grid/contentPanel/" + c.nickName + "/name ^" +
                           c.nickName + "$ 30\nquit\n");
    ASSERT_EQ(first.code, 0) << first.err;
    const Finished second = run(arguments, "quit\n");
    ASSERT_EQ(second.code, 0) << second.err;

    // Both streams of both starts are joined, so a line that leaks to the terminal is found
    // wherever it was written.
    const std::string terminal = first.out + first.err + second.out + second.err;
    const std::string log = readAll(data / "lingqi.log");
    // Each text begins with the end of a log line's prefix, so it matches a line logged at info
    // level and not just the same words elsewhere.
    for (const char* line : {"] [info] 这里有发吗\n", "] [info] 第一步进来的消息0, [{",
                             "] [info] 获取{\"InventoryitemList\":["}) {
      SCOPED_TRACE(line);
      // One check serves both cases: with --verbose the line must be found, without it the line
      // must be absent. The log file must have it either way.
      EXPECT_EQ(terminal.find(line) != std::string::npos, c.verbose) << terminal;
      EXPECT_NE(log.find(line), std::string::npos) << log;
    }
  }
}

TEST_F(HeadlessProgram, AServerUrlEndingInSlashesReachesTheSameRoutes) {
  ScopedServer server(ScopedServer::Program{folder_, {}});
  ASSERT_FALSE(server.url().empty());
  const struct {
    std::string ending;
    std::string account;
  } cases[] = {{"/", "yunxi"}, {"//", "zixiao"}};
  // Two slashes are tried as well as one, so that cutting off a single character would not be
  // enough to pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(server.url() + c.ending);
    const std::filesystem::path data = folder_ / c.account;
    // Registering, logging in and creating the character each take a call.
    const Finished played =
        run("--headless --server '" + server.url() + c.ending + "' --data '" + data.string() +
                "' --seed 7 --speed 10 --script -",
            PlayerLines::newPlayer(c.account, "qingfeng7", "青云" + c.account, 200) + "quit\n");
    // A call that went to a wrong route would stop the script before its quit, so the exit code
    // stands for all the calls together.
    EXPECT_EQ(played.code, 0) << played.err;
  }
}

}  // namespace

// Both starts use the same data folder, and the script does nothing but quit, so the save has to
// come from starting alone. The save is read after the first start, the log only after the second.
TEST_F(HeadlessProgram, FirstStartWritesTheSaveAndTheNextStartReadsIt) {
  const std::string arguments =
      "--headless --data '" + (folder_ / "data").string() + "' --script -";
  const Finished first = run(arguments, "quit\n");
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string save = readAll(folder_ / "data" / "baseDataa03.json");
  EXPECT_NE(save.find("\"name\":\"新手试练\""), std::string::npos) << save;
  EXPECT_NE(save.find("\"monster\":\"100001-100003\""), std::string::npos) << save;

  const Finished second = run(arguments, "quit\n");
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_NE(readAll(folder_ / "data" / "lingqi.log").find("获取{"), std::string::npos);
}
