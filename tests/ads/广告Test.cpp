/*
 * Tests what watching an advertisement does for each kind the game offers: spirit energy, revival
 * in battle, revival from the home page, extra character rolls and the registration notice. A tap
 * on a control records the kind and either loads a video or shows a loaded one; the reward for the
 * recorded kind follows once the video has played to its end. Three fixtures supply the pages
 * those controls live on, and each owns a VideoAds helper that drives the provider. A fourth
 * fixture covers the removal of leftover downloads at start.
 */
#include "ads/广告.h"

#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "account/rolePageControl.h"
#include "adventure/attackControl.h"
#include "adventure/battleScene.h"
#include "api/ResultUserData.h"
#include "core/RecordJson.h"
#include "core/global.h"
#include "cultivation/mainPageTest.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "rules/clampToInt.h"
#include "support/GameScene.h"
#include "support/VideoAds.h"
#include "ui/tooltip.h"
#include "ui/uiControl.h"

namespace {

constexpr std::string_view kSpiritControl = "Canvas/主页/中/灵气广告";
constexpr std::string_view kHomeCounter = "Canvas/主页/中/灵气广告/次数";
constexpr std::string_view kCounter = "Canvas/ad/限制观看次数";
constexpr std::string_view kOrigin = "Canvas/ad/万界本源";
constexpr std::string_view kRewardNotice = "Canvas/通用信息组件/加灵气广告";
constexpr std::string_view kRewardText = "Canvas/通用信息组件/加灵气广告/reward";
constexpr std::string_view kDeathDialog = "Canvas/通用信息组件/checkFrame";
constexpr std::string_view kRevive = "Canvas/通用信息组件/checkFrame/复活";
constexpr std::string_view kHomeDeath = "Canvas/通用信息组件/主页死亡";
constexpr std::string_view kHomeRevive = "Canvas/通用信息组件/主页死亡/感悟";
constexpr std::string_view kPrompt = "Canvas/通用信息组件/看广告";
constexpr std::string_view kPromptWatch = "Canvas/通用信息组件/看广告/感悟";
constexpr std::string_view kNotice = "Canvas/通用信息组件/通用提示框";
constexpr std::string_view kNoticeButton = "Canvas/通用信息组件/通用提示框/按钮";
constexpr std::string_view kClose = VideoAds::kClose;
constexpr std::string_view kSuccess = VideoAds::kSuccess;
constexpr std::string_view kMask = VideoAds::kMask;

// Builds the notice text exactly as the page must show it: 5 minutes and a grant of 600 give
// "获得5分钟灵气。约为:600灵气".
std::string rewardText(int minutes, int grant) {
  return "获得" + std::to_string(minutes) + "分钟灵气。约为:" + std::to_string(grant) + "灵气";
}

// The spirit-energy kind on the main page of a freshly created character.
class SpiritEnergyAd : public mainPageTest {
 protected:
  void beforeStart() override {
    mainPageTest::beforeStart();
    video.speedUp();
  }
  VideoAds video{*this};
};

TEST_F(SpiritEnergyAd, TheFirstTapLoadsALaterTapShowsAndTheRewardFollowsTheLastTap) {
  enter("ads-first-tap", 100);
  // No video is loaded yet, so this request for another kind only starts the load and records its
  // kind. The tap on the spirit control then has to replace that kind, or the wrong reward would
  // run.
  广告::Instance().播放广告("看广告");
  EXPECT_TRUE(active(kSuccess));
  EXPECT_EQ(text(kSuccess), 广告::loadingNotice);
  EXPECT_EQ(video.provider().panel(), nullptr);
  EXPECT_EQ(global::watchAdType, "看广告");
  ASSERT_TRUE(pumpUntil([this] { return video.ready(); }));

  tap(kSpiritControl);
  ASSERT_NE(video.provider().panel(), nullptr);
  EXPECT_EQ(global::watchAdType, "灵气");
  video.playThrough();

  const PersonData server = gameInfo().user;
  EXPECT_EQ(server.adTimes, 9);
  EXPECT_EQ(server.adCount, 1);
  // The grant is spirit energy per minute times minutes times 12, so 10 and 5 give 600. Both
  // factors are read from the server's record, which lets the test pass whatever number of minutes
  // was given.
  const int grant = server.absorbExp * server.randomMin * 12;
  EXPECT_GT(grant, 0);
  EXPECT_EQ(localExp(), 100 + grant);
  // The two counters run in opposite directions: adTimes falls from 10 to 9 while adCount rises
  // from 0 to 1. The labels checked below show one of them each.
  EXPECT_EQ(loadJson::Instance().userData.adTimes, 9);
  EXPECT_EQ(loadJson::Instance().userData.adCount, 1);
  EXPECT_TRUE(active(kRewardNotice));
  EXPECT_EQ(text(kRewardText), rewardText(server.randomMin, grant));
  EXPECT_EQ(text(kCounter), "9");
  EXPECT_EQ(text(kHomeCounter), "9");
  EXPECT_EQ(text(kOrigin), "1");
  // The kind that was rewarded stays until the next play request.
  EXPECT_EQ(global::watchAdType, "灵气");
}

TEST_F(SpiritEnergyAd, TheClaimsReplyGrantsWhatItsRecordSaysAndNothingWithoutOne) {
  // The reply of a claim, with the record's spirit energy per minute and minutes.
  const auto claim = [](int absorbExp, int randomMin) {
    PersonData record;
    record.userId = 7;
    record.absorbExp = absorbExp;
    record.randomMin = randomMin;
    // The remaining and the used count differ from each other and from the 10 set before each
    // case, so a label showing the wrong field is noticed.
    record.adTimes = 6;
    record.adCount = 4;
    return R"({"code":200,"msg":"成功","data":)" + RecordJson::toText(record) + "}";
  };
  // With both factors at this value the product is about 5.5e19, which is too large even for a
  // signed 64-bit integer. The grant therefore has to be limited along the way and not only when
  // it is finally stored.
  constexpr int kMost = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    std::string body;
    bool granted;
    int minutes = 0;
    int grant = 0;
  };
  const std::vector<Case> cases = {
      {"a record", claim(10, 5), true, 5, 600},
      // The grant is held to what a record can keep, never wrapped past it.
      {"the largest record", claim(kMost, kMost), true, kMost, kMost},
      {"the daily limit's refusal", R"({"code":429,"msg":"今日观看次数已用完"})", false},
      {"a null record", R"({"code":200,"msg":"成功","data":null})", false},
      {"not JSON", "<html>", false},
  };
  enter("ads-replies", 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same energy, count, hidden notice and label text, so a refused
    // reply cannot pass or fail on what the case before it left.
    loadJson::Instance().userData.hasExp = 1000;
    loadJson::Instance().userData.adTimes = 10;
    object(kRewardNotice).setActive(false);
    object(kHomeCounter).getComponent<engine::Text>()->setText("限制10次观看");
    // Hands the reply text straight to the handler, so malformed bodies can be tried without a
    // video or a server that would send them.
    广告::Instance().adRecordReply(c.body);
    if (c.granted) {
      // The sum is formed in 64 bits before it is clamped: 1000 + 600 gives 1600, while 1000 on
      // top of the largest int stays at the largest int.
      EXPECT_EQ(localExp(), clampToInt(std::int64_t{1000} + c.grant));
      EXPECT_TRUE(active(kRewardNotice));
      EXPECT_EQ(text(kRewardText), rewardText(c.minutes, c.grant));
      EXPECT_EQ(text(kHomeCounter), "6");
      EXPECT_EQ(text(kOrigin), "4");
      EXPECT_EQ(loadJson::Instance().userData.adTimes, 6);
    } else {
      EXPECT_EQ(localExp(), 1000);
      EXPECT_FALSE(active(kRewardNotice));
      EXPECT_EQ(text(kHomeCounter), "限制10次观看");
      EXPECT_EQ(loadJson::Instance().userData.adTimes, 10);
    }
  }
}

