/*
 * Drives a real engine through frames of hand-picked length and checks which callbacks its
 * components receive, and in what order. The test components and the renderer append short strings
 * to one shared list, and a test compares that list with the sequence it expects. Control starts
 * with start(), which builds the engine, then top() adds objects under the scene root, and the
 * actions stored in a probe change the tree from inside a running frame. The engine has to go
 * before the list does, because components still write to it while they are being destroyed.
 */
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
  // Not owned. The list must outlive the component, which still writes to it from onDestroy. A
  // copied probe writes to the same list as its source, so only the name tells their entries
  // apart.
  Calls* calls;
  std::string name;
  // These actions run inside the hook, after the call has been recorded, so whatever they trigger
  // lands later in the list. An empty one leaves the hook recording only.
  std::function<void()> onStart;
  std::function<void()> onFixed;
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
    if (onFixed) {
      onFixed();
    }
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

// Has a start and no frame hook of its own.
struct Starter : engine::Cloneable<Starter> {
  Starter(Calls& calls, std::string name) : calls(&calls), name(std::move(name)) {}
  Calls* calls;
  std::string name;

 protected:
  void start() override { calls->push_back(name + ".start"); }
};

// Records the name of the object it sits on and not a name of its own, so one list shows which of
// several controls was clicked.
struct Control : engine::Cloneable<Control> {
  explicit Control(Calls& calls) : calls(&calls) {}
  Calls* calls;
  bool interactive() const override { return true; }

 protected:
  void onPointerClick() override { calls->push_back(gameObject()->name() + ".click"); }
};

// Draws nothing. It marks the moment of drawing in the same list as the component calls, which is
// how a test sees that destruction comes before the render.
struct RecordingRenderer : engine::Renderer {
  explicit RecordingRenderer(Calls& calls) : calls(&calls) {}
  Calls* calls;
  void render(const engine::Scene&) override { calls->push_back("render"); }
  bool screenshot(const std::string&, std::string&) override { return false; }
};

class Engine : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order of declaration, so calls would go before engine_.
  // Dropping the engine here lets the last onDestroy calls write to a list that still exists.
  void TearDown() override { engine_.reset(); }

  // The new engine is constructed before the assignment releases an old one, so a test that starts
  // several resets engine_ at the end of each round to keep two from being alive together.
  engine::Engine& start(float fixedStep = 0.02f) {
    engine::EngineSettings settings;
    settings.dataFolder = folder_ / "data";
    settings.resourcesFolder = folder_;
    settings.seed = 1;
    settings.fixedStep = fixedStep;
    engine_ = std::make_unique<engine::Engine>(settings);
    return *engine_;
  }
  // Needs a started engine. The scene owns the object, and the reference is good until the object
  // is destroyed or the engine is reset.
  GameObject& top(const std::string& name) { return engine_->scene().root().createChild(name); }

  TempFolder folder_{"lingqi-engine"};
  std::unique_ptr<engine::Engine> engine_;
  Calls calls;
};

// Frame time adds up and a step runs for each whole 0.02 s in it. A frame of 0.05 runs two steps
// and leaves 0.01, and a next frame of 0.01 completes the third. Sixty frames of 1/60 s make one
// second, which is 50 steps. The 30 s stall would be 1500 steps but is cut to 16, or 0.32 s of
// game time.
TEST_F(Engine, FixedStepsAccumulateTheFrameTimeAndCarryTheRest) {
  // A NaN that got into the accumulated time would stay there, since adding to NaN gives NaN. The
  // last case therefore needs its final ordinary frame to still produce a step.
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
    // A fresh engine for each case starts with no carried rest, so the step counts don't depend on
    // the order of the table.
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

// With a step of 0.05, the frame of 0.1 runs two fixed steps and the frame of 0.04 runs none.
// deltaTime is the length of the latest frame alone, while time is the sum, 0.14.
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
  // The current engine is registered globally for as long as it lives, so exists() has to turn
  // false as soon as the owner lets go.
  engine_.reset();
  EXPECT_FALSE(engine::Engine::exists());
}

