#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PlayerLines.h"
#include "support/ScopedServer.h"
#include "support/TempFolder.h"

// Plays automation scripts in the headless client against a server, in a fresh folder: the
// client's data in folder_/data, and room beside it for a server's database.
class ScriptedPlay : public ::testing::Test, public PlayerLines {
 protected:
  ScriptedPlay() { std::filesystem::create_directories(folder_ / "data"); }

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
  // The lingqi-server program over a database in the folder.
  ScopedServer::Program program(const std::vector<std::string>& flags = {}) const {
    return {folder_.path(), flags};
  }

  TempFolder folder_{"lingqi-play"};

 private:
  static std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};
