/*
 * Exercises the registry that turns a type name and an operation name, both plain text, into a
 * call on a live component. The tests start from registryWithCounter, place Counter components on
 * objects, and check either which component resolve picks or what invoke left in Counter's calls.
 * Together they fix the order of the search: an explicit target, then the source and its
 * ancestors, then active objects of the scene, then the finder. The last tests cover how the text
 * argument is converted and which component types an operation accepts.
 */
#include "platform/ComponentRegistry.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace {

using engine::Component;
using engine::ComponentRegistry;
using engine::GameObject;

// Records its calls, one method of each shape an operation may have.
struct Counter : engine::Cloneable<Counter> {
  std::vector<std::string> calls;
  void count(const std::string& argument) { calls.push_back(argument); }
  void tap() { calls.push_back("tap"); }
  void keep(std::string argument) { calls.push_back("keep " + argument); }
  void flag(bool on) { calls.push_back(on ? "on" : "off"); }
};

// A variant of Counter, as a test variant of a page is of the page.
struct Tally : engine::Cloneable<Tally, Counter> {};

// Unrelated to Counter, and larger, so that running a Counter method on it would be seen.
struct Other : engine::Cloneable<Other> {
  std::vector<std::string> mine{"other"};
};

ComponentRegistry registryWithCounter() {
  ComponentRegistry registry;
  registry.add<Counter>("Counter")
      .operation("count", &Counter::count)
      .operation("tap", &Counter::tap)
      .operation("keep", &Counter::keep)
      .operation("flag", &Counter::flag);
  // Other is registered without operations, so its name is known while "count" on it is not.
  registry.add<Other>("Other");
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
  // Toggle has setIsOn, so false here shows that operations are looked up per type and not in one
  // shared list of names.
  EXPECT_FALSE(registry.hasOperation("Text", "setIsOn"));
  EXPECT_FALSE(registry.hasType("Nothing"));
  EXPECT_EQ(registry.create("Nothing"), nullptr);
}

TEST(ComponentRegistry, ComponentOfMatchesTheRegisteredTypeOnly) {
  const auto registry = registryWithCounter();
  GameObject object("o");
  // Other is attached ahead of the counter, so a lookup that returned the object's first component
  // whatever its type would fail.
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
  // Only a null target opens the wider search, which begins at the source itself.
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), &own);
}

TEST(ComponentRegistry, ResolvesTheNearestOfSourceAndAncestorsBeforeTheScene) {
  const auto registry = registryWithCounter();
  engine::Scene scene;
  // This object comes before page in the scene, so a search that tried the scene ahead of the
  // ancestors would return its counter instead.
  GameObject& first = scene.root().createChild("first");
  counterOn(first);
  GameObject& page = scene.root().createChild("page");
  Counter& pageCounter = counterOn(page);
  GameObject& panel = page.createChild("panel");
  Counter& panelCounter = counterOn(panel);
  GameObject& button = panel.createChild("button");
  GameObject& label = button.createChild("label");
  EXPECT_EQ(registry.resolve("Counter", nullptr, label), &panelCounter);
  // The panel leaves the tree at the flush, which makes page's counter the nearest one left.
  // References to the panel, its counter, the button and the label must not be used after that.
  panel.destroy();
  scene.flushDestroyed();
  GameObject& sibling = page.createChild("sibling");
  EXPECT_EQ(registry.resolve("Counter", nullptr, sibling), &pageCounter);
}

TEST(ComponentRegistry, FallsBackToTheFirstActiveInTheSceneThenTheFinder) {
  auto registry = registryWithCounter();
  engine::Scene scene;
  // Placed ahead of shown, so it would win by order alone; it is passed over because it is
  // inactive.
  GameObject& hidden = scene.root().createChild("hidden");
  counterOn(hidden);
  hidden.setActive(false);
  GameObject& shown = scene.root().createChild("shown");
  Counter& shownCounter = counterOn(shown);
  GameObject& source = scene.root().createChild("source");
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), &shownCounter);

  // Now both counters in the scene are inactive and no finder is set, so nothing is left to
  // return. Setting the finder below turns the same call from null into the singleton.
  shown.setActive(false);
  EXPECT_EQ(registry.resolve("Counter", nullptr, source), nullptr);
  Counter singleton;
  // The finder hands out the address of a local, so it may be called only while the singleton
  // lives. It is the last resort, asked once the scene has given nothing.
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
  // An empty argument still counts as one: the method runs and records an empty string.
  EXPECT_TRUE(registry.invoke("Counter", "count", "", nullptr, button));
  EXPECT_EQ(counter.calls, (std::vector<std::string>{"主页", ""}));

  // Each of these must report false: an unknown type, an unknown operation, a type without that
  // operation, and an explicit target that lacks the component. In the last, the page above the
  // button does have a counter, but naming a target rules it out.
  EXPECT_FALSE(registry.invoke("Nothing", "count", "x", nullptr, button));
  EXPECT_FALSE(registry.invoke("Counter", "missing", "x", nullptr, button));
  EXPECT_FALSE(registry.invoke("Other", "count", "x", nullptr, button));
  EXPECT_FALSE(registry.invoke("Counter", "count", "x", &button, button));
  // Still the two entries from the successful calls, so none of the failed ones reached the
  // counter.
  EXPECT_EQ(counter.calls.size(), 2u);
}

