/*
 * Runs the built game, server and world programs as separate processes and judges the game by its
 * exit code and printed output. A player is driven by a script whose until steps wait for
 * something to show on screen, which is how two players started together keep in step. The fixture
 * writes the scripts, runs both games at once and collects each one's code and output through its
 * Player record. A second test runs the game alone to check how it takes the --world flag.
 */
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ScopedServer.h"
#include "support/TempFolder.h"
#include "support/WorldProgram.h"

namespace {

// A file that cannot be opened reads as an empty text.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two players, each a headless lingqi program playing its own script in its own folder, at
// the same time, against the real lingqi-server and lingqi-world programs.
class WorldScript : public ::testing::Test {
 protected:
  struct Player {
    std::filesystem::path folder;
    std::string script;
    // Stays -1 until a run has ended, so a player that never ran does not pass for a success.
    int code = -1;

    std::string output() const { return readAll(folder / "out"); }
  };

  // Registers the account, logs in and creates the character.
  static std::string signUp(const std::string& account, const std::string& nickName) {
    // Registration is waited for before the login tap, which needs the account to exist. The text
    // ends in a newline so that the caller can append further steps.
    return "wait 0.1\n"
           "type Canvas/登入/register/name " +
           account +
           "\n"
           "type Canvas/登入/register/password qingfeng7\n"
           "tap Canvas/登入/register/注册\n"
           "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n"
           "tap Canvas/登入/login/登入\n"
           "until Canvas/ad/万界本源 万界本源 20\n"
           "type Canvas/角色/nickName " +
           nickName +
           "\n"
           "tap Canvas/角色/确定\n";
  }

  // Plays both scripts at once; each player's exit code lands in its record.
  void playTogether(Player& a, Player& b, const std::string& url, unsigned short worldPort) {
    const auto run = [&](Player& player) {
      std::filesystem::create_directories(player.folder / "data");
      // The temporary stream closes at the end of this statement, so the script is fully written
      // before the program starts.
      std::ofstream(player.folder / "script") << player.script;
      const std::string command = "'" LINGQI_EXE "' --headless --server '" + url +
                                  "' --world 127.0.0.1:" + std::to_string(worldPort) + " --data '" +
                                  (player.folder / "data").string() + "' --script '" +
                                  (player.folder / "script").string() + "' --verbose > '" +
                                  (player.folder / "out").string() + "' 2>&1";
      const int status = std::system(command.c_str());
      player.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // std::thread copies its arguments; std::ref makes run write the code into the caller's
    // Player. The two runs must overlap, since each script waits for the other player.
    std::thread first(run, std::ref(a));
    std::thread second(run, std::ref(b));
    first.join();
    second.join();
  }

  TempFolder folder_{"lingqi-world"};
};

TEST_F(WorldScript, TwoPlayersMeetInTheMainCityWalkInTheRealmAndSeeEachOtherGo) {
  // The world program is given the server's address, so the server has to be up first; declared
  // first, it is also destroyed last.
  ScopedServer server(ScopedServer::Program{folder_, {}});
  ASSERT_FALSE(server.url().empty());
  WorldProgram world({"--game-server", server.url()});
  ASSERT_NE(world.port(), 0) << world.firstLine();
  const std::string grid = "Canvas/主页/中/在线/grid/contentPanel/";

  // a leaves first: the wait after its walk gives b's movement time to arrive, and its quit brings
  // the farewell that b's script waits for.
  Player a{folder_ / "a", signUp("qingyun", "青云子") + "until " + grid +
                              "紫霄子/name ^紫霄子$ 60\n"
                              "tap Canvas/主页/底栏/灵界\n"
                              "until Canvas/灵界/场/紫霄子/label ^紫霄子$ 30\n"
                              // Below the own figure: it walks down, and the other player is told.
                              "tap Canvas/灵界/底栏/创建宗门\n"
                              "until Canvas/灵界/坐标 ^X:0   Y:-1 10\n"
                              "wait 3\n"
                              "quit\n"};
  Player b{folder_ / "b",
           signUp("zixiao", "紫霄子") + "until " + grid +
               "青云子/name ^青云子$ 60\n"
               "tap Canvas/主页/底栏/灵界\n"
               "until Canvas/灵界/场/青云子/label ^青云子$ 30\n"
               "tap Canvas/灵界/底栏/加入宗门\n"
               "until Canvas/通用信息组件/topDownSuccess ^恭迎青云子道友离开灵界$ 30\n"
               "quit\n"};
  playTogether(a, b, server.url(), world.port());

  ASSERT_EQ(a.code, 0) << a.output();
  ASSERT_EQ(b.code, 0) << b.output();
  // Each received the other's walk towards the sect control it tapped.
  EXPECT_NE(b.output().find("第一步进来的消息1, 青云子,0,-6.95,0,0"), std::string::npos)
      << b.output();
  EXPECT_NE(a.output().find("第一步进来的消息1, 紫霄子,2.8,-6.95,0,0"), std::string::npos)
      << a.output();
}

TEST_F(WorldScript, TheWorldFlagTakesAHostAndAPort) {
  const struct {
    std::string flag;
    int code;
    std::string said;
  } cases[] = {
      {"--help", 0, "--world HOST:PORT"},
      {"--world 127.0.0.1", 2, "--world takes HOST:PORT"},
      {"--world 127.0.0.1:0", 2, "--world takes HOST:PORT"},
      {"--world 127.0.0.1:65536", 2, "--world takes HOST:PORT"},
      {"--world :8010", 2, "--world takes HOST:PORT"},
      {"--world 127.0.0.1:8010,", 2, "--world takes HOST:PORT"},
      {"--world 127.0.0.1:8010,127.0.0.1", 2, "--world takes HOST:PORT"},
      {"--world ,127.0.0.1:8010", 2, "--world takes HOST:PORT"},
      {"--world", 2, "--world needs a value"},
  };
  const std::filesystem::path out = folder_ / "out";
  for (const auto& c : cases) {
    // The flag is left unquoted so that the shell splits it into name and value. In the last case
    // only redirections follow --world, and the shell removes those, so the flag has no value.
    const std::string command = "'" LINGQI_EXE "' --headless --data '" + folder_.string() + "' " +
                                c.flag + " < /dev/null > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.flag;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.flag;
    const std::string said = readAll(out);
    EXPECT_NE(said.find(c.said), std::string::npos) << c.flag << "\n" << said;
  }
}

}  // namespace
