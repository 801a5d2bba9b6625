#include "platform/Engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Log;
using Calls = std::vector<std::string>;

// Writes each frame hook it receives as "name.hook" and may act from update.
struct Probe : engine::Cloneable<Probe> {
  Probe(Calls& calls, std::string name) : calls(&calls), name(std::move(name)) {}
  Calls* calls;
  std::string name;
  std::function<void()> onStart;
  std::function<void()> onUpdate;
  int fixedSteps = 0;
  int updates = 0;

 protected:
  void start() override {
    calls->push_back(name + ".start");
    if (onStart) {
      onStart();
    }
  }
  void fixedUpdate() override {
    ++fixedSteps;
    calls->push_back(name + ".fixed");
  }
  void update() override {
    ++updates;
    calls->push_back(name + ".update");
    if (onUpdate) {
      onUpdate();
    }
  }
  void lateUpdate() override { calls->push_back(name + ".late"); }
  void onApplicationPause(bool paused) override {
    calls->push_back(name + (paused ? ".pause" : ".resume"));
  }
  void onApplicationQuit() override { calls->push_back(name + ".quit"); }
  void onDestroy() override { calls->push_back(name + ".destroy"); }
};

struct Control : engine::Cloneable<Control> {
  explicit Control(Calls& calls) : calls(&calls) {}
  Calls* calls;
  bool interactive() const override { return true; }

 protected:
  void onPointerClick() override { calls->push_back(gameObject()->name() + ".click"); }
};

struct RecordingRenderer : engine::Renderer {
  explicit RecordingRenderer(Calls& calls) : calls(&calls) {}
  Calls* calls;
  void render(const engine::Scene&) override { calls->push_back("render"); }
  bool screenshot(const std::string&, std::string&) override { return false; }
};

class Engine : public ::testing::Test {
 protected:
  void TearDown() override { engine_.reset(); }

  engine::Engine& start(float fixedStep = 0.02f) {
    engine::EngineSettings settings;
    settings.dataFolder = folder_ / "data";
    settings.resourcesFolder = folder_;
    settings.seed = 1;
    settings.fixedStep = fixedStep;
    engine_ = std::make_unique<engine::Engine>(settings);
    return *engine_;
  }
  GameObject& top(const std::string& name) { return engine_->scene().root().createChild(name); }

  TempFolder folder_{"lingqi-engine"};
  std::unique_ptr<engine::Engine> engine_;
  Calls calls;
};

TEST_F(Engine, FixedStepsAccumulateTheFrameTimeAndCarryTheRest) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<float> frames;
    int steps;
  };
  const std::vector<Case> cases = {
      {"one step per frame of one step", {0.02f, 0.02f, 0.02f}, 3},
      {"a long frame runs two and carries the rest", {0.05f}, 2},
      {"the carried rest completes a step", {0.05f, 0.01f}, 3},
      {"short frames add up", {0.01f, 0.01f, 0.005f}, 1},
      {"sixty frames a second", std::vector<float>(60, 1 / 60.0f), 50},
      {"a stall is clamped", {30.0f}, 16},
      {"frames of no length or no number run nothing", {0, -1, nan, 0.02f}, 1},
  };
  for (const Case& c : cases) {
    engine::Engine& e = start();
    Probe& probe = top("ticker").addComponent<Probe>(calls, "p");
    for (const float frame : c.frames) {
      e.step(frame);
    }
    EXPECT_EQ(probe.fixedSteps, c.steps) << c.what;
    EXPECT_TRUE(std::isfinite(e.clock().time())) << c.what;
    engine_.reset();
  }
}

TEST_F(Engine, SettingsAndFramesDriveTheClock) {
  engine::Engine& e = start(0.05f);
  Probe& probe = top("ticker").addComponent<Probe>(calls, "p");
  EXPECT_TRUE(e.clock().isPlaying());
  e.step(0.1f);
  e.step(0.04f);
  EXPECT_EQ(probe.fixedSteps, 2);
  EXPECT_FLOAT_EQ(e.clock().deltaTime(), 0.04f);
  EXPECT_FLOAT_EQ(e.clock().time(), 0.14f);
  EXPECT_FLOAT_EQ(e.clock().fixedDeltaTime(), 0.05f);
  EXPECT_TRUE(fs::is_directory(folder_ / "data"));
  EXPECT_EQ(&engine::Engine::current(), &e);
  engine_.reset();
  EXPECT_FALSE(engine::Engine::exists());
}

TEST_F(Engine, AFrameRunsInputFixedStepsUpdatesLateUpdatesDestructionThenRender) {
  engine::Engine& e = start();
  e.setRenderer(std::make_unique<RecordingRenderer>(calls));
  GameObject& button = top("button");
  button.addComponent<Control>(calls);
  Probe& probe = top("page").addComponent<Probe>(calls, "p");
  probe.onUpdate = [&probe] { probe.gameObject()->destroy(); };
  e.input().press({0, 0}, &button);
  e.step(0.04f);
  EXPECT_EQ(calls, (Calls{"button.click", "p.start", "p.fixed", "p.fixed", "p.update", "p.late",
                          "p.destroy", "render"}));
}

// Start-up is timed to the moment the first frame has been drawn: the listener must run after
// that frame's render, not before it, and only once.
TEST_F(Engine, FirstFrameListenerRunsOnceRightAfterTheFirstFrameIsDrawn) {
  engine::Engine& e = start();
  e.setRenderer(std::make_unique<RecordingRenderer>(calls));
  e.setFirstFrameListener([this] { calls.push_back("first frame"); });
  EXPECT_EQ(calls, Calls{});
  e.step(0.02f);
  e.step(0.02f);
  engine_.reset();
  EXPECT_EQ(calls, (Calls{"render", "first frame", "render"}));
}

