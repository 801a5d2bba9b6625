/*
 * Checks how uiControl switches the pages under the canvas: jumpPage leaves one page showing,
 * addPage shows one more. The fixture completes the canvas before the first frame, because the
 * control collects its pages when it starts and ignores children added later. Tests then play a
 * frame, switch pages and compare shown() with the expected names, also making sure that children
 * which are not pages keep their state.
 */
#include "ui/uiControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ShellScene.h"

namespace {

// The order matters: allChild is compared with this list element by element, and shown() reports
// in this order.
const std::vector<std::string> kPages = {"登入", "角色", "主页", "内视", "排行",
                                         "历练", "地图", "背包", "灵界"};

// The shipped canvas with the pages it does not have yet added after the ones it has, and the
// anti-tamper host beside the other children that are not pages.
class uiControlTest : public ShellScene {
 protected:
  void SetUp() override {
    ShellScene::SetUp();
    engine::GameObject& canvas = object("Canvas");
    for (std::size_t i = 1; i < kPages.size(); ++i) {
      if (canvas.findChild(kPages[i]) != nullptr) {
        continue;
      }
      engine::GameObject& page = canvas.createChild(kPages[i]);
      // Moves the page from the end to its place in kPages, so that 角色 becomes child 1, ahead of
      // the children that are not pages.
      page.setSiblingIndex(i);
      page.setActive(false);
    }
    canvas.createChild("速度检测");
    // Hidden on purpose: addPage("ad") would visibly change it if the control took it for a page.
    object("Canvas/ad").setActive(false);
  }

  // Which pages are showing, in child order.
  std::vector<std::string> shown() {
    std::vector<std::string> names;
    for (const std::string& page : kPages) {
      if (active("Canvas/" + page)) {
        names.push_back(page);
      }
    }
    return names;
  }
  void expectOtherChildrenUntouched() {
    EXPECT_TRUE(active("Canvas/通用信息组件"));
    EXPECT_FALSE(active("Canvas/ad"));
    EXPECT_TRUE(active("Canvas/监控"));
    EXPECT_TRUE(active("Canvas/速度检测"));
  }
};

TEST_F(uiControlTest, CollectsThePagesOnceWhenItStarts) {
  uiControl& control = uiControl::Instance();
  // The control has collected nothing yet, so the jump neither hides 登入 nor shows 主页.
  control.jumpPage("主页");
  EXPECT_EQ(shown(), std::vector<std::string>{"登入"}) << "no pages before the first frame";

  play(0.02f);
  std::vector<std::string> names;
  for (const engine::GameObject* page : control.allChild) {
    names.push_back(page->name());
  }
  EXPECT_EQ(names, kPages);
  EXPECT_EQ(&control, object("Canvas").getComponent<uiControl>());
}

TEST_F(uiControlTest, JumpPageShowsOnlyTheNamedPage) {
  play(0.02f);
  const struct {
    std::string name;
    std::vector<std::string> shown;
  } cases[] = {
      {"主页", {"主页"}}, {"内视", {"内视"}}, {"登入", {"登入"}},   {"不存在的页", {}},
      {"", {}},           {"主页 ", {}},      {"通用信息组件", {}}, {"监控", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every case a page to hide, so an empty result for an unknown name shows that the jump
    // cleared the pages rather than did nothing.
    uiControl::Instance().addPage("角色");
    uiControl::Instance().jumpPage(c.name);
    EXPECT_EQ(shown(), c.shown);
    expectOtherChildrenUntouched();
  }
}

TEST_F(uiControlTest, AddPageShowsTheNamedPageAndKeepsTheOthers) {
  play(0.02f);
  uiControl& control = uiControl::Instance();
  control.jumpPage("内视");
  control.addPage("主页");
  EXPECT_EQ(shown(), (std::vector<std::string>{"主页", "内视"}));
  control.addPage("不存在的页");
  control.addPage("ad");
  EXPECT_EQ(shown(), (std::vector<std::string>{"主页", "内视"}));
  expectOtherChildrenUntouched();
}

TEST_F(uiControlTest, ChildrenAddedAfterStartAreNotPages) {
  play(0.02f);
  engine::GameObject& late = object("Canvas").createChild("后来的页");
  uiControl::Instance().jumpPage("主页");
  // Both directions are tried: the jump did not hide the late child, and addPage below must not
  // show it.
  EXPECT_TRUE(late.activeSelf());
  late.setActive(false);
  uiControl::Instance().addPage("后来的页");
  EXPECT_FALSE(late.activeSelf());
}

TEST_F(uiControlTest, LayoutBindingsSwitchPages) {
  play(0.02f);
  engine::GameObject& source = object("Canvas/登入");
  // Goes through the registry by class and method name, as strings, instead of calling the control
  // directly.
  ASSERT_TRUE(registry.invoke("uiControl", "jumpPage", "主页", nullptr, source));
  EXPECT_EQ(shown(), std::vector<std::string>{"主页"});
  ASSERT_TRUE(registry.invoke("uiControl", "addPage", "内视", nullptr, source));
  EXPECT_EQ(shown(), (std::vector<std::string>{"主页", "内视"}));
}

}  // namespace
