/*
 * Drives the login page over a real game server and checks what the player sees, what is
 * remembered and which page comes next. Most tests run a first frame so that the page starts,
 * submit a panel through the LoginPage helpers, which wait for the calls to settle, and then look
 * at the scene, the preferences and the HTTP headers. Where a message comes from the server or the
 * HTTP client, the test sends the same request itself and compares, so the wording is not fixed
 * here. Tests that loop over cases share one scene and reset what the previous case left behind.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/LoginPage.h"
#include "account/loginControl.h"
#include "api/InfoResult.h"
#include "api/LoginModel.h"
#include "api/LoginResult.h"
#include "api/Result.h"
#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "ui/BannerAnimation.h"
#include "ui/uiControl.h"

namespace {

constexpr const char* kLoginPage = "Canvas/登入";
constexpr const char* kRolePage = "Canvas/角色";
constexpr const char* kDeathNotice = "Canvas/通用信息组件/主页死亡";

class LoginControlTest : public LoginPage {
 protected:
  loginControl& page() { return *object(kLoginPage).getComponent<loginControl>(); }
  // The refusal banner stands while a slow call is awaited, so that a loaded machine's wait
  // cannot outlast it before it is looked at.
  void holdRefusals() {
    // An hour, far longer than a test waits. Tests about the banner's own timing must not call
    // this.
    object("Canvas/登入/topdown").getComponent<BannerAnimation>()->length = 3600;
  }
  // Reads the raw file, so a test can search all that was written and not just the keys it knows.
  // A file that cannot be read counts as empty text.
  std::string preferencesFile() {
    return engine::Files::readText(engine().files().persistentDataPath() + "/preferences.json")
        .value_or("");
  }
};

TEST_F(LoginControlTest, FirstStartLeavesTheLoginFieldsEmpty) {
  firstFrame();
  EXPECT_EQ(fieldText("Canvas/登入/login/name"), "");
  EXPECT_EQ(fieldText("Canvas/登入/login/password"), "");
  EXPECT_TRUE(field("Canvas/登入/login/password")->password);
  EXPECT_TRUE(field("Canvas/登入/register/password")->password);
}

TEST_F(LoginControlTest, RegistrationRemembersAndPrefillsTheLoginPanel) {
  firstFrame();
  // Capturing starts before the registration, so that lines logged during the calls are searched
  // for the password below.
  engine::Log::Capture log;
  registerAccount("yunxi", "qingfeng-7");

  EXPECT_TRUE(active("Canvas/通用信息组件/topDownSuccess"));
  EXPECT_EQ(text("Canvas/通用信息组件/topDownSuccess"), "注册成功");
  EXPECT_FALSE(active("Canvas/登入/register"));
  EXPECT_TRUE(active("Canvas/登入/login"));
  EXPECT_FALSE(active("Canvas/登入/loading"));
  EXPECT_EQ(fieldText("Canvas/登入/login/name"), "yunxi");
  EXPECT_EQ(fieldText("Canvas/登入/login/password"), "qingfeng-7");
  // Remembered before any login, the password only in the credential storage.
  EXPECT_EQ(engine().preferences().getString("username"), "yunxi");
  // The password must be found in the credential storage and be absent from both the preferences
  // file and the log. Looking only at the first would miss a second copy in plain text.
  EXPECT_EQ(engine().credentials().get("password"), "qingfeng-7");
  EXPECT_EQ(preferencesFile().find("qingfeng-7"), std::string::npos);
  for (const engine::Log::Line& line : log.lines()) {
    EXPECT_EQ(line.text.find("qingfeng-7"), std::string::npos) << line.text;
  }
}

TEST_F(LoginControlTest, NewAccountLogsInToCharacterCreationWithTheBearerToken) {
  firstFrame();
  registerAccount("yunxi", "qingfeng-7");
  logIn("yunxi", "qingfeng-7");

  EXPECT_TRUE(active(kRolePage));
  EXPECT_FALSE(active(kLoginPage));
  EXPECT_FALSE(active(kDeathNotice));
  ASSERT_TRUE(hasToken());
  // rfind with start position 0 can only match at the very beginning, so a result of 0 means the
  // header starts with the prefix.
  EXPECT_EQ(http().defaultHeaders().at("Authorization").rfind("Bearer ", 0), 0u);
  const InfoResult info = gameInfo();  // the installed header is accepted
  ASSERT_EQ(info.code, 200) << info.msg;
  // The page's copy of the player is compared with a fresh reply from the server, which holds
  // whatever values a new account is given.
  EXPECT_EQ(loadJson::Instance().userData.registerFinish, info.user.registerFinish);
  EXPECT_EQ(text("Canvas/ad/限制观看次数"), std::to_string(info.user.adTimes));
  EXPECT_EQ(text("Canvas/ad/万界本源"), "万界本源:\t" + std::to_string(info.user.adCount));
}

// Both characters are made on the server, and one is then struck down there, so the page has to
// decide from the real reply and not from a built one.
TEST_F(LoginControlTest, LoginDecidesByTheServersCharacter) {
  struct Case {
    const char* name;
    bool struckDown;
  };
  for (const Case& c : {Case{"ready", false}, Case{"fallen", true}}) {
    SCOPED_TRACE(c.name);
    // The previous case left the login page or hid every page, so each case starts by returning to
    // it.
    uiControl::Instance().jumpPage("登入");
    firstFrame();
    const PersonData created = createCharacter(c.name, std::string("道号") + c.name);
    if (c.struckDown) {
      PersonData fallen = created;
      // The server is sent the whole character with registerFinish set to "0", and its next game
      // info should make the page show the death notice.
      fallen.registerFinish = "0";
      post<Result>("/system/user/removeByUser", fallen);
    }
    // Drops the headers the set-up calls used, so what follows depends on the token this login
    // obtains.
    http().clearDefaultHeaders();
    logIn(c.name, "secret-1");

    EXPECT_EQ(loadJson::Instance().userData.nickName, created.nickName);
    EXPECT_EQ(active(kDeathNotice), c.struckDown);
    // "主页" does not exist yet: the jump there hides every page.
    EXPECT_EQ(active(kLoginPage), c.struckDown);
    EXPECT_FALSE(active(kRolePage));
    EXPECT_EQ(engine().preferences().getString("username"), c.name);
    object(kDeathNotice).setActive(false);
  }
}

// Hands built replies straight to the page, which reaches combinations that would be slow to bring
// about on a real server. A refused code wins over everything else in the reply. With code 200 and
// registerFinish "0", absorbExp 0 leads to character creation and 10 to the death notice, while
// "1" goes home with either amount.
TEST_F(LoginControlTest, GameInfoReplyDecidesTheNextPage) {
  enum class Next { Role, Death, Home, Refused };
  struct Case {
    int code;
    const char* registerFinish;
    int absorbExp;
    Next next;
  };
  const Case cases[] = {
      {200, "0", 0, Next::Role},     {200, "0", 10, Next::Death}, {200, "1", 0, Next::Home},
      {200, "1", 10, Next::Home},    {200, "", 0, Next::Home},    {200, "", 10, Next::Home},
      {401, "1", 10, Next::Refused},
  };
  firstFrame();
  holdRefusals();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("registerFinish \"") + c.registerFinish + "\", absorbExp " +
                 std::to_string(c.absorbExp) + ", code " + std::to_string(c.code));
    // Going back to the login page also clears the player data, as
    // ReturningToTheLoginPageDropsTheToken checks. Without it the refused case would still find
    // the nickname stored by the case before.
    uiControl::Instance().jumpPage("登入");
    object(kDeathNotice).setActive(false);
    object("Canvas/登入/topdown").setActive(false);
    InfoResult reply;
    reply.code = c.code;
    reply.msg = "天机不可泄露";
    reply.user.nickName = "青衫";
    reply.user.registerFinish = c.registerFinish;
    reply.user.absorbExp = c.absorbExp;
    page().gameInfoReply(reply);

    EXPECT_EQ(active(kRolePage), c.next == Next::Role);
    EXPECT_EQ(active(kDeathNotice), c.next == Next::Death);
    // The death notice stands over the login page, so that page stays active in two outcomes:
    // death and refusal.
    EXPECT_EQ(active(kLoginPage), c.next == Next::Death || c.next == Next::Refused);
    EXPECT_EQ(active("Canvas/登入/topdown"), c.next == Next::Refused);
    EXPECT_EQ(loadJson::Instance().userData.nickName, c.next == Next::Refused ? "" : "青衫");
    if (c.next == Next::Refused) {
      EXPECT_EQ(text("Canvas/登入/topdown"), "天机不可泄露");
    }
  }
}

TEST_F(LoginControlTest, RefusalsShowTheServersMessage) {
  struct Case {
    const char* panel;
    const char* name;
    const char* password;
    const char* path;
  };
  const Case cases[] = {
      {"register", "taken", "secret-1", "/register"},  // already registered below
      {"register", "short", "abc", "/register"},
      {"login", "taken", "wrong-password", "/login"},
      {"login", "nobody", "secret-1", "/login"},
  };
  // Makes the name taken before the page is used. The first case needs it to be refused, and the
  // third needs the account to exist so that only its password is wrong.
  post<LoginResult>("/register", LoginModel{"taken", "secret-1", "secret-1"});
  firstFrame();
  holdRefusals();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + " " + c.name);
    // The held banner from the previous case would otherwise still be standing and make this case
    // pass without a new refusal.
    object("Canvas/登入/topdown").setActive(false);
    submit(c.panel, c.name, c.password);

    const bool login = std::string(c.panel) == "login";
    // Sends the same request directly to learn the server's own message. Repeating it is possible
    // because a refused call leaves no account behind, so the answer is a refusal again.
    const LoginResult server =
        post<LoginResult>(c.path, LoginModel{c.name, c.password, login ? "" : c.password});
    ASSERT_NE(server.code, 200);
    EXPECT_TRUE(active("Canvas/登入/topdown"));
    EXPECT_EQ(text("Canvas/登入/topdown"), server.msg);
    EXPECT_FALSE(active("Canvas/登入/loading"));
    EXPECT_TRUE(active("Canvas/登入/register"));
    EXPECT_TRUE(active(kLoginPage));
    EXPECT_FALSE(hasToken());
    // A refused name must not be remembered, since the next start would fill it in.
    EXPECT_FALSE(engine().preferences().hasKey("username"));
  }
}

// The banner is expected to stand between 2.4 and 2.6 seconds of played time. At the first check
// the second refusal is 2.4 seconds old but the first is 2.9, so a banner still timed from the
// first would already be gone.
TEST_F(LoginControlTest, ASecondRefusalStandsItsWholeTimeFromItsOwnMoment) {
  // Plays the time in frames of 0.02 seconds, about 25 for half a second, so that animations
  // advance as they do in the game and not in one jump.
  const auto play = [this](float seconds) {
    for (; seconds > 0; seconds -= 0.02f) {
      engine().step(0.02f);
    }
  };
  post<LoginResult>("/register", LoginModel{"taken", "secret-1", "secret-1"});
  firstFrame();
  logIn("taken", "wrong-password");
  play(0.5f);

  // The second refusal comes while the first still stands.
  logIn("taken", "wrong-password");
  play(2.4f);
  EXPECT_TRUE(active("Canvas/登入/topdown")) << "the second refusal went with the first";
  play(0.2f);
  EXPECT_FALSE(active("Canvas/登入/topdown"));
}

TEST_F(LoginControlTest, FailedCallsShowTheFailuresMessage) {
  // Both failures are announced beforehand because the page logs them as errors, one for each
  // panel tried below.
  expectLogError("/register failed: no reply");
  expectLogError("/login failed: no reply");
  firstFrame();
  // Nothing answers on the discard port.
  global::url = "http://127.0.0.1:9";
  for (const char* panel : {"register", "login"}) {
    SCOPED_TRACE(panel);
    object("Canvas/登入/error").setActive(false);
    submit(panel, "yunxi", "qingfeng-7");

    // Repeats the page's last request against the same dead address, so the text shown can be
    // compared with the failure the client itself reports.
    const auto direct = settle(ApiClient::Post<LoginResult>(page().currentRequest));
    ASSERT_TRUE(direct.failure);
    EXPECT_TRUE(active("Canvas/登入/error"));
    EXPECT_EQ(object("Canvas/登入/error").child(1)->child(0)->getComponent<engine::Text>()->text(),
              *direct.failure);
    EXPECT_FALSE(active("Canvas/登入/loading"));
    // A call that got no answer belongs on the error panel; the refusal banner is kept for
    // messages from the server.
    EXPECT_FALSE(active("Canvas/登入/topdown"));
    EXPECT_FALSE(hasToken());
  }
}

// The values are stored before the first frame because the page fills its fields when it starts.
// Only the login panel is filled; the register panel keeps its own name field untouched.
TEST_F(LoginControlTest, RememberedCredentialsPrefillTheNextStart) {
  engine().preferences().setString("username", "yunxi");
  ASSERT_TRUE(engine().credentials().set("password", "qingfeng-7"));
  firstFrame();
  EXPECT_EQ(fieldText("Canvas/登入/login/name"), "yunxi");
  EXPECT_EQ(fieldText("Canvas/登入/login/password"), "qingfeng-7");
  EXPECT_EQ(fieldText("Canvas/登入/register/name"), "");
}

TEST_F(LoginControlTest, ReturningToTheLoginPageDropsTheToken) {
  firstFrame();
  registerAccount("yunxi", "qingfeng-7");
  logIn("yunxi", "qingfeng-7");
  ASSERT_TRUE(hasToken());

  // The jump alone must end the session, without any logout call from the test.
  uiControl::Instance().jumpPage("登入");
  EXPECT_FALSE(hasToken());
  EXPECT_EQ(loadJson::Instance().userData.registerFinish, "");
  const auto later = settle(ApiClient::Get<InfoResult>(global::url + "/getGameInfo"));
  // Either outcome shows that the server no longer knows the player: the call fails, or it answers
  // with a code other than 200. The reply is read only when there is no failure.
  EXPECT_TRUE(later.failure || later.reply->code != 200);
}

}  // namespace
