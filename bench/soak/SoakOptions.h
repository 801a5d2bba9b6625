#pragma once

#include <chrono>
#include <string>

// What one soak run does: how many players, how much game time, how much faster than the wall
// clock the game runs, and which server programs it starts.
struct SoakOptions {
  int players = 200;
  double gameHours = 2;
  // Game seconds per real second: the servers' tick and every player's pace are divided by it.
  double factor = 4;
  double sampleSeconds = 60;
  // The share of the run after which the servers' memory counts as warmed up.
  double warmupShare = 0.25;
  int serverThreads = 4;
  std::string server = LINGQI_SERVER_EXE;
  std::string world = LINGQI_WORLD_EXE;
  std::string dataFolder = LINGQI_GAME_DATA_DIR;
};

// The real duration of a span of game time.
inline std::chrono::steady_clock::duration realSpan(const SoakOptions& options,
                                                    double gameSeconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(gameSeconds / options.factor));
}
