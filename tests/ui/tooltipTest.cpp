/*
 * Exercises the notice layer: banners, loading overlay, death dialog, prompt, help bubble and
 * advertisement dialogs. Most tests call the tooltip singleton, let game time pass with play()
 * where an animation matters, and read visibility, text and tint back from the scene by path.
 * Buttons are clicked to check the ways out of a dialog. The tests at the end run without the
 * shipped layout and check that operations log what they lack instead of failing.
 */
#include "ui/tooltip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "adventure/attackControl.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "support/ShellScene.h"
#include "ui/uiControl.h"

namespace {

// Ends in a slash because at() appends the relative path directly.
constexpr const char* kLayer = "Canvas/通用信息组件/";

class tooltipTest : public ShellScene {
 protected:
  std::string at(const std::string& relative) { return kLayer + relative; }
  bool shows(const std::string& relative) { return active(at(relative)); }
  std::string textAt(const std::string& relative) { return text(at(relative)); }
  void tap(const std::string& relative) {
    auto* button = object(at(relative)).getComponent<engine::Button>();
    // A fatal assertion in a helper leaves just the helper: the calling test is marked failed but
    // runs on.
    ASSERT_NE(button, nullptr) << relative;
    button->click();
  }
  engine::Color successTint() {
    return object(at("topDownSuccess")).child(1)->getComponent<engine::Image>()->color;
  }
};

TEST_F(tooltipTest, IsTheNoticeLayersComponent) {
  // The singleton must be the very component that the layout placed on the layer; the other tests
  // call the one and look at the objects of the other.
  EXPECT_EQ(&tooltip::Instance(), object("Canvas/通用信息组件").getComponent<tooltip>());
}

TEST_F(tooltipTest, NoticeBannerTakesTheTintOfEachCall) {
  const struct {
    const char* operation;
    // Holds a member function; the call passes the tooltip as its first argument.
    std::function<void(tooltip&, const std::string&)> open;
    engine::Color tint;
  } cases[] = {
      {"openSuccess", &tooltip::openSuccess, {47, 106, 0, 255}},
      {"openMyCorlor", &tooltip::openMyCorlor, {106, 50, 0, 255}},
      {"openSuccess again", &tooltip::openSuccess, {47, 106, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // The operation's name makes each text different, so a text left from the previous case cannot
    // pass.
    const std::string info = std::string("恭迎韩立道友离开主城 ") + c.operation;
    c.open(tooltip::Instance(), info);
    EXPECT_TRUE(shows("topDownSuccess"));
    EXPECT_EQ(textAt("topDownSuccess"), info);
    EXPECT_EQ(successTint(), c.tint);
    EXPECT_FALSE(shows("topDownError"));
  }
}

TEST_F(tooltipTest, ErrorBannerShowsTheMessage) {
  tooltip::Instance().openError("请输入名字");
  EXPECT_TRUE(shows("topDownError"));
  EXPECT_EQ(textAt("topDownError"), "请输入名字");
  EXPECT_FALSE(shows("topDownSuccess"));
}

// Visible after 1 s and gone after 6 s brackets the animation without fixing its exact length. The
// second round catches an animation left standing at its end, which would hide the banner too
// early or not at all.
TEST_F(tooltipTest, BannersHideThemselvesAfterTheirAnimation) {
  for (const char* banner : {"topDownError", "topDownSuccess"}) {
    SCOPED_TRACE(banner);
    const auto open = [&] {
      if (std::string(banner) == "topDownError") {
        tooltip::Instance().openError("网络不行");
      } else {
        tooltip::Instance().openSuccess("突破成功");
      }
    };
    open();
    play(1);
    EXPECT_TRUE(shows(banner)) << "still showing after a second";
    play(5);
    EXPECT_FALSE(shows(banner));

    // Shown again, it stays for its whole animation once more.
    open();
    play(1);
    EXPECT_TRUE(shows(banner));
    play(5);
    EXPECT_FALSE(shows(banner));
  }
}

// A notice raised while its banner is still up must restart the banner's time. The last two rows
// mix openSuccess and openMyCorlor, which share one banner, so the restart must work across the
// two calls as well.
TEST_F(tooltipTest, EachNoticeStandsItsWholeTimeFromItsOwnMoment) {
  using Open = void (tooltip::*)(const std::string&);
  const struct {
    const char* banner;
    Open first;
    Open second;
  } cases[] = {
      {"topDownError", &tooltip::openError, &tooltip::openError},
      {"topDownSuccess", &tooltip::openSuccess, &tooltip::openSuccess},
      {"topDownSuccess", &tooltip::openSuccess, &tooltip::openMyCorlor},
      {"topDownSuccess", &tooltip::openMyCorlor, &tooltip::openSuccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.banner);
    tooltip& notices = tooltip::Instance();
    (notices.*c.first)("灵气不足，无法突破");
    play(2.3f);
    (notices.*c.second)("系统升级或则是网络不行");
    // Now 4.6 s after the first notice but 2.3 s after the second: a banner still timed from the
    // first would be gone.
    play(2.3f);
    EXPECT_TRUE(shows(c.banner)) << "the second notice went with the first";
    EXPECT_EQ(textAt(c.banner), "系统升级或则是网络不行");
    // 2.7 s after the second notice. Together with the check above, this pins a notice's time
    // between 2.3 and 2.7 s; a new animation length has to stay in that range or these waits must
    // change.
    play(0.4f);
    EXPECT_FALSE(shows(c.banner));
  }
}

// The two banners exclude each other in both directions. The second is raised 0.5 s into the
// first, while the first would still be standing, so its disappearance is the work of the second
// call and not of its own animation.
TEST_F(tooltipTest, RaisingOneBannerHidesTheOther) {
  using Open = void (tooltip::*)(const std::string&);
  const struct {
    Open first;
    const char* hidden;
    Open second;
    const char* shown;
  } cases[] = {
      {&tooltip::openSuccess, "topDownSuccess", &tooltip::openError, "topDownError"},
      {&tooltip::openMyCorlor, "topDownSuccess", &tooltip::openError, "topDownError"},
      {&tooltip::openError, "topDownError", &tooltip::openSuccess, "topDownSuccess"},
      {&tooltip::openError, "topDownError", &tooltip::openMyCorlor, "topDownSuccess"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hidden) + " then " + c.shown);
    tooltip& notices = tooltip::Instance();
    (notices.*c.first)("正在加载广告,再点几下就能看了");
    play(0.5f);
    (notices.*c.second)("广告商广告加载不出了，可以多按几下，或则重新退了试试");
    EXPECT_FALSE(shows(c.hidden)) << "two banners stand at once";
    EXPECT_TRUE(shows(c.shown));
    EXPECT_EQ(textAt(c.shown), "广告商广告加载不出了，可以多按几下，或则重新退了试试");
    // Gives the interrupted animation frames in which it could wrongly switch its banner on again.
    play(1);
    EXPECT_FALSE(shows(c.hidden)) << "the hidden banner came back";
    // 3 s after the second notice, past the 2.7 s by which a banner is gone.
    play(2);
    EXPECT_FALSE(shows(c.shown));
  }
}

TEST_F(tooltipTest, LoadingOverlayFollowsTheFlag) {
  tooltip::Instance().loading(true);
  EXPECT_TRUE(shows("Loading"));
  // Raising it twice and lowering it once must hide it: the overlay follows the last flag and does
  // not count calls.
  tooltip::Instance().loading(true);
  EXPECT_TRUE(shows("Loading"));
  tooltip::Instance().loading(false);
  EXPECT_FALSE(shows("Loading"));
}

TEST_F(tooltipTest, DeathDialogShowsTheMessageAndTheRevivalsLeft) {
  const std::string death =
      " 一声惨叫响彻天际，你被<color=red>青狼</color>无情撕裂肉身，连元婴都无法逃脱，直接抹杀.";
  tooltip::Instance().openCheckFrame(death);
  EXPECT_TRUE(shows("checkFrame"));
  EXPECT_EQ(textAt("checkFrame"), death);
  // The label reads 10 before the test has stored any count under times1.
  EXPECT_EQ(textAt("checkFrame/复活/txt"), "10次感悟天道（复活）");
  // Compares addresses: txt must be the widget inside the revival button, not another one with the
  // same text.
  EXPECT_EQ(tooltip::Instance().txt.get(),
            object(at("checkFrame/复活/txt")).getComponent<engine::Text>());

  tooltip::Instance().closeCheckFrame();
  EXPECT_FALSE(shows("checkFrame"));

  // The stored count reaches the label through refrehAdTime(), here while the dialog is closed;
  // the label is read from a hidden object.
  game->preferences().setInt("times1", 3);
  tooltip::Instance().refrehAdTime();
  EXPECT_EQ(textAt("checkFrame/复活/txt"), "3次感悟天道（复活）");
  EXPECT_FALSE(shows("checkFrame")) << "refreshing the count opens nothing";
}

TEST_F(tooltipTest, WayBackFromTheDeathDialogReturnsToLoginWithoutTheToken) {
  // The bare stand-in main page comes first, so the main controller misses its widgets.
  expectLogError("mainControl: no slider at Canvas/主页/中/中上/A/B");
  engine::GameObject& main = object("Canvas").createChild("主页");
  main.setSiblingIndex(1);
  // The first frame since the layout was loaded, run with the added page already under the canvas.
  play(0.02f);
  // Sets up the state the way back has to undo: the death flag, the authorization header, a page
  // other than login and the open dialog. Each is checked again after the tap.
  attackControl::Instance().dieCheck = true;
  game->http().setDefaultHeader("Authorization", "Bearer 令牌");
  uiControl::Instance().jumpPage("主页");
  tooltip::Instance().openCheckFrame("你被抹杀");
  // If login were already showing, finding it active after the tap would prove nothing.
  ASSERT_FALSE(active("Canvas/登入"));

  tap("checkFrame/回城");
  EXPECT_FALSE(attackControl::Instance().dieCheck);
  EXPECT_TRUE(game->http().defaultHeaders().empty());
  EXPECT_FALSE(shows("checkFrame"));
  EXPECT_TRUE(active("Canvas/登入"));
  EXPECT_FALSE(main.activeSelf());
  // The notice layer sits under the same canvas as the pages but must survive the page change.
  EXPECT_TRUE(active("Canvas/通用信息组件"));
}

TEST_F(tooltipTest, GeneralPromptRaisesTheMaskWithTextAndButtonLabel) {
  // This local hides the fixture's text() in here, so the widgets are read through textAt().
  const std::string text = "为防止无成本注册多个小号，特做如下防护，注册新号需感悟天道。";
  tooltip::Instance().通用提示框全局(text, "感悟天道");
  EXPECT_TRUE(shows("遮挡"));
  EXPECT_TRUE(shows("通用提示框"));
  EXPECT_EQ(textAt("通用提示框/内容"), text);
  EXPECT_EQ(textAt("通用提示框/按钮/label"), "感悟天道");
  EXPECT_EQ(textAt("通用提示框/标题"), "提示") << "the title is not the message's place";
}

TEST_F(tooltipTest, HelpBubbleShowsItsTextAndClosesWhenTapped) {
  tooltip::Instance().全局问号("境界不够无法进入");
  EXPECT_TRUE(shows("问号"));
  EXPECT_EQ(textAt("问号/内容/text"), "境界不够无法进入");
  // The button sits on the bubble object itself, so there is no separate close control to look
  // for.
  tap("问号");
  EXPECT_FALSE(shows("问号"));
}

TEST_F(tooltipTest, AdvertisementDialogClosesWithItsMask) {
  tooltip& notices = tooltip::Instance();
  // Raised directly through the members, because the test is about closing; both must be up first,
  // or finding them hidden would prove nothing.
  notices.遮挡->setActive(true);
  notices.看广告->setActive(true);
  tap("看广告/关闭");
  EXPECT_FALSE(shows("看广告"));
  EXPECT_FALSE(shows("遮挡"));

  notices.加灵气广告->setActive(true);
  // Written through the reward member and read back by path, which shows that the member is the
  // dialog's own text widget.
  notices.reward->setText("获得5分钟灵气。约为:600灵气");
  EXPECT_EQ(textAt("加灵气广告/reward"), "获得5分钟灵气。约为:600灵气");
  tap("加灵气广告/收下");
  EXPECT_FALSE(shows("加灵气广告"));
}

// No frame is played here, so the members must be bound before the scene's first one. Comparing
// addresses catches a member bound to a different object of the layer.
TEST_F(tooltipTest, MembersPointAtTheNoticeLayer) {
  tooltip& notices = tooltip::Instance();
  const struct {
    engine::GameObject* member;
    const char* path;
  } cases[] = {
      {notices.Loading, "Loading"},
      {notices.topDownError, "topDownError"},
      {notices.topDownSuccess, "topDownSuccess"},
      {notices.checkFrame, "checkFrame"},
      {notices.主页死亡, "主页死亡"},
      {notices.通用提示框, "通用提示框"},
      {notices.看广告, "看广告"},
      {notices.加灵气广告, "加灵气广告"},
      {notices.遮挡, "遮挡"},
      {notices.问号, "问号"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.member, &object(at(c.path)));
    // Looks at the object's own flag, so a hidden parent cannot make a raised notice pass as
    // hidden.
    EXPECT_FALSE(c.member->activeSelf()) << "hidden until raised";
  }
  EXPECT_EQ(notices.reward.get(), object(at("加灵气广告/reward")).getComponent<engine::Text>());
}

TEST(tooltipWithoutLayout, OperationsOnMissingObjectsOnlyLog) {
  // An engine without the shipped layout, so the members find no objects. Being a plain TEST, it
  // has no log check at TearDown, and the error lines need no expectLogError.
  ScopedEngine game;
  engine::Log::Capture log;
  tooltip& notices = tooltip::Instance();
  notices.openError("错");
  notices.openSuccess("好");
  notices.openMyCorlor("走");
  notices.loading(true);
  notices.openCheckFrame("死");
  notices.closeCheckFrame();
  notices.通用提示框全局("提示", "确定");
  notices.全局问号("问");
  // Each missing member must be named in an error line. Reaching this loop already shows that the
  // calls above came back without their objects.
  for (const char* member : {"topDownError", "topDownSuccess", "Loading", "txt", "checkFrame",
                             "遮挡", "通用提示框", "问号"}) {
    EXPECT_TRUE(log.contains(engine::Log::Level::Error, std::string("tooltip: ") + member))
        << member;
  }
}

TEST(tooltipWithoutLayout, BannerWithoutTheTintedChildStillShowsTheMessage) {
  ScopedEngine game;
  engine::Log::Capture log;
  // Has a text widget but no children, so the tint has nowhere to go; the message must still be
  // set.
  engine::GameObject& banner = game->scene().root().createChild("banner");
  banner.addComponent<engine::Text>();
  tooltip& notices = tooltip::Instance();
  // Lends the banner to the tooltip by hand, in place of the one the layout would supply.
  notices.topDownSuccess = &banner;
  notices.openSuccess("突破成功");
  EXPECT_EQ(banner.getComponent<engine::Text>()->text(), "突破成功");
  EXPECT_TRUE(log.contains(engine::Log::Level::Error, "topDownSuccess has no child 1"));
}

}  // namespace
