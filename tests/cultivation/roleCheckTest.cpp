#include "cultivation/roleCheck.h"

#include <mutex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "api/Result.h"
#include "api/ResultUserData.h"
#include "core/Delegate.h"
#include "data/loadJson.h"
#include "data/updateExp.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

namespace {

constexpr std::string_view kPage = "Canvas/内视";
constexpr std::string_view kSubmit = "Canvas/内视/下/确定";
constexpr std::string_view kBack = "Canvas/内视/下/返回";
constexpr std::string_view kRaiseJlg = "Canvas/内视/中/内容/lgzz/jlg加";
constexpr std::string_view kLowerHp = "Canvas/内视/中/内容/rwzz/hp减";
constexpr std::string_view kHint = "Canvas/内视/中/提示";
constexpr std::string_view kPoints = "Canvas/内视/下/syds";
constexpr std::string_view kSuccess = "Canvas/通用信息组件/topDownSuccess";
constexpr std::string_view kError = "Canvas/通用信息组件/topDownError";
constexpr std::string_view kEntered = "凝神静气,上观天地，内视五脏六腑，你成功进入人体小世界";

struct Redraws {
  int count = 0;
  void heard() { ++count; }
};

// The inner view over a game server whose clock the test moves, so that a character can earn
// a breakthrough and its points without waiting.
class roleCheckTest : public GameScene {
 protected:
  roleCheckTest() : GameScene(Clock::test) {}

  roleCheck& page() { return *object(kPage).getComponent<roleCheck>(); }
  void open() {
    uiControl::Instance().jumpPage("内视");
    ASSERT_TRUE(settleAll());
  }
  // A character that has broken through once and holds its five points.
  PersonData characterWithPoints(const std::string& account) {
    createCharacter(account, "青玄");
    seconds = seconds + 1000;
    post<Result>("/system/user/offUpLine", PersonData{});
    const Result up = post<Result>("/system/user/sumExp", updateExp{-1, 2, "炼气二阶", 0});
    EXPECT_EQ(up.code, 200) << up.msg;
    const PersonData person = gameInfo().user;
    EXPECT_EQ(person.allowPoint, 5);
    return person;
  }
  // The same on a second server, on the system's clock and never held: rewarded videos pay
  // for the breakthrough. Calls go to it from now on.
  PersonData plainCharacterWithPoints(const ScopedServer& plain, const std::string& account) {
    global::url = plain.url();
    // A new player there: its calls do not queue behind the held ones of the first.
    http().clearDefaultHeaders();
    createCharacter(account, "紫霄");
    Result up;
    for (int ad = 0; ad < 10 && up.code != 200; ++ad) {
      EXPECT_EQ(post<ResultUserData>("/system/user/adRecord", PersonData{}).code, 200);
      up = post<Result>("/system/user/sumExp", updateExp{-1, 2, "炼气二阶", 0});
    }
    EXPECT_EQ(up.code, 200) << up.msg;
    const PersonData person = gameInfo().user;
    EXPECT_EQ(person.allowPoint, 5);
    return person;
  }
};

TEST_F(roleCheckTest, OpeningShowsTheServerRecordAndHidesTheControlsWithoutPoints) {
  const PersonData person = createCharacter("inner-a", "青玄");
  open();
  EXPECT_EQ(text(kSuccess), kEntered);
  EXPECT_EQ(text("Canvas/内视/上/nickName"), "青玄");
  EXPECT_EQ(text("Canvas/内视/上/levelName"), person.levelName);
  EXPECT_EQ(text("Canvas/内视/上/xtzz"), "凡体");
  EXPECT_EQ(text("Canvas/内视/中/内容/lgzz/jlg"), "金灵根: 4");
  EXPECT_EQ(text("Canvas/内视/中/内容/rwzz/dc"), "物攻: 2 - 7");
  EXPECT_EQ(text("Canvas/内视/中/内容/rwzz/mc"), "法攻: 3 -6");
  EXPECT_EQ(text("Canvas/内视/中/内容/jyzz/xslq"), "吸收灵气: 10");
  EXPECT_EQ(text(kPoints), "剩余点数: 0");
  for (std::string_view control : {kRaiseJlg, kLowerHp, kHint, kSubmit}) {
    EXPECT_FALSE(active(control)) << control;
  }
  // The edited record and the baseline are separate copies.
  page().userData.jlg = 99;
  EXPECT_EQ(page().normalUserData.jlg, 4);
}

TEST_F(roleCheckTest, RaisingSpendsPointsAndLoweringStopsAtTheOpeningValues) {
  characterWithPoints("inner-b");
  open();
  for (std::string_view control : {kRaiseJlg, kLowerHp, kHint, kSubmit}) {
    EXPECT_TRUE(active(control)) << control;
  }
  for (int i = 0; i < 6; ++i) {
    tap(kRaiseJlg);
  }
  EXPECT_EQ(page().userData.jlg, 9);
  EXPECT_EQ(page().userData.allowPoint, 0);
  EXPECT_EQ(text("Canvas/内视/中/内容/lgzz/jlg"), "金灵根: 9");
  EXPECT_EQ(text(kPoints), "剩余点数: 0");
  // With the last point spent the controls stay until a submit.
  EXPECT_TRUE(active(kRaiseJlg));

  page().minus("jlg");
  page().minus("jlg");
  page().add("hp");
  page().add("hp");
  for (int i = 0; i < 3; ++i) {
    tap(kLowerHp);
  }
  EXPECT_EQ(page().userData.hp, 35);
  EXPECT_EQ(page().userData.allowPoint, 2);
  // Not raised in this visit: nothing to take back.
  page().minus("mlg");
  EXPECT_EQ(page().userData.mlg, 10);
  EXPECT_EQ(page().userData.allowPoint, 2);
}

TEST_F(roleCheckTest, AControlNamingNoIntegerFieldChangesNothing) {
  expectLogError("roleCheck: no integer field");
  characterWithPoints("inner-c");
  open();
  for (const char* field : {"nickName", "noSuchField", "currentHp", ""}) {
    page().add(field);
    page().minus(field);
    EXPECT_EQ(page().userData.allowPoint, 5) << field;
    EXPECT_EQ(page().userData.nickName, "青玄") << field;
  }
}

TEST_F(roleCheckTest, TheServerAcceptsSpentPointsAndTheMainPageIsTold) {
  characterWithPoints("inner-d");
  open();
  Redraws redraws;
  loadJson::OnloadDataComplete.subscribe(Act<>(&redraws, &Redraws::heard));
  page().add("jlg");
  page().add("hp");
  page().add("hp");
  tap(kSubmit);
  // The logged-in record is replaced at once, before the reply.
  EXPECT_EQ(loadJson::Instance().userData.hp, 37);
  EXPECT_EQ(loadJson::Instance().userData.allowPoint, 2);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kSuccess), "加点成功");
  loadJson::OnloadDataComplete.unsubscribe(Act<>(&redraws, &Redraws::heard));
  EXPECT_EQ(redraws.count, 1);
  const PersonData stored = gameInfo().user;
  EXPECT_EQ(stored.jlg, 5);
  EXPECT_EQ(stored.hp, 37);
  EXPECT_EQ(stored.allowPoint, 2);
  // Still points left: the controls stay.
  EXPECT_TRUE(active(kSubmit));

  // The baseline is the opening record: a submitted point can be taken back and sent again.
  page().minus("hp");
  EXPECT_EQ(page().userData.allowPoint, 3);
  tap(kSubmit);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kError), "加点不合法");
  EXPECT_EQ(gameInfo().user.hp, 37);
  EXPECT_EQ(loadJson::Instance().userData.hp, 36);
}

