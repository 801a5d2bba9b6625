#include "platform/Engine.h"

#include <cassert>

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
      renderer_(std::make_unique<NullRenderer>()) {
  assert(currentEngine == nullptr && "one engine at a time");
  Files::createDirectories(settings.dataFolder);
  clock_.setFixedDeltaTime(settings.fixedStep);
  clock_.setPlaying(true);
  scene_.setDestroyListener([this](const GameObject& gone) { input_.forget(&gone); });
  currentEngine = this;
}

Engine::~Engine() {
  scene_.destroyAll();
  clock_.setPlaying(false);
  currentEngine = nullptr;
}

Engine& Engine::current() {
  assert(currentEngine != nullptr);
  return *currentEngine;
}

bool Engine::exists() { return currentEngine != nullptr; }

void Engine::setRenderer(std::unique_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }

void Engine::forEachEnabled(void (Component::*run)()) {
  scene_.root().visit([run](GameObject& object) {
    if (!object.activeInHierarchy()) {
      return;
    }
    std::vector<Component*> snapshot;
    for (const auto& c : object.components()) {
      snapshot.push_back(c.get());
    }
    for (Component* c : snapshot) {
      (c->*run)();
    }
  });
}

void Engine::dispatchPointer() {
  if (!input_.pointerDown()) {
    return;
  }
  GameObject* target = input_.pressTarget();
  if (target == nullptr) {
    target = scene_.hitTest(input_.pointerPosition());
  }
  input_.setSelected(target);
  if (target == nullptr || !target->activeInHierarchy()) {
    return;
  }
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
  if (frameSeconds > kMaxFrameSeconds) {
    frameSeconds = kMaxFrameSeconds;
  }
  clock_.advance(frameSeconds);
  input_.beginFrame();
  dispatchPointer();

  fixedAccumulator_ += frameSeconds;
  const float fixed = clock_.fixedDeltaTime();
  // A small tolerance keeps a frame of exactly one fixed step from rounding down to none.
  while (fixedAccumulator_ + 1e-6f >= fixed) {
    fixedAccumulator_ -= fixed;
    forEachEnabled(&Component::runFixedUpdate);
  }
  if (fixedAccumulator_ < 0) {
    fixedAccumulator_ = 0;
  }

  forEachEnabled(&Component::runUpdate);
  forEachEnabled(&Component::runLateUpdate);
  scene_.flushDestroyed();
  renderer_->render(scene_);
}

void Engine::pause() {
  scene_.root().visit([](GameObject& object) {
    for (const auto& c : object.components()) {
      c->runApplicationPause(true);
    }
  });
}

void Engine::resume() {
  scene_.root().visit([](GameObject& object) {
    for (const auto& c : object.components()) {
      c->runApplicationPause(false);
    }
  });
}

void Engine::quit() {
  if (quitting_) {
    return;
  }
  quitting_ = true;
  Log::info("application quit");
  forEachEnabled(&Component::runApplicationQuit);
}

}  // namespace engine
