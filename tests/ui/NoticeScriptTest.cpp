/*
 * Runs the game executable as a child process and judges it by its exit code. The fixture writes a
 * layout and an empty data folder into a temporary directory; run() adds the script, starts the
 * program through the shell and sends its output to files there. On a failure the test prints the
 * captured error output.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string.
std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lingqi program on the shipped layout plus a probe page whose buttons raise the banners,
// driven by an automation script the way a player taps.
class NoticeScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder / "data");
    // The literal is split so that the assets path lands inside the include entry. The unnamed
    // stream closes at the end of the statement, so the layout is on disk before the program
    // starts.
    std::ofstream(folder / "layout.json") << R"json({"objects": [
      {"include": ")json" << LINGQI_ASSETS_DIR
                                          << R"json(/layout/main.json"},
      {"name": "探针", "children": [
        {"name": "报错", "rect": [0, 0, 88, 88], "components": [
          {"type": "Button", "onClick": ["tooltip.openError(灵气不足，无法突破)"]}]},
        {"name": "报喜", "rect": [0, 100, 88, 88], "components": [
          {"type": "Button", "onClick": ["tooltip.openMyCorlor(恭迎韩立道友离开主城)"]}]}]}]})json";
  }

  int run(const std::string& script) {
    std::ofstream(folder / "script") << script;
    const std::string command = "'" LINGQI_EXE "' --headless --layout '" +
                                (folder / "layout.json").string() + "' --data '" +
                                (folder / "data").string() + "' --seed 3 --speed 100 --script '" +
                                (folder / "script").string() + "' > '" + (folder / "out").string() +
                                "' 2> '" + (folder / "err").string() + "'";
    // system() returns a wait status, not the exit code: on Linux an exit with 1 comes back as
    // 256, from which WEXITSTATUS takes the 1.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return WEXITSTATUS(status);
  }

  TempFolder folder{"lingqi-notices"};
};

TEST_F(NoticeScript, BannerShowsItsTextAndThenHidesItself) {
  // The error banner is checked as hidden before the first tap, so finding it active afterwards
  // proves the tap raised it.
  const int code =
      run("inactive Canvas/通用信息组件/topDownError\n"
          "tap 探针/报错\n"
          "active Canvas/通用信息组件/topDownError\n"
          "expect Canvas/通用信息组件/topDownError/text ^灵气不足，无法突破$\n"
          "tap 探针/报喜\n"
          "expect Canvas/通用信息组件/topDownSuccess/text 恭迎韩立道友离开主城\n"
          "wait 4\n"
          "inactive Canvas/通用信息组件/topDownError\n"
          "inactive Canvas/通用信息组件/topDownSuccess\n"
          "active Canvas/登入\n"
          "quit\n");
  EXPECT_EQ(code, 0) << readAll(folder / "err");
}

}  // namespace