TEST_F(Engine, StartRunsOnceBeforeTheFirstFrameOfEachComponent) {
  engine::Engine& e = start();
  Probe& early = top("early").addComponent<Probe>(calls, "early");
  e.step(0.01f);
  GameObject& later = top("later");
  later.setActive(false);
  later.addComponent<Probe>(calls, "later");
  e.step(0.01f);
  later.setActive(true);
  e.step(0.01f);
  EXPECT_EQ(calls, (Calls{"early.start", "early.update", "early.late", "early.fixed",
                          "early.update", "early.late", "early.update", "later.start",
                          "later.update", "early.late", "later.late"}));
  EXPECT_EQ(early.updates, 3);
}

TEST_F(Engine, AStartThatHidesItsObjectKeepsItFromTheFrame) {
  engine::Engine& e = start();
  GameObject& page = top("page");
  Probe& probe = page.addComponent<Probe>(calls, "p");
  probe.onStart = [&page] { page.setActive(false); };
  e.step(0.02f);
  EXPECT_EQ(calls, (Calls{"p.start"}));
  page.setActive(true);
  e.step(0.02f);
  EXPECT_EQ(calls, (Calls{"p.start", "p.fixed", "p.update", "p.late"}));
}

TEST_F(Engine, EachComponentUpdatesOncePerFrameWhateverTheCallbacksDoToTheTree) {
  engine::Engine& e = start();
  GameObject& first = top("first");
  GameObject& second = top("second");
  GameObject& third = top("third");
  Probe& mover = first.createChild("mover").addComponent<Probe>(calls, "mover");
  Probe& hidden = third.addComponent<Probe>(calls, "hidden");
  Probe& doomed = third.createChild("doomed").addComponent<Probe>(calls, "doomed");
  bool acted = false;
  mover.onUpdate = [&] {
    if (std::exchange(acted, true)) {
      return;
    }
    mover.gameObject()->setParent(second);
    third.setActive(false);
    doomed.gameObject()->destroy();
    GameObject& copy = engine::instantiate(*mover.gameObject(), second);
    copy.setName("copy");
    copy.getComponent<Probe>()->name = "copy";
    copy.getComponent<Probe>()->onUpdate = nullptr;
  };
  e.step(0.01f);
  EXPECT_EQ(mover.updates, 1);
  EXPECT_EQ(hidden.updates, 0);
  EXPECT_EQ(e.scene().find("third/doomed"), nullptr);
  // The copy made during the frame has its first frame next time.
  ASSERT_NE(e.scene().find("second/copy"), nullptr);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy.update"), 0);
  e.step(0.01f);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy.update"), 1);
}

TEST_F(Engine, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  engine::Engine& e = start();
  Probe& bad = top("bad").addComponent<Probe>(calls, "bad");
  bad.onUpdate = [] { throw std::runtime_error("broken page"); };
  Probe& good = top("good").addComponent<Probe>(calls, "good");
  Log::Capture log;
  e.step(0.01f);
  e.step(0.01f);
  EXPECT_EQ(good.updates, 2);
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"update failed on bad: broken page",
                                                    "update failed on bad: broken page"}));
}

TEST_F(Engine, PauseResumeAndQuitReachTheEnabledComponents) {
  engine::Engine& e = start();
  top("shown").addComponent<Probe>(calls, "shown");
  GameObject& hidden = top("hidden");
  hidden.setActive(false);
  hidden.addComponent<Probe>(calls, "hidden");
  e.pause();
  e.resume();
  EXPECT_FALSE(e.quitting());
  e.quit();
  e.quit();
  EXPECT_TRUE(e.quitting());
  EXPECT_EQ(calls, (Calls{"shown.pause", "shown.resume", "shown.quit"}));
  engine_.reset();
  EXPECT_EQ(calls.back(), "shown.destroy");
}

TEST_F(Engine, APressClicksTheControlsOfItsTargetAndSelectsIt) {
  engine::Engine& e = start();
  GameObject& button = top("button");
  button.setSize({100, 50});
  button.addComponent<Control>(calls);
  button.addComponent<Probe>(calls, "probe");
  GameObject& other = top("other");
  other.setLocalPosition({0, 100, 0});
  other.setSize({100, 50});
  other.addComponent<Control>(calls);
  GameObject& hidden = top("hidden");
  hidden.addComponent<Control>(calls);
  hidden.setActive(false);

  struct Case {
    const char* what;
    engine::Vector2 at;
    GameObject* target;
    GameObject* selected;
    Calls clicks;
  };
  const std::vector<Case> cases = {
      {"named target", {500, 500}, &other, &other, {"other.click"}},
      {"hit-tested", {10, 10}, nullptr, &button, {"button.click"}},
      {"nothing under the pointer", {500, 500}, nullptr, nullptr, {}},
      {"inactive target", {10, 10}, &hidden, nullptr, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    e.input().press(c.at, c.target);
    e.input().release();
    e.step(0.0f);
    EXPECT_EQ(e.input().selected(), c.selected) << c.what;
    Calls clicks;
    for (const std::string& call : calls) {
      if (call.find(".click") != std::string::npos) {
        clicks.push_back(call);
      }
    }
    EXPECT_EQ(clicks, c.clicks) << c.what;
    e.step(0.0f);
  }
}

TEST_F(Engine, ADestroyedSelectionIsForgotten) {
  engine::Engine& e = start();
  GameObject& button = top("button");
  button.addComponent<Control>(calls);
  e.input().press({0, 0}, &button);
  e.step(0.01f);
  ASSERT_EQ(e.input().selected(), &button);
  button.destroy();
  e.step(0.01f);
  EXPECT_EQ(e.input().selected(), nullptr);
}

}  // namespace