TEST_F(SpiritEnergyAd, WithTheDailyLimitReachedTheServerGivesNothing) {
  const PersonData person = enter("ads-limit", 100);
  // Ten claims posted directly use up the day's allowance on the server, while the page's own
  // record and label keep their opening values.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(post<ResultUserData>("/system/user/adRecord", person).code, 200) << i;
  }
  // Read after the ten claims, so the later comparison measures the eleventh alone.
  const int serverExp = gameInfo().user.hasExp;
  video.watch(kSpiritControl);
  EXPECT_EQ(localExp(), 100);
  EXPECT_FALSE(active(kRewardNotice));
  EXPECT_EQ(text(kHomeCounter), "限制10次观看");
  const PersonData after = gameInfo().user;
  EXPECT_EQ(after.adTimes, 0);
  EXPECT_EQ(after.adCount, 10);
  EXPECT_EQ(after.hasExp, serverExp);
}

TEST_F(SpiritEnergyAd, OpeningTheMainPageShowsTheDaysAllowanceInBothCounters) {
  engine::Preferences& preferences = engine().preferences();
  // The stored count applies only when the stored day matches today, so both have to be written
  // before the page opens.
  preferences.setInt("day", engine().wallClock().localNow().day);
  preferences.setInt("times1", 4);
  becomeCharacter("ads-allowance", 0);
  EXPECT_EQ(text(kHomeCounter), "");
  openPage();
  EXPECT_EQ(text(kCounter), "限制4次观看");
  EXPECT_EQ(text(kHomeCounter), "限制4次观看");
  // Each opening checks again: on a later day the default is back.
  uiControl::Instance().jumpPage("内视");
  // Any day other than today resets the allowance. On the first of a month this stores 0, which is
  // no calendar day and so still differs.
  preferences.setInt("day", preferences.getInt("day") - 1);
  openPage();
  EXPECT_EQ(text(kHomeCounter), "限制10次观看");
}

