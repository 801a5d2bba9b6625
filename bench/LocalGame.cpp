/*
 * Builds a throwaway game setup: a fresh folder, a game server in it, then a world server pointed
 * at that game server's port.
 */
#include "LocalGame.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

LocalGame::~LocalGame() {
  world_.stop();
  game_.stop();
  if (!folder_.empty()) {
    // The error_code overload reports a failed removal instead of throwing, which would end the
    // program from a destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

bool LocalGame::start(const std::string& name, const std::string& server, const std::string& world,
                      const std::vector<std::string>& serverArguments, std::string& error) {
  std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a temporary folder: " + std::string(std::strerror(errno));
    return false;
  }
  folder_ = pattern;
  std::vector<std::string> arguments = {"--port", "0", "--database",
                                        (folder_ / "game.db").string()};
  arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
  // && reads game_.port() only after the game server has started; if the world server then fails,
  // the game server runs until destruction.
  return game_.start(server, arguments, (folder_ / "server.log").string(), error) &&
         world_.start(
             world,
             {"--port", "0", "--game-server", "http://127.0.0.1:" + std::to_string(game_.port())},
             (folder_ / "world.log").string(), error);
}