TEST_F(Engine, AFrameRunsInputFixedStepsUpdatesLateUpdatesDestructionThenRender) {
  engine::Engine& e = start();
  e.setRenderer(std::make_unique<RecordingRenderer>(calls));
  GameObject& button = top("button");
  button.addComponent<Control>(calls);
  Probe& probe = top("page").addComponent<Probe>(calls, "p");
  // destroy() only marks the object during the frame. The probe still gets its late update, and
  // its onDestroy follows once the walks are over.
  probe.onUpdate = [&probe] { probe.gameObject()->destroy(); };
  e.input().press({0, 0}, &button);
  // Twice the fixed step of 0.02, so the two p.fixed entries show that fixed steps are repeated as
  // a group before the single update.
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
  // Setting the listener must not call it by itself.
  EXPECT_EQ(calls, Calls{});
  e.step(0.02f);
  e.step(0.02f);
  // The engine goes before the comparison, so a listener called again during teardown would show
  // up in the list as well.
  engine_.reset();
  EXPECT_EQ(calls, (Calls{"render", "first frame", "render"}));
}

// Frames of 0.01 are half a fixed step, so only the second frame runs one. In the first frame
// start therefore comes just ahead of the update, which shows that it doesn't wait for a fixed
// step.
TEST_F(Engine, StartRunsOnceBeforeTheFirstFrameOfEachComponent) {
  engine::Engine& e = start();
  Probe& early = top("early").addComponent<Probe>(calls, "early");
  e.step(0.01f);
  GameObject& later = top("later");
  // Hidden before the component is added, so the second frame passes it by. Its start is put off
  // until the third frame, the first one in which it is visible.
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

// The frame is one fixed step long, and start runs just before that step's call. Hiding the page
// there suppresses the fixed step, the update and the late update. Showing it again resumes the
// calls without a second start.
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
  // The first update of the mover makes all the changes. In the second frame exchange returns true
  // and the action leaves early, before it can touch doomed, which is gone by then.
  bool acted = false;
  mover.onUpdate = [&] {
    if (std::exchange(acted, true)) {
      return;
    }
    // The new parent lies ahead in the walk that is running, so a walk that read the tree live
    // would meet the mover a second time there.
    mover.gameObject()->setParent(second);
    third.setActive(false);
    doomed.gameObject()->destroy();
    // The mover is copied in the middle of its own update, as a sibling under the parent it has
    // just been given.
    GameObject& copy = engine::instantiate(*mover.gameObject(), second);
    copy.setName("copy");
    // The probe's name is separate from the object's name. The object needs renaming for find(),
    // the probe for the entries it writes, and both would otherwise match the source.
    copy.getComponent<Probe>()->name = "copy";
    copy.getComponent<Probe>()->onUpdate = nullptr;
  };
  e.step(0.01f);
  EXPECT_EQ(mover.updates, 1);
  EXPECT_EQ(hidden.updates, 0);
  // doomed sat under an object hidden in the same frame, and is still removed at the end of it.
  EXPECT_EQ(e.scene().find("third/doomed"), nullptr);
  // The copy made during the frame has its first frame next time.
  ASSERT_NE(e.scene().find("second/copy"), nullptr);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy.update"), 0);
  e.step(0.01f);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy.update"), 1);
}