TEST_F(SpiritEnergyAd, AVideoClosedBeforeItsEndGrantsNothing) {
  enter("ads-closed-early", 100);
  video.startVideo(kSpiritControl);
  // Stops partway through the video, before it can count as watched.
  engine().step(0.3f);
  tap(kClose);
  ASSERT_TRUE(settleAll());
  // A hundred frames of 0.02 seconds add two seconds of game time, enough for a reward that was
  // wrongly queued to show itself.
  for (int i = 0; i < 100; ++i) {
    engine().step(0.02f);
  }
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(video.provider().panel(), nullptr);
  EXPECT_EQ(localExp(), 100);
  EXPECT_FALSE(active(kRewardNotice));
  EXPECT_EQ(gameInfo().user.adTimes, 10);
}

TEST_F(SpiritEnergyAd, AFailedLoadShowsItsNoticeAndNoVideo) {
  expectLogError("广告: load failed for rewarded-video");
  engine::AdSettings failing = video.provider().settings();
  failing.loadsFail = true;
  // The settings must be in place before the first tap, since that tap is what starts the load.
  video.provider().setSettings(failing);
  enter("ads-load-fails", 100);
  tap(kSpiritControl);
  ASSERT_TRUE(pumpUntil([this] { return active(kError); }));
  EXPECT_EQ(text(kError), 广告::loadFailedNotice);
  // After a failed load nothing is ready, so this second tap may not open a video either.
  tap(kSpiritControl);
  EXPECT_EQ(video.provider().panel(), nullptr);
  EXPECT_EQ(localExp(), 100);
}

// The death dialog of the battle page.
class ReviveAd : public battleScene {
 protected:
  void beforeStart() override {
    battleScene::beforeStart();
    video.speedUp();
  }
  VideoAds video{*this};
};

TEST_F(ReviveAd, DieClosesTheDeathDialogResumesTheBattleAndRevivesOnTheServer) {
  const PersonData person = createCharacter("ads-die", "青玄");
  open(person);
  // A death as the battle stages it.
  loadJson::Instance().userData.registerFinish = "0";
  ASSERT_EQ(post<Result>("/system/user/removeByUser", loadJson::Instance().userData).code, 200);
  // Confirms that the server holds the character as fallen, so the "1" read at the end can only
  // come from the revival.
  ASSERT_EQ(gameInfo().user.registerFinish, "0");
  // These flags put the page in its state after a defeat. The reward has to flip both, or the
  // battle would not resume behind the closed dialog.
  page().dieCheck = true;
  page().checkwin = false;
  tooltip::Instance().openCheckFrame("道友不敌");
  ASSERT_TRUE(active(kDeathDialog));

  video.watch(kRevive);
  EXPECT_FALSE(active(kDeathDialog));
  EXPECT_FALSE(page().dieCheck);
  EXPECT_TRUE(page().checkwin);
  EXPECT_EQ(loadJson::Instance().userData.registerFinish, "1");
  EXPECT_EQ(gameInfo().user.registerFinish, "1");
}

// Kinds whose dialogs open over any page.
class NoticeAd : public GameScene {
 protected:
  void SetUp() override {
    // The roll counter is static, so a test that spends rolls would otherwise change how the next
    // one begins.
    rolePageControl::randomCount = 0;
    GameScene::SetUp();
    engine().step(0.02f);
  }
  void beforeStart() override { video.speedUp(); }
  void TearDown() override {
    rolePageControl::randomCount = 0;
    GameScene::TearDown();
  }

  VideoAds video{*this};
};

TEST_F(NoticeAd, HomeEnlightenmentRevivesTheFallenAndOpensTheMainPage) {
  PersonData person = createCharacter("ads-home", "青玄");
  person.registerFinish = "0";
  ASSERT_EQ(post<Result>("/system/user/removeByUser", person).code, 200);
  // The local record is marked as fallen like the server's, and the dialog is opened by hand in
  // place of a login that would bring it up.
  loadJson::Instance().userData = person;
  object(kHomeDeath).setActive(true);

  video.watch(kHomeRevive);
  EXPECT_FALSE(active(kHomeDeath));
  EXPECT_TRUE(active("Canvas/主页"));
  EXPECT_EQ(gameInfo().user.registerFinish, "1");
}

