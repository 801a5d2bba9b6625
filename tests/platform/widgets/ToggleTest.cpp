/*
 * Flips toggles through setters and pointer clicks and collects the reported states. Only a real
 * change is reported, and the quiet setter changes the state without a report.
 */
#include "platform/widgets/Toggle.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/Scene.h"

namespace {

using engine::Scene;
using engine::Toggle;

TEST(Toggle, NotifiesOnlyOnChange) {
  Toggle toggle;
  std::vector<bool> seen;
  toggle.onValueChanged.add([&](bool on) { seen.push_back(on); });
  toggle.setIsOn(false);
  toggle.setIsOn(true);
  toggle.setIsOn(true);
  // Turns the toggle off unreported, so the next setIsOn(false) changes nothing and setIsOn(true)
  // reports a second true.
  toggle.setIsOnWithoutNotify(false);
  EXPECT_FALSE(toggle.isOn());
  toggle.setIsOn(false);
  toggle.setIsOn(true);
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST(Toggle, PointerClickFlipsAndNotifies) {
  Scene scene;
  Toggle& toggle = scene.root().createChild("Toggle").addComponent<Toggle>();
  std::vector<bool> seen;
  toggle.onValueChanged.add([&](bool on) { seen.push_back(on); });
  toggle.runPointerClick();
  toggle.runPointerClick();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(toggle.interactive());
}

}  // namespace