TEST_F(roleCheckTest, SpendingEveryPointHidesTheControlsAfterSubmit) {
  characterWithPoints("inner-e");
  open();
  for (int i = 0; i < 5; ++i) {
    page().add("mp");
  }
  tap(kSubmit);
  for (std::string_view control : {kRaiseJlg, kLowerHp, kHint, kSubmit}) {
    EXPECT_FALSE(active(control)) << control;
  }
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(gameInfo().user.allowPoint, 0);
}

TEST_F(roleCheckTest, ALateReplyOfAnEarlierOpeningLeavesThePointsBeingSpent) {
  createCharacter("inner-late-a", "青玄");
  // The first opening asks the timed server, whose answer the test holds back until the
  // player has come back, been answered by the plain server and spent two points.
  const ScopedServer plain([](ServerSettings& s) { s.clock = nullptr; });
  std::unique_lock held(replyGate);
  uiControl::Instance().jumpPage("内视");
  engine().step(0.02f);
  tap(kBack);
  const PersonData person = plainCharacterWithPoints(plain, "inner-late-b");
  uiControl::Instance().jumpPage("内视");
  ASSERT_TRUE(pumpUntil([this] { return text(kPoints) == "剩余点数: 5"; }));
  tap(kRaiseJlg);
  tap(kRaiseJlg);
  held.unlock();
  ASSERT_TRUE(settleAll());

  EXPECT_EQ(text(kPoints), "剩余点数: 3");
  EXPECT_EQ(page().userData.jlg, person.jlg + 2);
  EXPECT_EQ(page().userData.nickName, "紫霄");
  EXPECT_EQ(text("Canvas/内视/上/nickName"), "紫霄");
  EXPECT_EQ(page().normalUserData.allowPoint, 5);
  EXPECT_TRUE(active(kSubmit));
}

TEST_F(roleCheckTest, ARefusedInfoReplyKeepsTheSheet) {
  createCharacter("inner-f", "青玄");
  http().setDefaultHeader("Authorization", "Bearer stale");
  open();
  EXPECT_NE(text(kSuccess), kEntered);
  EXPECT_EQ(text("Canvas/内视/中/内容/lgzz/jlg"), "金灵根: 0");
  EXPECT_FALSE(active(kSubmit));
}

}  // namespace
