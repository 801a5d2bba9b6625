#pragma once

#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/ComponentWalk.h"
#include "platform/CredentialStore.h"
#include "platform/EngineSettings.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/WallClock.h"
#include "platform/ads/AdProvider.h"

namespace engine {

// The running game: the scene, the services and the frame loop. One exists at a time and is
// reachable as Engine::current() from game code.
class Engine {
 public:
  explicit Engine(const EngineSettings& settings);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& current();
  static bool exists();

  Scene& scene() { return scene_; }
  Clock& clock() { return clock_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Preferences& preferences() { return preferences_; }
  CredentialStore& credentials() { return credentials_; }
  Files& files() { return files_; }
  WallClock& wallClock() { return wallClock_; }
  Http& http() { return http_; }
  AdProvider& ads() { return ads_; }
  Renderer& renderer() { return *renderer_; }
  void setRenderer(std::unique_ptr<Renderer> renderer);
  // Runs once, right after the next frame has been drawn (a window has shown it); set before
  // the first frame, it marks the end of start-up.
  void setFirstFrameListener(std::function<void()> listener);

  // One frame of the given length: input, fixed steps, per-frame updates, late updates,
  // HTTP continuations, deferred destruction, render.
  void step(float frameSeconds);
  // Application pause and resume, as when the player leaves the game and comes back.
  void pause();
  void resume();
  // Application quit: the quit hooks run once; the frame loop should stop.
  void quit();
  bool quitting() const { return quitting_; }

 private:
  void dispatchPointer();

  Scene scene_;
  // Each hook runs at most once per component and walk however the hooks change the tree;
  // each run* skips components not enabled.
  ComponentWalk walk_{scene_};
  Clock clock_;
  Random random_;
  Input input_;
  Files files_;
  Preferences preferences_;
  CredentialStore credentials_;
  WallClock wallClock_;
  Http http_;
  AdProvider ads_;
  std::unique_ptr<Renderer> renderer_;
  std::function<void()> firstFrameListener_;
  float fixedAccumulator_ = 0;
  bool quitting_ = false;
};

}  // namespace engine
