/*
 * Sends named flags through loadJson and checks that triggerRed indicators react to their own
 * sender only. The fixture puts three indicators on a page, each beside an engine::Animator, and
 * most checks read the object's active state and the animator's enabled flag together. Further
 * tests cover an indicator hidden earlier, one under a hidden page, a copy, and subscriptions
 * ending with the indicator or the engine.
 */
#include "ui/triggerRed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "platform/widgets/Animator.h"
#include "support/ScopedEngine.h"

namespace {

// Indicators on a page: two follow the inner view, one the bag.
class triggerRedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = &game->scene().root().createChild("主页");
    for (const char* name : {"内视红点", "内视红点2", "背包红点"}) {
      engine::GameObject& dot = page->createChild(name);
      auto& animation = dot.addComponent<engine::Animator>();
      // With the animator off at the start, lit() can't hold until something has turned it on.
      animation.enabled = false;
      auto& indicator = dot.addComponent<triggerRed>();
      indicator.type = std::string(name).starts_with("内视") ? "内视" : "背包";
    }
  }

  // Not the opposite of dark(): when the object and its animator disagree, both return false. The
  // name must be one SetUp created, because the result of findChild is used unchecked.
  bool lit(const char* name) {
    engine::GameObject* dot = page->findChild(name);
    return dot->activeSelf() && dot->getComponent<engine::Animator>()->enabled;
  }
  bool dark(const char* name) {
    engine::GameObject* dot = page->findChild(name);
    return !dot->activeSelf() && !dot->getComponent<engine::Animator>()->enabled;
  }

  ScopedEngine game;
  engine::GameObject* page = nullptr;
};

TEST_F(triggerRedTest, FollowsOnlyItsOwnSender) {
  loadJson::Instance().UpdateOpenRed("背包", false);
  ASSERT_TRUE(dark("背包红点"));

  loadJson::Instance().UpdateOpenRed("内视", true);
  EXPECT_TRUE(lit("内视红点"));
  EXPECT_TRUE(lit("内视红点2"));
  EXPECT_TRUE(dark("背包红点"));

  loadJson::Instance().UpdateOpenRed("内视", false);
  EXPECT_TRUE(dark("内视红点"));
  EXPECT_TRUE(dark("内视红点2"));

  // 内 is only the start of 内视, so matching by prefix would light the two indicators here.
  loadJson::Instance().UpdateOpenRed("内", true);
  loadJson::Instance().UpdateOpenRed("", true);
  EXPECT_TRUE(dark("内视红点"));
  EXPECT_TRUE(dark("背包红点"));
}

TEST_F(triggerRedTest, HiddenIndicatorLightsUpAgain) {
  loadJson::Instance().UpdateOpenRed("内视", false);
  loadJson::Instance().UpdateOpenRed("内视", true);
  EXPECT_TRUE(lit("内视红点"));
}

TEST_F(triggerRedTest, IndicatorInAHiddenPageListensOnceItWasCreated) {
  page->setActive(false);
  loadJson::Instance().UpdateOpenRed("内视", true);
  page->setActive(true);
  EXPECT_TRUE(lit("内视红点"));
}

TEST_F(triggerRedTest, CopiedIndicatorListensToo) {
  engine::GameObject& copy = engine::instantiate(*page->findChild("背包红点"), *page);
  loadJson::Instance().UpdateOpenRed("背包", true);
  EXPECT_TRUE(copy.activeSelf());
  EXPECT_EQ(copy.getComponent<triggerRed>()->type, "背包");
}

TEST(triggerRed, DestroyedIndicatorsStopListening) {
  {
    // The inner scope ends the engine before the last check, which therefore covers dot, alive
    // until then, as well as gone.
    ScopedEngine game;
    engine::GameObject& dot = game->scene().root().createChild("红点");
    dot.addComponent<triggerRed>().type = "内视";
    engine::GameObject& gone = game->scene().root().createChild("旧红点");
    gone.addComponent<triggerRed>().type = "内视";
    gone.destroy();
    game->step(0.02f);
    loadJson::OnOpenRed.raise("内视", false);
    EXPECT_FALSE(dot.activeSelf());
  }
  EXPECT_FALSE(loadJson::OnOpenRed.hasSubscribers()) << "the engine is gone";
}

}  // namespace
