/*
 * Tests the login page variant chosen by the LINGQI_TEST_LOGIN environment variable. The fixture
 * sets the variable before the base fixture builds the page, so the tests can compare the fields,
 * preferences, credentials and active pages with what the variant leaves behind. The last test
 * needs no page: it asks a component registry for the login component under malformed values and
 * expects the usual one.
 */
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "account/LoginPage.h"
#include "account/newloginControl.h"
#include "api/Result.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "ui/uiControl.h"

namespace {

// The run's settings pick the variant before the layout is loaded.
class NewLoginControlTest : public LoginPage {
 protected:
  static constexpr const char* kTestValue = "qwert";

  void SetUp() override {
    setenv("LINGQI_TEST_LOGIN", kTestValue, 1);
    LoginPage::SetUp();
  }
  void TearDown() override {
    // The base shuts the page down while the variable is still set. Unsetting it last keeps the
    // setting out of later tests in the same process.
    LoginPage::TearDown();
    unsetenv("LINGQI_TEST_LOGIN");
  }
};

TEST_F(NewLoginControlTest, StartForgetsTheRememberedAndFillsTheTestValue) {
  ASSERT_NE(object("Canvas/登入").getComponent<newloginControl>(), nullptr);
  engine().preferences().setString("username", "yunxi");
  engine().preferences().setInt("times1", 3);
  ASSERT_TRUE(engine().credentials().set("password", "qingfeng-7"));
  firstFrame();

  EXPECT_EQ(fieldText("Canvas/登入/login/name"), kTestValue);
  EXPECT_EQ(fieldText("Canvas/登入/login/password"), kTestValue);
  EXPECT_FALSE(engine().preferences().hasKey("username"));
  EXPECT_FALSE(engine().preferences().hasKey("times1"));
  EXPECT_EQ(engine().credentials().get("password"), std::nullopt);
}

TEST_F(NewLoginControlTest, LoginOpensThePageByRegisterFinishAlone) {
  firstFrame();
  struct Case {
    const char* name;
    bool struckDown;
  };
  for (const Case& c : {Case{"ready", false}, Case{"fallen", true}}) {
    SCOPED_TRACE(c.name);
    const PersonData created = createCharacter(c.name, std::string("道号") + c.name);
    if (c.struckDown) {
      // The fallen copy differs from the created record in registerFinish alone, so the page
      // opened after login can depend on nothing else.
      PersonData fallen = created;
      fallen.registerFinish = "0";
      post<Result>("/system/user/removeByUser", fallen);
    }
    // Showing the page again keeps the headers; the login replaces them.
    uiControl::Instance().jumpPage("登入");
    EXPECT_TRUE(hasToken());
    // With the preferences emptied here, a "username" key found after the login could only have
    // been written by that login.
    engine().preferences().deleteAll();
    logIn(c.name, "secret-1");

    EXPECT_EQ(loadJson::Instance().userData.nickName, created.nickName);
    EXPECT_EQ(active("Canvas/角色"), c.struckDown);
    EXPECT_FALSE(active("Canvas/通用信息组件/主页死亡"));
    EXPECT_FALSE(active("Canvas/登入"));
    // Neither remembered nor shown on the ad labels.
    EXPECT_FALSE(engine().preferences().hasKey("username"));
    EXPECT_EQ(text("Canvas/ad/万界本源"), "");
  }
}

TEST(NewLoginControlSetting, OnlyFiveLettersSelectTheVariant) {
  // The usual page runs without the setting or with a malformed one.
  for (const char* value : {"qwer", "qwerty", "qw3rt"}) {
    // Each value breaks one condition: "qwer" is a letter short, "qwerty" a letter long, and
    // "qw3rt" has the right length but holds a digit.
    SCOPED_TRACE(value);
    setenv("LINGQI_TEST_LOGIN", value, 1);
    engine::ComponentRegistry registry;
    Game::registerComponents(registry);
    const auto page = registry.create("loginControl");
    EXPECT_EQ(dynamic_cast<newloginControl*>(page.get()), nullptr);
    unsetenv("LINGQI_TEST_LOGIN");
  }
}

}  // namespace
