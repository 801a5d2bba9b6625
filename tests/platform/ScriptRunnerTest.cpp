/*
 * Tests the text commands that drive the game without a window. A script goes in as a string and
 * comes back as an exit code plus its normal and error output, while two small components in the
 * loaded layouts reveal what the engine did meanwhile: one changes a text after a delay, the other
 * counts steps and records events. Successive scripts within a test share one engine and continue
 * from its state, and restart() gives a fresh one.
 */
#include "platform/headless/ScriptRunner.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/LayoutFields.h"
#include "platform/LayoutLoader.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/widgets/Text.h"
#include "support/TempFolder.h"

namespace {

using engine::Engine;
using engine::GameObject;

// Shows its text on the object's Text once the game clock passes a time.
struct Delayed : engine::Cloneable<Delayed> {
  // In seconds of game time, so only commands that step the engine bring it closer.
  float after = 0;
  std::string text;
  void configure(engine::LayoutFields& fields) override {
    after = fields.number("after");
    text = fields.text("text");
  }

 protected:
  void update() override {
    if (Engine::current().clock().time() >= after) {
      gameObject()->getComponent<engine::Text>()->setText(text);
    }
  }
};

// Records what the engine tells every component.
struct FrameProbe : engine::Cloneable<FrameProbe> {
  // Counted from the creation of the component, so restart() brings it back to zero along with the
  // scene.
  int fixedSteps = 0;
  long long pausedAt = 0;
  long long resumedAt = 0;
  std::vector<std::string> events;

 protected:
  void fixedUpdate() override { ++fixedSteps; }
  void update() override {
    // The selection is read in the same frame as the press, which shows that the tapped object is
    // already selected when components update.
    const engine::Input& input = Engine::current().input();
    if (input.pointerDown()) {
      events.push_back("down " + (input.selected() ? input.selected()->path() : "none"));
    }
  }
  // Notes the wall clock rather than game time, because time away is measured on the wall clock.
  void onApplicationPause(bool paused) override {
    events.push_back(paused ? "pause" : "resume");
    (paused ? pausedAt : resumedAt) = Engine::current().wallClock().unixSeconds();
  }
  void onApplicationQuit() override { events.push_back("quit"); }
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class ScriptRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before the layouts are loaded, as they refer to these components by name.
    registry_.add<Delayed>("Delayed");
    registry_.add<FrameProbe>("FrameProbe");
    restart();
  }
  void TearDown() override { engine_.reset(); }

  // A fresh engine with the test layouts loaded.
  void restart() {
    // The old engine must go first: a plain assignment would build the new one while the old still
    // existed, and components find their engine through the single Engine::current().
    engine_.reset();
    // Clears whatever an earlier case left on disk, so cases cannot affect each other.
    std::filesystem::remove_all(folder_);
    engine_ = std::make_unique<Engine>(engine::EngineSettings{folder_, LINGQI_ASSETS_DIR, 1u});
    for (const char* layout : {"runner.json", "probes.json"}) {
      const auto result = engine::LayoutLoader(registry_).load(
          std::filesystem::path(LINGQI_TEST_DATA_DIR) / "layout" / layout, engine_->scene().root());
      ASSERT_TRUE(result.ok) << result.error;
    }
  }

  // Each call makes a new driver and runner around the same engine. The name "test.script" is what
  // error messages print before the line number.
  Outcome run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    engine::HeadlessDriver driver(*engine_, 1000);
    const int code = engine::ScriptRunner(driver, out, err).run(in, "test.script");
    return {code, out.str(), err.str()};
  }

  // Expects the probe layout to be loaded, as neither lookup is checked. The reference is good
  // only until the next restart().
  FrameProbe& probe() {
    return *engine_->scene().find("Probes/frames")->getComponent<FrameProbe>();
  }

  TempFolder folder_{"lingqi-script"};
  engine::ComponentRegistry registry_;
  std::unique_ptr<Engine> engine_;
};

