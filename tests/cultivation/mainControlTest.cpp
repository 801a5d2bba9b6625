/*
 * Drives the main page frame by frame over a game server and checks the energy tick, breakthroughs
 * and the offline panel. Game time advances through run(), which moves the server's clock by the
 * same steps. A test can then compare the local store in loadJson, the request the page filled in
 * and the record gameInfo() reads back. The page changes the store before the reply arrives, so
 * checks of that moment come before settleAll() or under replyGate. A second fixture loads an
 * edited copy of the shipped layout to check the tick length it sets.
 */
#include "cultivation/mainControl.h"

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Game.h"

#include "api/Result.h"
#include "api/ResultUserData.h"
#include "cultivation/mainPageTest.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutLoader.h"
#include "platform/Preferences.h"
#include "platform/widgets/Slider.h"
#include "support/ScopedEngine.h"
#include "support/TempFolder.h"

namespace {

constexpr std::string_view kBreakthrough = "Canvas/主页/中/渡劫";
constexpr std::string_view kRedDot = "Canvas/主页/底栏/内视/红点";
constexpr std::string_view kLevelName = "Canvas/主页/rolelv";
constexpr int kFirstCost = 100;

class mainControlTest : public mainPageTest {
 protected:
  // A character whose server record holds the cost of its first breakthrough.
  void enterWithCost(const std::string& account) {
    createCharacter(account, "青玄");
    // The server pays 10 per five seconds away, so 50 s earn ten ticks, exactly the 100 of
    // kFirstCost.
    seconds = seconds + 50;
    const ResultUserData earned = post<ResultUserData>("/system/user/offUpLine", PersonData{});
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(earned.data.hasExp, kFirstCost);
    // The store takes the server's own record, so both sides agree on the energy before a test
    // taps.
    loadJson::Instance().userData = earned.data;
    engine().step(0.02f);
    uiControl::Instance().jumpPage("主页");
    engine().step(0.02f);
    ASSERT_TRUE(settleAll());
    // Stored energy makes the page open with the offline panel, as mainControlStoredEnergy shows
    // for 30, so it is closed here.
    object(kOff).setActive(false);
  }
};

TEST_F(mainControlTest, TicksEveryFiveSecondsOfGameTimeWithOneUploadEach) {
  enter("main-tick");
  ASSERT_TRUE(page().startFlag);
  run(2.5f);
  // Half of a five-second tick. The tolerance of 0.01 stands for 0.05 s, room for the frame
  // openPage() already ran.
  EXPECT_NEAR(page().pb->value(), 0.5f, 0.01f);
  // 2.5 + 2.4 = 4.9 s is still short of the tick; the next 0.2 s cross it at 5.1 s.
  run(2.4f);
  EXPECT_EQ(localExp(), 0);
  run(0.2f);
  EXPECT_EQ(localExp(), 10);
  EXPECT_EQ(text(kHasExp), "拥有灵气: 10");
  // A tick's upload carries no level: it goes out as -1 with an empty name, and the server's level
  // is still 1 at the end. Its hasExp is the new total, not the gain; here both are 10, but the
  // cap test tells them apart.
  EXPECT_EQ(page().upExp.level, -1);
  EXPECT_EQ(page().upExp.levelName, "");
  EXPECT_EQ(page().upExp.hasExp, 10);
  // The overshoot is dropped: the bar restarts near empty.
  EXPECT_LT(page().calcTime, 0.1f);
  ASSERT_TRUE(settleAll());
  // The bar restarted about 0.1 s ago, so five more seconds reach the second tick but not a third.
  run(5.0f);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(localExp(), 20);
  // The server credited each tick, so each one sent its upload.
  EXPECT_EQ(gameInfo().user.hasExp, 20);
  EXPECT_EQ(gameInfo().user.level, 1);
}

TEST_F(mainControlTest, ARefusedTickUploadOpensTheLoginPage) {
  enter("main-tick-refused");
  ASSERT_TRUE(settleAll());
  // The Authorization header goes with the rest, so the server refuses the tick's upload. Settling
  // first lets the calls made on opening the page finish with the header in place.
  http().clearDefaultHeaders();
  run(5.1f);
  ASSERT_TRUE(settleAll());
  EXPECT_TRUE(active("Canvas/登入"));
  EXPECT_FALSE(active(kPage));
  // Shows that the tick did happen and filled in its request before the refusal.
  EXPECT_EQ(page().upExp.hasExp, 10);
}

// A number the page starts from, and whether the offline panel then shows.
struct OfflinePanelCase {
  // Spirit energy in the store for mainControlStoredEnergy, seconds away for mainControlResume.
  int value;
  bool panel;
};

class mainControlStoredEnergy : public mainControlTest,
                                public ::testing::WithParamInterface<OfflinePanelCase> {};

TEST_P(mainControlStoredEnergy, ShowsTheOfflinePanelBeforeAbsorbing) {
  const OfflinePanelCase c = GetParam();
  becomeCharacter("main-start", c.value);
  {
    // What the page does before any reply, however fast the server answers.
    std::lock_guard held(replyGate);
    openPage();
    EXPECT_EQ(active(kOff), c.panel);
    EXPECT_EQ(page().startFlag, !c.panel);
  }
  // Without the panel absorption runs at once, so 5.1 s give one tick of 10. With it, the start
  // depends on when the offline reply lands.
  if (!c.panel) {
    run(5.1f);
    EXPECT_EQ(localExp(), 10);
  }
  // The offline reply lets absorption run.
  ASSERT_TRUE(settleAll());
  EXPECT_TRUE(page().startFlag);
}

INSTANTIATE_TEST_SUITE_P(HasExp, mainControlStoredEnergy,
                         ::testing::Values(OfflinePanelCase{0, false}, OfflinePanelCase{30, true}),
                         [](const ::testing::TestParamInfo<OfflinePanelCase>& info) {
                           return "energy" + std::to_string(info.param.value);
                         });

TEST_F(mainControlTest, AbsorptionStopsAtTheLargestSpiritEnergy) {
  enter("main-cap");
  // The uploads wait, so that what the tick itself made is seen.
  std::lock_guard held(replyGate);
  // A tick adds 10: the first case would pass the limit by 3, the second lands exactly on it, and
  // the third is already there.
  for (const int before : {INT_MAX - 7, INT_MAX - 10, INT_MAX}) {
    SCOPED_TRACE(before);
    loadJson::Instance().userData.hasExp = before;
    page().absorbTime = 0;
    run(5.1f);
    EXPECT_EQ(localExp(), INT_MAX);
    EXPECT_EQ(text(kHasExp), "拥有灵气: 2147483647");
    EXPECT_EQ(page().upExp.hasExp, INT_MAX);
  }
}

TEST_F(mainControlTest, BreakthroughWithExactlyTheCostRaisesTheLevelAndLightsTheRedDot) {
  enterWithCost("main-up");
  // Opening the page may have lit the dot, so it is put out first; the breakthrough must then
  // light it itself.
  loadJson::Instance().UpdateOpenRed("内视", false);
  ASSERT_FALSE(active(kRedDot));
  tap(kBreakthrough);
  // Shown at once, before the reply.
  EXPECT_EQ(localExp(), 0);
  EXPECT_EQ(loadJson::Instance().userData.level, 2);
  EXPECT_EQ(text(kLevelName), "炼气二阶");
  EXPECT_TRUE(active(kRedDot));
  EXPECT_EQ(page().upExpForConsume.levelName, "炼气二阶");
  ASSERT_TRUE(settleAll());
  EXPECT_FALSE(active(kError));
  // The store showed level 2 before any reply, so only the server's record proves that the upload
  // was accepted.
  const PersonData stored = gameInfo().user;
  EXPECT_EQ(stored.level, 2);
  EXPECT_EQ(stored.allowPoint, 5);
}

TEST_F(mainControlTest, BreakthroughOneShortChangesNothing) {
  enterWithCost("main-short");
  ASSERT_TRUE(settleAll());
  loadJson::Instance().userData.hasExp = kFirstCost - 1;
  tap(kBreakthrough);
  // Everything was settled before the tap, so a count of zero means the tap itself sent nothing.
  EXPECT_EQ(http().outstanding(), 0);
  EXPECT_EQ(localExp(), kFirstCost - 1);
  EXPECT_EQ(loadJson::Instance().userData.level, 1);
  EXPECT_FALSE(active(kError));
}

TEST_F(mainControlTest, RefusedBreakthroughKeepsTheLocalLevelAndSaysSo) {
  enter("main-refused");
  // The server holds nothing, so it refuses what the client claims.
  loadJson::Instance().userData.hasExp = kFirstCost;
  tap(kBreakthrough);
  ASSERT_TRUE(settleAll());
  EXPECT_TRUE(active(kError));
  EXPECT_EQ(text(kError), "系统升级或则是网络不行");
  // The change made at the tap is not rolled back: the store stays at level 2 with the 100 spent,
  // while the server still has level 1.
  EXPECT_EQ(loadJson::Instance().userData.level, 2);
  EXPECT_EQ(localExp(), 0);
  EXPECT_EQ(gameInfo().user.level, 1);
}

TEST_F(mainControlTest, AtThePeakBreakthroughSendsNothingAndSaysSo) {
  enter("main-peak");
  ASSERT_TRUE(settleAll());
  // A reference into the store, so the assignments below change what the page reads, and the later
  // checks see what the tap left there.
  PersonData& user = loadJson::Instance().userData;
  const PersonData& peak = loadJson::Instance().personDataList.back();
  user.level = peak.level;
  // Enough energy for the last level's own cost, so a shortage cannot be what stops the
  // breakthrough.
  user.hasExp = peak.exp;
  loadJson::Instance().needUpdate();
  tap(kBreakthrough);
  EXPECT_EQ(http().outstanding(), 0);
  EXPECT_EQ(user.level, peak.level);
  EXPECT_EQ(user.hasExp, peak.exp);
  EXPECT_TRUE(active(kError));
}

class mainControlResume : public mainControlTest,
                          public ::testing::WithParamInterface<OfflinePanelCase> {};

TEST_P(mainControlResume, ShowsTheOfflinePanelOnlyAfterThreeMinutesAway) {
  const OfflinePanelCase c = GetParam();
  enter("main-away");
  engine().pause();
  EXPECT_FALSE(page().startFlag);
  EXPECT_FALSE(active(kOff));
  // Only the device's wall clock moves, not the server's: the panel is decided from the time
  // stored at the pause, before any reply.
  engine().wallClock().advance(std::chrono::seconds(c.value));
  engine().resume();
  EXPECT_EQ(active(kOff), c.panel);
  EXPECT_EQ(page().startFlag, !c.panel);
  ASSERT_TRUE(settleAll());
}

// Seconds away. 170 and 200 sit between multiples of 128, where a float store decided by
// chance.
INSTANTIATE_TEST_SUITE_P(SecondsAway, mainControlResume,
                         ::testing::Values(OfflinePanelCase{10, false},
                                           OfflinePanelCase{170, false},
                                           OfflinePanelCase{200, true},
                                           OfflinePanelCase{600, true}),
                         [](const ::testing::TestParamInfo<OfflinePanelCase>& info) {
                           return "away" + std::to_string(info.param.value);
                         });

TEST_F(mainControlTest, ResumeWithoutAStoredTimeShowsTheOfflinePanel) {
  enter("main-nokey");
  engine().pause();
  // Without the stored time the length of the absence is unknown, and the page treats it as a long
  // one although no time passed.
  engine().preferences().deleteKey(mainControl::offTimeKey);
  engine().resume();
  EXPECT_TRUE(active(kOff));
  EXPECT_FALSE(page().startFlag);
}

TEST_F(mainControlTest, ResumeReadsATimeAnOlderBuildStoredAsAFloat) {
  enter("main-float");
  engine().pause();
  const auto now = static_cast<float>(engine().wallClock().unixSeconds());
  // Replaces what pause() stored. Between 2^30 and 2^31 a float holds multiples of 128, so the
  // time may be up to 64 s off: ten seconds away read as 74 at most, well under the 170 that still
  // shows no panel.
  engine().preferences().setFloat(mainControl::offTimeKey, now);
  engine().wallClock().advance(std::chrono::seconds(10));
  engine().resume();
  EXPECT_FALSE(active(kOff));
  EXPECT_TRUE(page().startFlag);
}

namespace fs = std::filesystem;

// The shipped layout copied to a folder of its own, the main page's tick length changed there.
class mainControlLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { Game::registerComponents(registry); }

