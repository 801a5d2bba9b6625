#pragma once

#include <functional>

namespace engine {

class Engine;

// Steps the engine's frames without a window: every frame is one fixed step long, and when
// game time is meant to pass, real time passes with it (divided by the speed factor) so that
// replies from real servers can arrive.
class HeadlessDriver {
 public:
  // speed > 0: how many game seconds pass per real second.
  HeadlessDriver(Engine& engine, float speed = 1);

  Engine& engine() { return engine_; }

  // One frame at once, without waiting.
  void frame();
  // Frames until done() holds or seconds of game time (in whole fixed steps, rounded up)
  // have passed; done() is checked before the first frame and after each. False when time
  // ran out, the game quit or a stop was requested.
  bool waitUntil(const std::function<bool()>& done, float seconds);
  void wait(float seconds);
  // Frames until the game quits or a stop is requested; a stop quits the game.
  void runUntilQuit();

  // SIGINT and SIGTERM request a stop instead of killing the process, so quit hooks run.
  static void installSignalHandlers();
  static bool stopRequested();
  // A descriptor that becomes readable when a stop is requested, for waits on input to watch
  // beside it; -1 before the handlers are installed.
  static int stopSignalled();

 private:
  Engine& engine_;
  float speed_;
};

}  // namespace engine
