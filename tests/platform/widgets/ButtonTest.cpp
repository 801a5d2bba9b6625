/*
 * Exercises a button's click path: a direct click and a pointer click should both end in the
 * onClick listeners, provided the button is interactable and sits in a scene with its object and
 * parent page active. The fixture hangs a counting listener on the button before each test, so the
 * fixture's tests read the outcome from one counter.
 */
#include "platform/widgets/Button.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace {

using engine::Button;
using engine::GameObject;
using engine::Scene;

class ButtonTest : public ::testing::Test {
 protected:
  Scene scene;
  // Page, object and button are each built from the member above, so the declaration order has to
  // stay.
  GameObject& page = scene.root().createChild("page");
  GameObject& object = page.createChild("button");
  Button& button = object.addComponent<Button>();
  int clicks = 0;

  void SetUp() override {
    button.onClick.add([this] { ++clicks; });
  }
};

TEST_F(ButtonTest, ClickRunsListenersOnlyWhenInteractableAndActive) {
  const struct {
    const char* name;
    bool interactable;
    bool objectActive;
    bool pageActive;
    int clicks;
  } cases[] = {
      {"ready", true, true, true, 1},
      {"not interactable", false, true, true, 0},
      {"object inactive", true, false, true, 0},
      {"parent inactive", true, true, false, 0},
  };
  for (const auto& c : cases) {
    clicks = 0;
    button.interactable = c.interactable;
    object.setActive(c.objectActive);
    page.setActive(c.pageActive);
    button.click();
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST_F(ButtonTest, PointerClickClicks) {
  button.runPointerClick();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button.interactive());
}

TEST(Button, DoesNotClickOutsideAScene) {
  GameObject loose("loose");
  Button& button = loose.addComponent<Button>();
  int clicks = 0;
  button.onClick.add([&] { ++clicks; });
  button.click();
  EXPECT_EQ(clicks, 0);
}

}  // namespace
