#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A lingqi-server program on a free loopback port over a database in the folder, stopped with
// SIGTERM on scope exit.
class ServerProgram {
 public:
  explicit ServerProgram(const std::filesystem::path& folder) {
    int out[2];
    if (pipe(out) != 0) {
      return;
    }
    const std::string database = (folder / "game.db").string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execl(LINGQI_SERVER_EXE, LINGQI_SERVER_EXE, "--port", "0", "--database", database.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The first line names the address: "lingqi-server listening on http://127.0.0.1:PORT".
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    close(out[0]);
    const auto at = line.find("http://");
    if (at != std::string::npos) {
      url_ = line.substr(at);
    }
  }
  ~ServerProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

class LoginScript : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lingqi-login-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(folder_ / "data");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Plays the script in the headless client against the server; its exit code.
  int play(const std::string& url, const std::string& script) {
    std::ofstream(folder_ / "script") << script;
    const std::string command = "'" LINGQI_EXE "' --headless --server '" + url + "' --data '" +
                                (folder_ / "data").string() + "' --seed 7 --script '" +
                                (folder_ / "script").string() + "' > '" +
                                (folder_ / "out").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return WEXITSTATUS(status);
  }
  std::string output() { return readAll(folder_ / "out"); }

  std::filesystem::path folder_;
};

TEST_F(LoginScript, PlayerRegistersCreatesACharacterAndIsRememberedNextTime) {
  ServerProgram server(folder_);
  ASSERT_FALSE(server.url().empty());

  // The first frame starts the page, which wires its buttons.
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "type Canvas/登入/register/name yunxi\n"
                 "type Canvas/登入/register/password qingfeng7\n"
                 "tap Canvas/登入/register/注册\n"
                 "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n"
                 "inactive Canvas/登入/register\n"
                 "tap Canvas/登入/login/登入\n"
                 "until Canvas/ad/万界本源 ^万界本源:\\t0$ 20\n"
                 "active Canvas/角色\n"
                 "inactive Canvas/登入\n"
                 "tap Canvas/角色/重掷\n"
                 "type Canvas/角色/nickName 云溪\n"
                 "tap Canvas/角色/确定\n"
                 "wait 2\n"
                 "inactive Canvas/角色\n"
                 "quit\n"),
            0)
      << output();

  // The next start offers the remembered name, its password logs in again, and the character
  // made last time goes straight past creation.
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "dump Canvas/登入/login/name\n"
                 "tap Canvas/登入/login/登入\n"
                 "until Canvas/ad/万界本源 万界本源 20\n"
                 "wait 0.5\n"
                 "inactive Canvas/角色\n"
                 "inactive Canvas/登入\n"
                 "quit\n"),
            0)
      << output();
  EXPECT_NE(output().find("\"yunxi\""), std::string::npos) << output();
  EXPECT_EQ(output().find("qingfeng7"), std::string::npos) << output();
}

}  // namespace