// The rules of a frame's walks over the scene, each pinned by the calls a small tree receives
// over a few frames of one fixed step each ("|" ends a frame).
TEST_F(Engine, WalksCallInTreeOrderOverTheSceneAsItStoodWhenEachWalkBegan) {
  struct Case {
    const char* what;
    // Builds the tree before the first frame. The actions it stores run after it has returned, so
    // they may capture references to scene objects and to locals of the test, but not values local
    // to the builder.
    std::function<void(GameObject& root, Calls& calls)> build;
    int frames;
    Calls expected;
  };
  // Names the component after its object, so the expected lists can be read as object names.
  const auto probe = [](GameObject& object, Calls& calls) -> Probe& {
    return object.addComponent<Probe>(calls, object.name());
  };
  const std::vector<Case> cases = {
      {"depth first, an object's own components before its children",
       [&](GameObject& root, Calls& calls) {
         GameObject& a = root.createChild("a");
         probe(a, calls);
         // A second component on the same object. The expected list shows that start is no pass of
         // its own: each component starts right before its first fixed call, while a later
         // neighbour may not have started yet.
         a.addComponent<Probe>(calls, "a+");
         probe(a.createChild("a1"), calls);
         probe(root.createChild("b"), calls);
       },
       1,
       {"a.start", "a.fixed", "a+.start", "a+.fixed", "a1.start", "a1.fixed", "b.start", "b.fixed",
        "a.update", "a+.update", "a1.update", "b.update", "a.late", "a+.late", "a1.late", "b.late",
        "|"}},
      {"shown mid-walk: later in the tree at once, earlier from the next frame",
       [&](GameObject& root, Calls& calls) {
         GameObject& early = root.createChild("early");
         early.setActive(false);
         probe(early, calls);
         Probe& first = probe(root.createChild("first"), calls);
         GameObject& late = root.createChild("late");
         late.setActive(false);
         probe(late, calls);
         probe(late.createChild("inner"), calls);
         // The update walk has passed early but not late. So late and its child start and update
         // within this walk, while early has not started and gets no late update in this frame
         // either.
         first.onUpdate = [&early, &late] {
           early.setActive(true);
           late.setActive(true);
         };
       },
       2,
       {"first.start", "first.fixed",  "first.update", "late.start",  "late.update",
        "inner.start", "inner.update", "first.late",   "late.late",   "inner.late",
        "|",           "early.start",  "early.fixed",  "first.fixed", "late.fixed",
        "inner.fixed", "early.update", "first.update", "late.update", "inner.update",
        "early.late",  "first.late",   "late.late",    "inner.late",  "|"}},
      {"hidden mid-walk: no more calls in that subtree",
       [&](GameObject& root, Calls& calls) {
         Probe& first = probe(root.createChild("first"), calls);
         GameObject& page = root.createChild("page");
         probe(page, calls);
         probe(page.createChild("leaf"), calls);
         // page and leaf have had their fixed step by now. Hiding the parent also takes the late
         // update of this frame from both, although leaf itself was not switched off.
         first.onUpdate = [&page] { page.setActive(false); };
       },
       2,
       {"first.start", "first.fixed", "page.start", "page.fixed", "leaf.start", "leaf.fixed",
        "first.update", "first.late", "|", "first.fixed", "first.update", "first.late", "|"}},
      {"added in a fixed step: updates that frame; added in an update: starts the next",
       [&](GameObject& root, Calls& calls) {
         Probe& first = probe(root.createChild("first"), calls);
         GameObject& host = root.createChild("host");
         // host comes after first in the tree, yet f gets no fixed call in the running walk,
         // because the components were taken as they stood when it began. f starts in the update
         // walk. The check on empty() keeps later frames from adding another.
         first.onFixed = [&host, &calls] {
           if (host.components().empty()) {
             host.addComponent<Probe>(calls, "f");
           }
         };
         // By the first update host holds f alone, so u is added once. It has not started when the
         // late walk begins and gets no late call. Its start comes in the fixed step of the next
         // frame.
         first.onUpdate = [&host, &calls] {
           if (host.components().size() == 1) {
             host.addComponent<Probe>(calls, "u");
           }
         };
       },
       2,
       {"first.start", "first.fixed", "first.update", "f.start", "f.update", "first.late", "f.late",
        "|", "first.fixed", "f.fixed", "u.start", "u.fixed", "first.update", "f.update", "u.update",
        "first.late", "f.late", "u.late", "|"}},
      {"moved mid-walk: once, where it stood when the walk began",
       [&](GameObject& root, Calls& calls) {
         GameObject& zero = root.createChild("zero");
         Probe& first = probe(root.createChild("first"), calls);
         GameObject& third = root.createChild("third");
         probe(third, calls);
         // zero has been passed already, so a live walk would miss third after the move. It keeps
         // its update at the old place, and the late walk, begun afterwards, finds it under zero
         // and calls it ahead of first.
         first.onUpdate = [&zero, &third] { third.setParent(zero); };
       },
       2,
       {"first.start", "first.fixed", "third.start", "third.fixed", "first.update", "third.update",
        "third.late", "first.late", "|", "third.fixed", "first.fixed", "third.update",
        "first.update", "third.late", "first.late", "|"}},
      {"moved out of a hidden page mid-walk: runs where it stood",
       [&](GameObject& root, Calls& calls) {
         Probe& first = probe(root.createChild("first"), calls);
         GameObject& page = root.createChild("page");
         page.setActive(false);
         GameObject& x = page.createChild("x");
         probe(x, calls);
         GameObject& shown = root.createChild("shown");
         // x is hidden when the walk begins and becomes visible by leaving its page. Both its old
         // and its new place lie ahead, and it must still be started and updated once.
         first.onUpdate = [&x, &shown] { x.setParent(shown); };
       },
       1,
       {"first.start", "first.fixed", "first.update", "x.start", "x.update", "first.late", "x.late",
        "|"}},
      {"destroyed mid-walk: called to the end of the frame, then destroyed",
       [&](GameObject& root, Calls& calls) {
         GameObject& zero = root.createChild("zero");
         probe(zero, calls);
         Probe& first = probe(root.createChild("first"), calls);
         GameObject& second = root.createChild("second");
         probe(second, calls);
         // zero has had its update and second has not, yet both get the rest of the frame. In the
         // second frame one child is left and the two captured references point to destroyed
         // objects, so the count check has to come before they are used.
         first.onUpdate = [&root, &zero, &second] {
           if (root.childCount() == 3) {
             zero.destroy();
             second.destroy();
           }
         };
       },
       2,
       {"zero.start", "zero.fixed", "first.start", "first.fixed", "second.start", "second.fixed",
        "zero.update", "first.update", "second.update", "zero.late", "first.late", "second.late",
        "zero.destroy", "second.destroy", "|", "first.fixed", "first.update", "first.late", "|"}},
      {"a component with only a start starts at its place in the fixed steps",
       [&](GameObject& root, Calls& calls) {
         GameObject& s = root.createChild("s");
         // The fixed walk starts this component even though it records no fixed step, and does so
         // before the child's own start, since parents come first.
         s.addComponent<Starter>(calls, "s");
         probe(root.createChild("p"), calls);
         probe(s.createChild("child"), calls);
       },
       2,
       {"s.start", "child.start", "child.fixed", "p.start", "p.fixed", "child.update", "p.update",
        "child.late", "p.late", "|", "child.fixed", "p.fixed", "child.update", "p.update",
        "child.late", "p.late", "|"}},
      {"quit from an update reaches every enabled component, one just made too, and the frame goes "
       "on",
       [&](GameObject& root, Calls& calls) {
         Probe& first = probe(root.createChild("first"), calls);
         probe(root.createChild("second"), calls);
         // quit() calls the components right away, inside this update, which is why second.quit
         // stands ahead of second.update. extra is told to quit without having started, and gets
         // no other call in this frame.
         first.onUpdate = [&root, &calls, &probe] {
           if (root.childCount() == 2) {
             probe(root.createChild("extra"), calls);
             engine::Engine::current().quit();
           }
         };
       },
       1,
       {"first.start", "first.fixed", "second.start", "second.fixed", "first.update", "first.quit",
        "second.quit", "extra.quit", "second.update", "first.late", "second.late", "|"}},
  };
  for (const Case& c : cases) {
    engine::Engine& e = start();
    // Resetting the previous round's engine wrote destroy entries after the comparison, and they
    // would otherwise head this round's list.
    calls.clear();
    c.build(e.scene().root(), calls);
    for (int frame = 0; frame < c.frames; ++frame) {
      e.step(0.02f);
      calls.push_back("|");
    }
    EXPECT_EQ(calls, c.expected) << c.what;
    engine_.reset();
  }
}

// A failing component is not switched off: it throws again in the second frame, hence two equal
// log lines. Each gives the hook, the object's name and the text of the exception.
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

// No frame is stepped here, so the hooks reach a component that has not started. A second quit()
// adds nothing, and resetting the engine still ends with onDestroy.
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
  // Shares the object with the control, so the list also receives frame calls, which the
  // comparison below has to filter out.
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
    // Null leaves the target to be found from the position. A named target wins over the position:
    // {500, 500} lies outside other, which is still clicked.
    GameObject* target;
    GameObject* selected;
    Calls clicks;
  };
  // The cases share one engine, so a selection carries over. The press on empty space follows the
  // one that selected button and has to clear it. The last case presses where button lies but
  // names a hidden object, and must not fall back to button.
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
    // A frame of no length still handles input and updates, without any fixed step.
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
  // The object is removed at the end of this frame, so the selection is checked after the step and
  // not straight after destroy().
  e.step(0.01f);
  EXPECT_EQ(e.input().selected(), nullptr);
}

}  // namespace
