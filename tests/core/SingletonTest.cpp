/*
 * Checks how Singleton's Instance chooses its component: a registered one first, then an active
 * one in the scene, and last a new object under the root. The base awake registers a component, or
 * destroys the object of a second one. A type that overrides awake skips both, so two of its
 * components can exist side by side. The tests each start a new engine, so child counts begin at
 * zero.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include "support/ScopedEngine.h"

namespace {

// Keeps the base creation hook.
class tooltip : public engine::Cloneable<tooltip, Singleton<tooltip>> {};
class 广告 : public engine::Cloneable<广告, Singleton<广告>> {};

// Replaces the creation hook, so only Instance registers it.
class loadJson : public engine::Cloneable<loadJson, Singleton<loadJson>> {
 public:
  int awakeCount = 0;

 protected:
  void awake() override { ++awakeCount; }
};

template <class T>
void expectCreatedUnderRoot(engine::Engine& engine, const char* name) {
  // ASSERT_NE needs a function that returns void, and on failure it leaves only this helper, not
  // the calling test.
  T& first = T::Instance();
  ASSERT_NE(first.gameObject(), nullptr);
  EXPECT_EQ(first.gameObject()->name(), name);
  EXPECT_EQ(first.gameObject()->parent(), &engine.scene().root());
  EXPECT_EQ(&T::Instance(), &first);
  // One child after two calls shows that the second call created nothing.
  EXPECT_EQ(engine.scene().root().childCount(), 1u);
}

}  // namespace

TEST(Singleton, InstanceCreatesAnObjectNamedAfterTheTypeOnce) {
  ScopedEngine engine;
  expectCreatedUnderRoot<tooltip>(*engine, "tooltip");
}

TEST(Singleton, InstanceNamesChineseTypes) {
  ScopedEngine engine;
  expectCreatedUnderRoot<广告>(*engine, "广告");
}

TEST(Singleton, InstanceFindsAnActiveComponentBeforeCreating) {
  ScopedEngine engine;
  engine::GameObject& hidden = engine->scene().root().createChild("hidden");
  hidden.setActive(false);
  hidden.addComponent<loadJson>();
  engine::GameObject& shown = engine->scene().root().createChild("shown");
  loadJson& placed = shown.addComponent<loadJson>();

  EXPECT_EQ(&loadJson::Instance(), &placed);
  // Finding a placed component does not awake it a second time.
  EXPECT_EQ(placed.awakeCount, 1);
  EXPECT_EQ(engine->scene().root().childCount(), 2u);
}

TEST(Singleton, InstanceSkipsInactiveComponents) {
  ScopedEngine engine;
  engine::GameObject& hidden = engine->scene().root().createChild("hidden");
  hidden.setActive(false);
  loadJson& inactive = hidden.addComponent<loadJson>();

  loadJson& found = loadJson::Instance();
  EXPECT_NE(&found, &inactive);
  EXPECT_EQ(found.gameObject()->name(), "loadJson");
  EXPECT_EQ(found.awakeCount, 1);
}

TEST(Singleton, SecondComponentWithBaseHookDestroysItsOwnObject) {
  ScopedEngine engine;
  engine::GameObject& firstHost = engine->scene().root().createChild("first");
  tooltip& first = firstHost.addComponent<tooltip>();
  engine::GameObject& secondHost = engine->scene().root().createChild("second");
  secondHost.addComponent<tooltip>();

  // destroy only marks the object; it leaves the scene during the next step.
  EXPECT_TRUE(secondHost.destroyPending());
  EXPECT_FALSE(firstHost.destroyPending());
  engine->step(0.02f);
  EXPECT_EQ(engine->scene().find("second"), nullptr);
  EXPECT_EQ(&tooltip::Instance(), &first);
}

TEST(Singleton, ReplacedHookDoesNotRegisterOrDestroy) {
  ScopedEngine engine;
  loadJson& registered = loadJson::Instance();
  engine::GameObject& other = engine->scene().root().createChild("other");
  other.addComponent<loadJson>();

  // loadJson's awake does not call the base one, so nothing compares this component with the
  // registered one.
  EXPECT_FALSE(other.destroyPending());
  EXPECT_EQ(&loadJson::Instance(), &registered);
}

TEST(Singleton, DestroyedInstanceIsReplacedByAFreshOne) {
  ScopedEngine engine;
  tooltip& first = tooltip::Instance();
  engine::GameObject& spare = engine->scene().root().createChild("spare");
  spare.setActive(false);
  first.gameObject()->destroy();
  // The step carries out the pending destroy, so nothing is registered when the spare awakes.
  engine->step(0.02f);
  ASSERT_EQ(engine->scene().find("tooltip"), nullptr);

  // The spare awakes only now, with nothing registered, so it registers itself.
  tooltip& spareTooltip = spare.addComponent<tooltip>();
  spare.setActive(true);
  EXPECT_EQ(&tooltip::Instance(), &spareTooltip);

  spare.destroy();
  engine->step(0.02f);
  // With the spare gone as well, no component is left to find and Instance has to create one.
  tooltip& created = tooltip::Instance();
  EXPECT_EQ(created.gameObject()->name(), "tooltip");
  EXPECT_TRUE(created.isActiveAndEnabled());
}
