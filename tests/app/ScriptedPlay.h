#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/PlayerLines.h"

// Plays automation scripts in the headless client against a server, in a fresh folder.
class ScriptedPlay : public ::testing::Test, public PlayerLines {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lingqi-play-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder_ / "data");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Plays the script in the headless client against the server; its exit code.
  // Extra flags go to the client, e.g. --speed.
  int play(const std::string& url, const std::string& script, const std::string& flags = "") {
    std::ofstream(folder_ / "script") << script;
    const std::string command = "'" LINGQI_EXE "' --headless --server '" + url + "' --data '" +
                                (folder_ / "data").string() + "' --seed 7 " + flags +
                                " --script '" + (folder_ / "script").string() + "' > '" +
                                (folder_ / "out").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return WEXITSTATUS(status);
  }
  std::string output() { return readAll(folder_ / "out"); }

  std::filesystem::path folder_;

 private:
  static std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};