TEST(ComponentRegistry, AnOperationPassesTheBindingsTextAsItsMethodTakesIt) {
  const auto registry = registryWithCounter();
  const struct {
    const char* operation;
    std::string argument;
    // What the counter must have recorded. An empty list marks a refused argument, and the loop
    // then also expects the error in the log.
    std::vector<std::string> calls;
  } cases[] = {
      {"count", "主页", {"主页"}}, {"count", "", {""}},
      {"tap", "ignored", {"tap"}}, {"keep", "内视", {"keep 内视"}},
      {"flag", "true", {"on"}},    {"flag", "false", {"off"}},
      {"flag", "yes", {}},         {"flag", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + "(" + c.argument + ")");
    GameObject object("page");
    Counter& counter = counterOn(object);
    engine::Log::Capture log;
    // True even for a refused flag: with "yes" the component and the operation are both found, and
    // the refusal shows only in the empty calls and the logged error.
    EXPECT_TRUE(registry.invoke("Counter", c.operation, c.argument, nullptr, object));
    EXPECT_EQ(counter.calls, c.calls);
    // A flag written otherwise is refused aloud, naming the operation.
    EXPECT_EQ(log.contains(engine::Log::Level::Error, "Counter.flag takes"), c.calls.empty());
  }
}

TEST(ComponentRegistry, AnOperationRunsOnlyOnAComponentOfItsType) {
  GameObject page("page");
  // The page holds a plain Counter as well, so a call that wrongly settled for it, when the name
  // now means another type, would show up in its calls.
  Counter& counter = counterOn(page);
  Tally& tally = page.addComponent<Tally>();
  Other& other = page.addComponent<Other>();
  // Has no components and belongs to no scene, so the finder is the only possible supplier.
  GameObject bare("bare");
  const struct {
    const char* what;
    // Applied after registryWithCounter, when the operations are already tied to Counter's
    // methods; the name or the finder then leads to something else.
    std::function<void(ComponentRegistry&)> change;
    GameObject* source;
    Counter* runsOn;  // nullptr: the call runs nothing and reports false
  } cases[] = {
      {"the name registered again as a variant of the type",
       [](ComponentRegistry& r) { r.addType("Counter", typeid(Tally), [] { return nullptr; }); },
       &page, &tally},
      {"the name registered again as an unrelated type",
       [](ComponentRegistry& r) { r.addType("Counter", typeid(Other), [] { return nullptr; }); },
       &page, nullptr},
      {"a finder that gives a variant of the type",
       [&tally](ComponentRegistry& r) { r.setFinder("Counter", [&tally] { return &tally; }); },
       &bare, &tally},
      {"a finder that gives an unrelated component",
       [&other](ComponentRegistry& r) { r.setFinder("Counter", [&other] { return &other; }); },
       &bare, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto registry = registryWithCounter();
    c.change(registry);
    // The components are shared by the cases while the registry is built anew for each, so earlier
    // records have to go first.
    counter.calls.clear();
    tally.calls.clear();
    EXPECT_EQ(registry.invoke("Counter", "count", "x", nullptr, *c.source), c.runsOn != nullptr);
    // Looks at both counters to prove where the call landed. In the first case tally must hold "x"
    // and counter nothing; where runsOn is null, both must stay empty.
    for (Counter* each : {&counter, static_cast<Counter*>(&tally)}) {
      EXPECT_EQ(each->calls,
                each == c.runsOn ? std::vector<std::string>{"x"} : std::vector<std::string>{});
    }
    EXPECT_EQ(other.mine, std::vector<std::string>{"other"});
  }
}

}  // namespace