struct Case {
  const char* script;
  int code;
  const char* err;  // a part of the error output; empty means none at all
};

TEST_F(ScriptRunner, CommandsPassOrReportWhatWasExpectedAndFound) {
  const std::vector<Case> cases = {
      {"tap Canvas/页/button\nexpect Canvas/页/label ^已点击$", 0, ""},
      {"tap Canvas/页/nothing", 1,
       "test.script:1: tap Canvas/页/nothing\n"
       "  expected: an active object with a control that takes taps\n  found: no object\n"},
      {"tap Canvas/页/hidden", 1, "found: inactive"},
      {"tap Canvas/页/label", 1, "found: no control"},
      {"type Canvas/页/name 道友  你好\nexpect Canvas/页/echo ^道友  你好$", 0, ""},
      {"type Canvas/页/label 你好", 1, "found: no InputField"},
      {"type Canvas/页/hidden 你好", 1, "found: inactive"},
      {"expect Canvas/页/label 未点", 0, ""},
      {"expect Canvas/页/button ^点我$", 0, ""},
      {"expect Canvas/页/hidden 看不见", 0, ""},
      {"\n# a comment\n  expect Canvas/页/label 已点击  ", 1,
       "test.script:3: expect Canvas/页/label 已点击\n"
       "  expected: a text matching \"已点击\"\n  found: \"未点击\"\n"},
      {"expect Canvas/页/empty .", 1, "found: no Text"},
      {"expect Canvas/页/nothing .", 1, "found: no object"},
      {"active Canvas/页\nactive Canvas/页/label", 0, ""},
      {"active Canvas/页/hidden", 1, "found: inactive"},
      {"active Canvas/页/hidden/note", 1, "found: inactive"},
      {"active Canvas/页/nothing", 1, "found: no object"},
      {"inactive Canvas/页/hidden\ninactive Canvas/页/hidden/note\ninactive Canvas/x", 0, ""},
      {"inactive Canvas/页", 1, "found: active"},
      {"dump Canvas/页/nothing", 1, "found: no object"},
      {"screenshot shot.png", 0, "test.script:1: screenshot: "},
      {"quit\nexpect Canvas/页/label 不会", 0, ""},
      {"wait 0.1\nfrobnicate", 1, "test.script:2: frobnicate\n  expected: one of tap, type"},
      {"tap", 1, "expected: tap PATH\n  found: 0 argument(s)"},
      {"tap Canvas/页/button again", 1, "expected: tap PATH"},
      {"pause now", 1, "expected: pause"},
      {"wait soon", 1, "found: \"soon\""},
      {"wait -1", 1, "expected: a number of seconds, 0 or more"},
      {"resume", 1, "expected: resume SECONDS"},
      {"expect Canvas/页/label", 1, "expected: expect PATH REGEX"},
      {"expect Canvas/页/label (", 1, "expected: a regular expression"},
      {"until Canvas/页/label 未 later", 1, "found: \"later\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    restart();
    const Outcome outcome = run(c.script);
    EXPECT_EQ(outcome.code, c.code);
    // An empty expectation has to be compared for equality, since searching for an empty string
    // would succeed on any output.
    if (*c.err == '\0') {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    }
  }
}

TEST_F(ScriptRunner, TapPressesForOneFrameAsAPointerWould) {
  ASSERT_EQ(run("tap Canvas/页/button").code, 0);
  // Exactly one press is seen. Afterwards the button remains selected but the pointer is up, and
  // the whole tap takes two fixed steps.
  EXPECT_EQ(probe().events, (std::vector<std::string>{"down Canvas/页/button"}));
  EXPECT_EQ(engine_->input().selected(), engine_->scene().find("Canvas/页/button"));
  EXPECT_FALSE(engine_->input().pointerHeld());
  EXPECT_EQ(probe().fixedSteps, 2);
}

TEST_F(ScriptRunner, WaitAdvancesGameTimeInWholeFixedSteps) {
  const struct {
    const char* seconds;
    // Partial steps round up: 0.03 s is 1.5 steps of 0.02 s and becomes 2, while 2.5 s is exactly
    // 125.
    int steps;
  } cases[] = {{"0", 0}, {"0.02", 1}, {"0.03", 2}, {"1", 50}, {"2.5", 125}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    restart();
    ASSERT_EQ(run(std::string("wait ") + c.seconds).code, 0);
    EXPECT_EQ(probe().fixedSteps, c.steps);
    EXPECT_NEAR(engine_->clock().time(), c.steps * 0.02f, 1e-4f);
  }
}

TEST_F(ScriptRunner, UntilStepsUntilTheTextMatchesOrTheTimeoutPasses) {
  // The last word is the timeout and everything between it and the path is the pattern, spaces
  // included. Here the second alternative is the one that matches.
  const Outcome passed = run("until Probes/delayed 到  了|到了 1");
  EXPECT_EQ(passed.code, 0) << passed.err;
  // It stops once the text matches instead of waiting out the timeout.
  EXPECT_LT(engine_->clock().time(), 0.6f);
  // Continues on the same engine, where the text has already changed.
  EXPECT_EQ(run("until Probes/delayed 到了 5").code, 0);

  restart();
  const Outcome late = run("until Probes/delayed 到了 0.2");
  EXPECT_EQ(late.code, 1);
  EXPECT_NE(late.err.find("expected: a text matching \"到了\" within 0.2 s\n  found: \"等待\""),
            std::string::npos)
      << late.err;
  // The timeout is spent in full before failing: 0.2 s / 0.02 s = 10 steps.
  EXPECT_EQ(probe().fixedSteps, 10);

  EXPECT_NE(run("until Probes/nothing 到了 0.1").err.find("found: no object"), std::string::npos);
}

TEST_F(ScriptRunner, DumpPrintsTheActiveTreeWithTextsAndMasksPasswords) {
  // Children are indented by two spaces per level and the hidden object is left out. The echo line
  // shows that typing reached the field's listeners. The secret has five characters and gives five
  // asterisks, one per character rather than one per UTF-8 byte.
  const Outcome outcome =
      run("type Canvas/页/name 道友\ntype Canvas/页/secret 天机不可泄\ndump Canvas/页");
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out,
            "Canvas/页\n"
            "  Canvas/页/label  \"未点击\"\n"
            "  Canvas/页/button\n"
            "    Canvas/页/button/caption  \"点我\"\n"
            "  Canvas/页/name  \"道友\"\n"
            "  Canvas/页/echo  \"道友\"\n"
            "  Canvas/页/empty\n"
            "  Canvas/页/secret  \"*****\"\n");
  const std::string whole = run("dump").out;
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix:
  // without a path the dump begins at the top objects.
  EXPECT_EQ(whole.rfind("Canvas\n  Canvas/页\n", 0), 0u) << whole;
  EXPECT_NE(whole.find("\nProbes\n  Probes/delayed  \"等待\"\n"), std::string::npos) << whole;
}

TEST_F(ScriptRunner, PauseAndResumeAsIfThePlayerHadBeenAway) {
  ASSERT_EQ(run("pause\nresume 3600").code, 0);
  EXPECT_EQ(probe().events, (std::vector<std::string>{"pause", "resume"}));
  // The hour passes on the wall clock without being waited for. The bound is a minimum, so extra
  // seconds between the two hooks do no harm.
  EXPECT_GE(probe().resumedAt - probe().pausedAt, 3600);
}

TEST_F(ScriptRunner, QuitRunsTheQuitHooksAndStops) {
  ASSERT_EQ(run("quit\nwait 1").code, 0);
  EXPECT_EQ(probe().events, (std::vector<std::string>{"quit"}));
  EXPECT_TRUE(engine_->quitting());
  // The wait after quit would have added 50 steps, so zero proves it never ran.
  EXPECT_EQ(probe().fixedSteps, 0);
}

}  // namespace
