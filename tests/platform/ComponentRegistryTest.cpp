#include "platform/ComponentRegistry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

using engine::Component;
using engine::ComponentRegistry;
using engine::GameObject;

struct Counter : engine::Cloneable<Counter> {
  std::vector<std::string> calls;
};

struct Other : engine::Cloneable<Other> {};

ComponentRegistry registryWithCounter() {
  ComponentRegistry registry;
  registry.add<Counter>("Counter");
  registry.add<Other>("Other");
  registry.addOperation("Counter", "count", [](Component& c, const std::string& argument) {
    static_cast<Counter&>(c).calls.push_back(argument);
  });
  return registry;
}

Counter& counterOn(GameObject& object) {
  return object.addComponent<Counter>();
}

TEST(ComponentRegistry, RegistersTheEngineWidgetsAndTheirOperations) {
  const ComponentRegistry registry;
  for (const char* type : {"Text", "InputField", "Button", "Toggle", "Slider", "Image",
                           "ScrollRect", "GridLayoutGroup", "Animator", "Rigidbody2D", "Camera"}) {
    EXPECT_TRUE(registry.hasType(type)) << type;
    EXPECT_NE(registry.create(type), nullptr) << type;
  }
  EXPECT_TRUE(registry.hasOperation("Text", "setText"));
  EXPECT_TRUE(registry.hasOperation("Toggle", "setIsOn"));
  EXPECT_FALSE(registry.hasOperation("Text", "setIsOn"));
  EXPECT_FALSE(registry.hasType("Nothing"));
  EXPECT_EQ(registry.create("Nothing"), nullptr);
}

TEST(ComponentRegistry, ComponentOfMatchesTheRegisteredTypeOnly) {
  const auto registry = registryWithCounter();
  GameObject object("o");
  object.addComponent<Other>();
  Counter& counter = counterOn(object);
  EXPECT_EQ(registry.componentOf(object, "Counter"), &counter);
  EXPECT_EQ(registry.componentOf(object, "Text"), nullptr);
  EXPECT_EQ(registry.componentOf(object, "Nothing"), nullptr);
}

TEST(ComponentRegistry, AnExplicitTargetIsTheOnlyCandidate) {
  const auto registry = registryWithCounter();
  engine::Scene scene;
  GameObject& source = scene.root().createChild("source");
  Counter& own = counterOn(source);
  GameObject& target = scene.root().createChild("target");
  GameObject& bare = scene.root().createChild("bare");
  Counter& onTarget = counterOn(target);
  EXPECT_EQ(registry.resolve("Counter", &target, source), &onTarget);
  // A target without the component must not fall back to the source's own.
  EXPECT_EQ(registry.resolve("Counter", &bare, source), nullptr);
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), &own);
}

TEST(ComponentRegistry, ResolvesTheNearestOfSourceAndAncestorsBeforeTheScene) {
  const auto registry = registryWithCounter();
  engine::Scene scene;
  GameObject& first = scene.root().createChild("first");
  counterOn(first);
  GameObject& page = scene.root().createChild("page");
  Counter& pageCounter = counterOn(page);
  GameObject& panel = page.createChild("panel");
  Counter& panelCounter = counterOn(panel);
  GameObject& button = panel.createChild("button");
  GameObject& label = button.createChild("label");
  EXPECT_EQ(registry.resolve("Counter", nullptr, label), &panelCounter);
  panel.destroy();
  scene.flushDestroyed();
  GameObject& sibling = page.createChild("sibling");
  EXPECT_EQ(registry.resolve("Counter", nullptr, sibling), &pageCounter);
}

TEST(ComponentRegistry, FallsBackToTheFirstActiveInTheSceneThenTheFinder) {
  auto registry = registryWithCounter();
  engine::Scene scene;
  GameObject& hidden = scene.root().createChild("hidden");
  counterOn(hidden);
  hidden.setActive(false);
  GameObject& shown = scene.root().createChild("shown");
  Counter& shownCounter = counterOn(shown);
  GameObject& source = scene.root().createChild("source");
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), &shownCounter);

  shown.setActive(false);
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), nullptr);
  Counter singleton;
  registry.setFinder("Counter", [&singleton] { return &singleton; });
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), &singleton);
  // A detached source has no scene to search.
  GameObject loose("loose");
  EXPECT_EQ(registry.resolve("Counter", nullptr, loose), &singleton);
}

TEST(ComponentRegistry, InvokeRunsTheOperationWithItsArgumentOrReportsFalse) {
  const auto registry = registryWithCounter();
  engine::Scene scene;
  GameObject& page = scene.root().createChild("page");
  Counter& counter = counterOn(page);
  GameObject& button = page.createChild("button");

  EXPECT_TRUE(registry.invoke("Counter", "count", "主页", nullptr, button));
  EXPECT_TRUE(registry.invoke("Counter", "count", "", nullptr, button));
  EXPECT_EQ(counter.calls, (std::vector<std::string>{"主页", ""}));

  EXPECT_FALSE(registry.invoke("Nothing", "count", "x", nullptr, button));
  EXPECT_FALSE(registry.invoke("Counter", "missing", "x", nullptr, button));
  EXPECT_FALSE(registry.invoke("Other", "count", "x", nullptr, button));
  EXPECT_FALSE(registry.invoke("Counter", "count", "x", &button, button));
  EXPECT_EQ(counter.calls.size(), 2u);
}

}  // namespace
