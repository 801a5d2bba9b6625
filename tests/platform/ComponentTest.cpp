/*
 * Pins down when a component's hooks run while its object is loaded, activated, deactivated and
 * destroyed. Recorder appends its name and the hook to a list held by the test, so the order
 * across several components can be compared as one sequence. Creation happens once, at the first
 * activation in the hierarchy, and is followed by enabling; destruction waits for the scene's
 * flush. Some tests use onAwake to deactivate the page or to throw in the middle of an activation.
 */
#include "platform/Component.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Ref.h"
#include "platform/Scene.h"

namespace {

using engine::GameObject;
using engine::Log;
using engine::Scene;
using Calls = std::vector<std::string>;

// Writes each creation, activation and destruction hook it receives to a shared list.
struct Recorder : engine::Cloneable<Recorder> {
  Recorder(Calls& calls, std::string name) : calls(&calls), name(std::move(name)) {}
  Calls* calls;
  std::string name;
  // Runs after the awake entry is written, so the entry is there even when this throws or
  // deactivates the object.
  std::function<void()> onAwake;

 protected:
  void awake() override {
    calls->push_back(name + ".awake");
    if (onAwake) {
      onAwake();
    }
  }
  void onEnable() override { calls->push_back(name + ".enable"); }
  void onDisable() override { calls->push_back(name + ".disable"); }
  void onDestroy() override { calls->push_back(name + ".destroy"); }
};

TEST(Component, CreationRunsOnceWhenItsObjectFirstBecomesActive) {
  struct Case {
    const char* how;
    std::function<void(Scene&, Calls&)> act;
    Calls expected;
  };
  const std::vector<Case> cases = {
      {"loaded active",
       [](Scene& scene, Calls& calls) {
         auto object = std::make_unique<GameObject>("page");
         object->addComponent<Recorder>(calls, "r");
         scene.root().addChild(std::move(object));
       },
       {"r.awake", "r.enable"}},
      {"loaded inactive, activated later",
       [](Scene& scene, Calls& calls) {
         auto object = std::make_unique<GameObject>("page");
         object->setActive(false);
         object->addComponent<Recorder>(calls, "r");
         GameObject& page = scene.root().addChild(std::move(object));
         // The marker splits the list at the moment of activation: a hook that ran too early would
         // stand before it.
         calls.push_back("--");
         page.setActive(true);
       },
       {"--", "r.awake", "r.enable"}},
      {"attached at run time",
       [](Scene& scene, Calls& calls) {
         GameObject& page = scene.root().createChild("page");
         page.addComponent<Recorder>(calls, "r");
       },
       {"r.awake", "r.enable"}},
      {"attached under an inactive parent, which is activated later",
       [](Scene& scene, Calls& calls) {
         GameObject& parent = scene.root().createChild("parent");
         parent.setActive(false);
         parent.createChild("child").addComponent<Recorder>(calls, "r");
         calls.push_back("--");
         parent.setActive(true);
       },
       {"--", "r.awake", "r.enable"}},
  };
  for (const Case& c : cases) {
    Scene scene;
    Calls calls;
    c.act(scene, calls);
    GameObject* top = scene.root().child(0);
    // Switching off and on again may add only a disable and an enable; a second awake would spoil
    // the comparison. In the last case the top object is the parent, so the change reaches the
    // component from above.
    top->setActive(false);
    top->setActive(true);
    Calls expected = c.expected;
    expected.insert(expected.end(), {"r.disable", "r.enable"});
    EXPECT_EQ(calls, expected) << c.how;
  }
}

TEST(Component, ActivationHooksFollowEveryChangeOfActiveInHierarchy) {
  Scene scene;
  Calls calls;
  GameObject& parent = scene.root().createChild("parent");
  GameObject& shown = parent.createChild("shown");
  GameObject& hidden = parent.createChild("hidden");
  hidden.setActive(false);
  shown.addComponent<Recorder>(calls, "shown");
  hidden.addComponent<Recorder>(calls, "hidden");
  // Drops the awake and enable that shown received on being attached; hidden has received nothing
  // so far.
  calls.clear();

  parent.setActive(false);
  shown.setActive(false);  // already inactive in the hierarchy: no hook
  // No hook runs here, since both children are switched off themselves. The enable of shown comes
  // from the next line, and the awake and enable of hidden from the one after.
  parent.setActive(true);
  shown.setActive(true);
  hidden.setActive(true);
  EXPECT_EQ(calls, (Calls{"shown.disable", "shown.enable", "hidden.awake", "hidden.enable"}));
  EXPECT_TRUE(shown.getComponent<Recorder>()->isActiveAndEnabled());
}

TEST(Component, AHookThatDeactivatesItsObjectStopsTheRestOfItsActivation) {
  Scene scene;
  Calls calls;
  auto object = std::make_unique<GameObject>("page");
  GameObject* page = object.get();
  // The callback is set after addComponent returns, which is early enough only because the page is
  // not yet in a scene and awake has not run.
  object->addComponent<Recorder>(calls, "first").onAwake = [page] { page->setActive(false); };
  object->addComponent<Recorder>(calls, "second");
  object->createChild("child").addComponent<Recorder>(calls, "child");
  scene.root().addChild(std::move(object));
  EXPECT_EQ(calls, (Calls{"first.awake"}));
  // The second activation picks up what the first left out: "first" is not awakened again and gets
  // just its missing enable, while "second" and "child", which were never reached, get both hooks.
  page->setActive(true);
  EXPECT_EQ(calls, (Calls{"first.awake", "first.enable", "second.awake", "second.enable",
                          "child.awake", "child.enable"}));
}

TEST(Component, AThrowingHookIsLoggedWithThePathAndTheOthersStillRun) {
  Scene scene;
  Calls calls;
  GameObject& page = scene.root().createChild("Canvas").createChild("内视");
  // Kept inactive while the callbacks are set, so that both throw during the one activation that
  // the log captures.
  page.setActive(false);
  page.addComponent<Recorder>(calls, "bad").onAwake = [] { throw std::runtime_error("boom"); };
  // Not a std::exception, so there is no message to report and the log line ends with the path.
  page.addComponent<Recorder>(calls, "odd").onAwake = [] { throw 42; };
  Log::Capture log;
  page.setActive(true);
  EXPECT_EQ(calls, (Calls{"bad.awake", "bad.enable", "odd.awake", "odd.enable"}));
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"awake failed on Canvas/内视: boom",
                                                    "awake failed on Canvas/内视"}));
}

TEST(Component, DestructionDisablesFirstAndSkipsComponentsNeverCreated) {
  Scene scene;
  Calls calls;
  GameObject& page = scene.root().createChild("page");
  Recorder& created = page.addComponent<Recorder>(calls, "created");
  GameObject& hidden = page.createChild("hidden");
  hidden.setActive(false);
  // Never active, hence never awakened, so it must get neither a disable nor a destroy when the
  // page goes.
  hidden.addComponent<Recorder>(calls, "never");
  const engine::Ref<Recorder> ref(&created);
  calls.clear();

  // Only marks the page: until the flush no hook runs and the Ref still finds the component.
  page.destroy();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(ref);
  scene.flushDestroyed();
  EXPECT_EQ(calls, (Calls{"created.disable", "created.destroy"}));
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.find("page"), nullptr);
}

}  // namespace