  engine::LayoutLoader::Result loadWithTick(const nlohmann::json& stopTime) {
    const fs::path shipped = fs::path(LINGQI_ASSETS_DIR) / "layout";
    // A test may load several times into the same folder, so files left by the case before must be
    // overwritten.
    fs::copy(shipped, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Parsed from the shipped file, not the copy, so no earlier case's edit carries over.
    nlohmann::json home = nlohmann::json::parse(std::ifstream(shipped / "home.json"));
    for (nlohmann::json& component : home["objects"][0]["components"]) {
      if (component["type"] == "mainControl") {
        component["stopTime"] = stopTime;
      }
    }
    // The temporary stream is closed at the end of this statement, so the loader below reads a
    // complete file.
    std::ofstream(folder / "home.json") << home.dump();
    return engine::LayoutLoader(registry).load(folder / "main.json", game->scene().root());
  }

  TempFolder folder{"lingqi-layout"};
  engine::ComponentRegistry registry;
  ScopedEngine game;
};

TEST_F(mainControlLayoutTest, TheLayoutSetsTheTickLength) {
  const auto loaded = loadWithTick(2.5);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  const auto* page = game->scene().find("Canvas/主页")->getComponent<mainControl>();
  // 2.5 is exact in a float, so plain equality holds, and it differs from the usual five seconds,
  // so it must come from the file.
  EXPECT_EQ(page->stopTime, 2.5f);
}

TEST_F(mainControlLayoutTest, ATickLengthThatIsNoPositiveNumberIsALoadError) {
  // Zero, a negative number and a number written as a string: the string is refused, not
  // converted.
  for (const nlohmann::json& stopTime :
       {nlohmann::json(0), nlohmann::json(-5), nlohmann::json("5")}) {
    SCOPED_TRACE(stopTime.dump());
    // A refused layout attaches nothing, so each case loads into an empty scene.
    const auto loaded = loadWithTick(stopTime);
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.error.find("stopTime"), std::string::npos) << loaded.error;
    // An unknown key would also be reported by name, so this makes sure that the value was refused
    // and not the key.
    EXPECT_EQ(loaded.error.find("unknown key"), std::string::npos) << loaded.error;
  }
}

}  // namespace
