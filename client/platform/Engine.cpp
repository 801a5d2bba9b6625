/*
 * Runs the game frame by frame and owns the services that game code reaches through
 * Engine::current. step bounds the frame length, hands the pointer press to one object, then sends
 * the fixed, normal and late updates through a single ComponentWalk before continuations,
 * destruction and drawing. pause, resume and quit use the same walk outside the frame's order.
 * Construction publishes the engine last, and destruction withdraws it last.
 */
#include "platform/Engine.h"

#include <cassert>
#include <utility>

#include "platform/Log.h"
#include "platform/headless/NullRenderer.h"

namespace engine {

namespace {
Engine* currentEngine = nullptr;
// A long stall (a debugger, a suspended process) must not run thousands of fixed steps.
constexpr float kMaxFrameSeconds = 0.333f;
}  // namespace

Engine::Engine(const EngineSettings& settings)
    : random_(settings.seed ? Random(*settings.seed) : Random()),
      files_(settings.dataFolder, settings.resourcesFolder),
      preferences_(settings.dataFolder / "preferences.json"),
      credentials_(settings.dataFolder),
      ads_(settings.ads, scene_),
      renderer_(std::make_unique<NullRenderer>()) {
  assert(currentEngine == nullptr && "one engine at a time");
  Files::createDirectories(settings.dataFolder);
  clock_.setFixedDeltaTime(settings.fixedStep);
  clock_.setPlaying(true);
  // Input may hold pointers to objects, so it is told of each one the scene reports as gone.
  scene_.setDestroyListener([this](const GameObject& gone) { input_.forget(&gone); });
  currentEngine = this;
}

Engine::~Engine() {
  // No continuation may run against a scene that is going away.
  http_.shutdown();
  ads_.shutdown();
  // Runs while currentEngine is still set, so code called during destruction can use
  // Engine::current().
  scene_.destroyAll();
  clock_.setPlaying(false);
  currentEngine = nullptr;
}

Engine& Engine::current() {
  assert(currentEngine != nullptr);
  return *currentEngine;
}

bool Engine::exists() {
  return currentEngine != nullptr;
}

void Engine::setRenderer(std::unique_ptr<Renderer> renderer) {
  renderer_ = std::move(renderer);
}

void Engine::setFirstFrameListener(std::function<void()> listener) {
  firstFrameListener_ = std::move(listener);
}

void Engine::dispatchPointer() {
  if (!input_.pointerDown()) {
    return;
  }
  // A target named by the input wins over a hit test at the pointer. A target that is not active
  // counts as none, and the selection is then cleared.
  GameObject* target = input_.pressTarget();
  if (target == nullptr) {
    target = scene_.hitTest(input_.pointerPosition());
  }
  if (target != nullptr && !target->activeInHierarchy()) {
    target = nullptr;
  }
  input_.setSelected(target);
  if (target == nullptr) {
    return;
  }
  // A click may add components to the target, which could reallocate its list, so the interactive
  // ones are collected first.
  std::vector<Component*> snapshot;
  for (const auto& c : target->components()) {
    if (c->interactive()) {
      snapshot.push_back(c.get());
    }
  }
  for (Component* c : snapshot) {
    c->runPointerClick();
  }
}

void Engine::step(float frameSeconds) {
  // Written as a negation because a comparison with not-a-number is false, which sends that case
  // in here too.
  if (!(frameSeconds > 0)) {
    // A negative or not-a-number length would poison the clock and the accumulator for good.
    frameSeconds = 0;
  } else if (frameSeconds > kMaxFrameSeconds) {
    frameSeconds = kMaxFrameSeconds;
  }
  clock_.advance(frameSeconds);
  input_.beginFrame();
  dispatchPointer();

  // Time short of a whole step is carried over. With a step of 0.02, a frame of 0.05 runs two
  // steps and leaves 0.01; another 0.05 makes 0.06 and runs three.
  fixedAccumulator_ += frameSeconds;
  const float fixed = clock_.fixedDeltaTime();
  // A small tolerance keeps a frame of exactly one fixed step from rounding down to none.
  while (fixedAccumulator_ + 1e-6f >= fixed) {
    fixedAccumulator_ -= fixed;
    walk_.run(ComponentWalk::Hook::fixedUpdate, [](Component& c) { c.runFixedUpdate(); });
  }
  // The tolerance can take slightly more than was there: 0.0199995 counts as a step of 0.02 and
  // leaves -0.0000005, which is dropped.
  if (fixedAccumulator_ < 0) {
    fixedAccumulator_ = 0;
  }

  walk_.run(ComponentWalk::Hook::update, [](Component& c) { c.runUpdate(); });
  walk_.run(ComponentWalk::Hook::lateUpdate, [](Component& c) { c.runLateUpdate(); });
  http_.runContinuations();
  // Comes after the frame's walks, which hold plain pointers to components.
  scene_.flushDestroyed();
  renderer_->render(scene_);
  if (firstFrameListener_) {
    // The member is emptied before the call, so a listener that sets a new one keeps it for the
    // next frame.
    std::exchange(firstFrameListener_, nullptr)();
  }
}

void Engine::pause() {
  walk_.run(ComponentWalk::Hook::any, [](Component& c) { c.runApplicationPause(true); });
}

void Engine::resume() {
  walk_.run(ComponentWalk::Hook::any, [](Component& c) { c.runApplicationPause(false); });
}

void Engine::quit() {
  if (quitting_) {
    return;
  }
  // Set before the walk, so a quit hook that calls quit again returns at once.
  quitting_ = true;
  Log::info("application quit");
  walk_.run(ComponentWalk::Hook::any, [](Component& c) { c.runApplicationQuit(); });
}

}  // namespace engine
