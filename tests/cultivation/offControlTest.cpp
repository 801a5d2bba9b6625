#include "cultivation/offControl.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "api/apiControl.h"
#include "cultivation/mainPageTest.h"

namespace {

class offControlTest : public mainPageTest {
 protected:
  // Leaves the game for the given time, on the device and on the server alike.
  void awayFor(int secondsAway) {
    engine().pause();
    engine().wallClock().advance(std::chrono::seconds(secondsAway));
    seconds = seconds + secondsAway;
    engine().resume();
  }
};

TEST_F(offControlTest, ShowsTheFourLinesOfEachActivationAndResumesAbsorbing) {
  enter("off-lines");
  awayFor(600);
  ASSERT_TRUE(active(kOff));
  EXPECT_FALSE(page().startFlag);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kOffText),
            "道友欢迎归来\n您的离线时长为10分钟\n在您离线的这段期间，您共获得:\n1200灵气");
  EXPECT_TRUE(page().startFlag);
  // The earnings are the server's; the client adds nothing of its own.
  EXPECT_EQ(localExp(), 0);

  object(kOff).setActive(false);
  seconds = seconds + 60;
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kOffText),
            "道友欢迎归来\n您的离线时长为1分钟\n在您离线的这段期间，您共获得:\n120灵气");
  // The panel stays until the player closes it.
  tap("Canvas/主页/off/面板/关闭");
  EXPECT_FALSE(active(kOff));
  EXPECT_TRUE(page().startFlag);
}

TEST_F(offControlTest, AnAbsenceUnderAMinuteIsToldInSeconds) {
  enter("off-seconds");
  page().startFlag = false;
  seconds = seconds + 51;
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kOffText),
            "道友欢迎归来\n您的离线时长为51秒\n在您离线的这段期间，您共获得:\n100灵气");
}

TEST_F(offControlTest, RefusalDropsTheAuthorisationAndShowsTheMainPage) {
  enter("off-refused");
  http().setDefaultHeader("Authorization", "Bearer not-a-token");
  http().setDefaultHeader("X-Client", "lingqi");
  page().startFlag = false;
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_TRUE(active(kPage));
  EXPECT_FALSE(page().startFlag);
  // The bad header is gone with the rest: later calls go out without one.
  EXPECT_TRUE(http().defaultHeaders().empty());
  EXPECT_EQ(text(kOffText), "");
}

TEST_F(offControlTest, TransportFailureShowsItsMessage) {
  expectLogError("/system/user/offUpLine failed: no reply");
  enter("off-down");
  apiControl::Instance().offUpLine.uri = "http://127.0.0.1:1/system/user/offUpLine";
  page().startFlag = false;
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_TRUE(active(kError));
  EXPECT_NE(text(kError), "");
  EXPECT_FALSE(page().startFlag);
}

}  // namespace