TEST_F(NoticeAd, TheCreationPromptsAdGivesThreeMoreRolls) {
  signIn("ads-rolls");
  loadJson::Instance().userData = gameInfo().user;
  uiControl::Instance().jumpPage("角色");
  constexpr std::string_view kRollAgain = "Canvas/角色/重掷";
  // Opening the page took the first roll. Two of these taps spend the rest and the third brings up
  // the prompt.
  tap(kRollAgain);
  tap(kRollAgain);
  tap(kRollAgain);
  ASSERT_TRUE(active(kPrompt));

  video.watch(kPromptWatch);
  EXPECT_FALSE(active(kPrompt));
  EXPECT_FALSE(active(kMask));
  // The reward clears the counter instead of raising the limit, so exactly three more rolls follow
  // before the prompt returns.
  EXPECT_EQ(rolePageControl::randomCount, 0);
  for (int i = 0; i < 3; ++i) {
    tap(kRollAgain);
    EXPECT_FALSE(active(kPrompt)) << "roll " << i + 1;
  }
  tap(kRollAgain);
  EXPECT_TRUE(active(kPrompt));
}

TEST_F(NoticeAd, TheRegistrationNoticeStaysUntilItsAdIsWatched) {
  tap("Canvas/登入/注册须知");
  ASSERT_TRUE(active(kNotice));
  ASSERT_TRUE(active(kMask));
  EXPECT_EQ(text(std::string(kNotice) + "/内容"),
            "为防止无成本注册多个小号，特做如下防护，注册新号需感悟天道，修仙世界人太多，撑不住一人"
            "多号，一人便是一个宗门。");
  EXPECT_EQ(text(std::string(kNoticeButton) + "/label"), "感悟天道");

  // The first viewing is broken off early. The notice and its mask must both survive it, otherwise
  // closing the video would be enough to get past the notice.
  video.startVideo(kNoticeButton);
  engine().step(0.3f);
  tap(kClose);
  engine().step(0.02f);
  EXPECT_TRUE(active(kNotice));
  EXPECT_TRUE(active(kMask));

  video.watch(kNoticeButton);
  EXPECT_FALSE(active(kNotice));
  EXPECT_FALSE(active(kMask));
}

TEST_F(NoticeAd, RefreshDayWritesTheAllowanceIntoBothCounters) {
  struct Case {
    const char* name;
    bool stored;
    int times1;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"nothing stored", false, 0, "限制10次观看"},
      {"four left today", true, 4, "限制4次观看"},
  };
  engine::Preferences& preferences = engine().preferences();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case stored, including the values that refreshDay() itself writes.
    preferences.deleteAll();
    if (c.stored) {
      preferences.setInt("day", engine().wallClock().localNow().day);
      preferences.setInt("times1", c.times1);
    }
    广告::Instance().refreshDay();
    EXPECT_EQ(text(kCounter), c.shown);
    EXPECT_EQ(text(kHomeCounter), c.shown);
    // With nothing stored the allowance falls back to 10. The next check expects that default in
    // the preferences too, so a refresh also saves what it shows.
    EXPECT_EQ(广告::Instance().times1, c.stored ? c.times1 : 10);
    EXPECT_EQ(preferences.getInt("times1"), c.stored ? c.times1 : 10);
  }
}

// Leftover downloads in the persistent data folder.
class DownloadFolder : public GameScene {
 protected:
  // The files are laid out before the game starts, because the clean-up under test happens during
  // the start.
  void beforeStart() override {
    const std::filesystem::path data = engine().files().persistentDataPath();
    ASSERT_TRUE(engine::Files::createDirectories(data / "Download" / "videos"));
    ASSERT_TRUE(engine::Files::writeAtomically(data / "Download" / "videos" / "a.mp4", "video"));
    // The name begins with "Download" on purpose: a clean-up that matched by prefix instead of by
    // the exact folder would delete it.
    ASSERT_TRUE(engine::Files::writeAtomically(data / "Downloads.txt", "kept"));
  }
};

TEST_F(DownloadFolder, IsRemovedAtStartWhileTheSaveFileBesideItStays) {
  const std::filesystem::path data = engine().files().persistentDataPath();
  engine().step(0.02f);
  EXPECT_FALSE(engine::Files::directoryExists(data / "Download"));
  EXPECT_TRUE(engine::Files::fileExists(data / "baseDataa03.json"));
  EXPECT_TRUE(engine::Files::fileExists(data / "Downloads.txt"));
}

}  // namespace
