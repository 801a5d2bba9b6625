#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "account/rolePageControl.h"
#include "adventure/attackControl.h"
#include "api/Result.h"
#include "core/global.h"
#include "data/loadJson.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/WallClock.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "support/GameScene.h"
#include "support/VideoAds.h"

namespace {

using engine::GameObject;
using engine::Vector2;

constexpr std::string_view kPassword = "secret-1";

// The shipped layout over the real game server, driven by taps at screen points that go
// through the engine's hit test as a finger's do.
class DialogTaps : public GameScene {
 protected:
  DialogTaps() : GameScene(Clock::test) {}

  void SetUp() override {
    rolePageControl::randomCount = 0;
    GameScene::SetUp();
    engine().step(0.02f);
  }
  void TearDown() override {
    if (repliesHeld.owns_lock()) {
      repliesHeld.unlock();
    }
    rolePageControl::randomCount = 0;
    GameScene::TearDown();
  }
  void beforeStart() override { video.speedUp(); }

  // A press and a release at a reference point, in frames that take no game time, so that
  // nothing on the screen moves on its own between two taps.
  void pressAt(Vector2 point) {
    engine().input().press(point);
    engine().step(0);
    engine().input().release();
    engine().step(0);
  }
  // A tap on the middle of an object, wherever it is drawn.
  void pressOn(std::string_view path) {
    const GameObject& target = object(path);
    pressAt({target.position().x + target.size().x / 2, target.position().y + target.size().y / 2});
  }
  // The tap and the calls it leads to.
  void touch(std::string_view path) {
    pressOn(path);
    ASSERT_TRUE(settleAll());
  }
  void logInAs(const std::string& name) {
    field("Canvas/登入/login/name")->setText(name);
    field("Canvas/登入/login/password")->setText(std::string(kPassword));
    touch("Canvas/登入/login/登入");
  }

  // Held while the server must not answer.
  std::unique_lock<std::mutex> repliesHeld{replyGate, std::defer_lock};
  VideoAds video{*this};

  // What a tap could change: which objects show, the toggles, texts, fields and bars.
  std::string screenState() {
    std::string state;
    engine().scene().root().visit([&state](GameObject& o) {
      state += o.name();
      state += o.activeSelf() ? " +" : " -";
      if (const auto* toggle = o.getComponent<engine::Toggle>()) {
        state += toggle->isOn() ? " on" : " off";
      }
      if (const auto* text = o.getComponent<engine::Text>()) {
        state += " " + text->text();
      }
      if (const auto* input = o.getComponent<engine::InputField>()) {
        state += " " + input->text();
      }
      if (const auto* slider = o.getComponent<engine::Slider>()) {
        state += " " + std::to_string(slider->value());
      }
      state += '\n';
    });
    return state;
  }
  bool insideAny(const GameObject* o, const std::vector<std::string_view>& dialogs) {
    for (; o != nullptr; o = o->parent()) {
      for (std::string_view dialog : dialogs) {
        if (o == &object(dialog)) {
          return true;
        }
      }
    }
    return false;
  }
  static bool isControl(const GameObject& o) {
    for (const auto& c : o.components()) {
      if (c->interactive()) {
        return true;
      }
    }
    return false;
  }

  // Taps every point of a 40-pixel grid over the screen but those on the dialogs' own
  // controls. The server holds its answers meanwhile (from the opening on, for a dialog that
  // shows while a call is on its way), so a call sent by a tap stays outstanding where the
  // test sees it.
  void expectNoTapReachesBeneath(const std::vector<std::string_view>& dialogs) {
    if (!repliesHeld.owns_lock()) {
      ASSERT_TRUE(settleAll());
      repliesHeld.lock();
    }
    // What was destroyed in the last frame goes at the end of this one.
    engine().step(0);
    for (std::string_view dialog : dialogs) {
      ASSERT_TRUE(active(dialog)) << dialog;
    }
    const std::string before = screenState();
    const std::size_t calls = http().outstanding();
    for (float y = 20; y < 1280; y += 40) {
      for (float x = 20; x < 720; x += 40) {
        GameObject* hit = engine().scene().hitTest({x, y});
        if (hit != nullptr && isControl(*hit) && insideAny(hit, dialogs)) {
          continue;
        }
        const std::string where = "a tap at (" + std::to_string(static_cast<int>(x)) + ", " +
                                  std::to_string(static_cast<int>(y)) + ") on " +
                                  (hit != nullptr ? hit->path() : "nothing");
        pressAt({x, y});
        const GameObject* selected = engine().input().selected();
        ASSERT_TRUE(selected == nullptr || insideAny(selected, dialogs))
            << where << " selected " << selected->path();
        ASSERT_EQ(http().outstanding(), calls) << where << " sent a request";
        ASSERT_TRUE(screenState() == before) << where << " changed the screen";
      }
    }
  }

 public:
  // The ways a player opens each dialog; the table of cases names them.
  void openRegistrationNotice() { touch("Canvas/登入/注册须知"); }

  void openLoginBusy() {
    signIn("dialogs-login-busy");
    field("Canvas/登入/login/name")->setText("dialogs-login-busy");
    field("Canvas/登入/login/password")->setText(std::string(kPassword));
    repliesHeld.lock();
    pressOn("Canvas/登入/login/登入");
  }

  void openHomeDeathNotice() {
    PersonData person = createCharacter("dialogs-home-death", "青玄");
    // A death in battle marks the character so.
    person.registerFinish = "0";
    ASSERT_EQ(post<Result>("/system/user/removeByUser", person).code, 200);
    logInAs("dialogs-home-death");
  }

  void openLoginFailure() {
    expectLogError("/login failed: no reply");
    global::url = "http://127.0.0.1:1";
    logInAs("dialogs-unreachable");
    ASSERT_TRUE(pumpUntil([this] { return active("Canvas/登入/error"); }));
  }

  void openRollPrompt() {
    signIn("dialogs-roll");
    logInAs("dialogs-roll");
    ASSERT_TRUE(active("Canvas/角色"));
    for (int i = 0; i < 3; ++i) {
      touch("Canvas/角色/重掷");
    }
  }

  void openMainPage(const std::string& account) {
    createCharacter(account, "青玄");
    logInAs(account);
    ASSERT_TRUE(active("Canvas/主页"));
  }

  void openOfflinePanel() {
    openMainPage("dialogs-offline");
    // A tick's worth of spirit energy stored, then ten minutes away.
    const float step = engine().clock().fixedDeltaTime();
    for (float done = 0; done < 6; done += step) {
      seconds = seconds + step;
      engine().step(step);
    }
    ASSERT_TRUE(settleAll());
    engine().pause();
    engine().wallClock().advance(std::chrono::minutes(10));
    seconds = seconds + 600;
    engine().resume();
  }

  void openSpiritReward() {
    openMainPage("dialogs-spirit");
    video.watch("Canvas/主页/中/灵气广告");
  }

  void openBattle(const std::string& account) {
    openMainPage(account);
    touch("Canvas/主页/底栏/历练");
    ASSERT_TRUE(active("Canvas/历练"));
  }

  void openBusyOverlay() {
    openMainPage("dialogs-busy");
    repliesHeld.lock();
    pressOn("Canvas/主页/底栏/背包");
  }

  void openMapPanel() {
    openBattle("dialogs-map");
    touch("Canvas/历练/map");
  }

  void openDeathDialog() {
    openBattle("dialogs-death");
    // The character lies at 0 with no blow due on either side; the fall's draw is a death.
    auto& battle = *object("Canvas/历练").getComponent<attackControl>();
    battle.playerData->currentHp = -4;
    battle.playerData->startTime = 0;
    for (EnemyData& monster : battle.enemyList) {
      monster.enemyAttackTime = 0;
      monster.enemyAttackRate = 100;
    }
    std::uint32_t seed = 1;
    while (static_cast<double>(engine::Random(seed).range(0.0f, 1.1f)) > 0.8) {
      ++seed;
    }
    engine().random().seed(seed);
    engine().step(0.02f);
    ASSERT_TRUE(battle.dieCheck);
  }
};

struct DialogCase {
  const char* name;
  void (DialogTaps::*open)();
  // The dialog with its mask, when the mask is an object of its own.
  std::vector<std::string_view> dialogs;
  // A control of the dialog that closes it, or none for an overlay that goes with the reply
  // it waits for; and the page shown then.
  std::string_view close;
  std::string_view pageAfter;
};

class EveryDialog : public DialogTaps, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(EveryDialog, TakesEveryTapNotOnItsOwnControlsWhichStillWork) {
  const DialogCase& c = GetParam();
  (this->*c.open)();
  if (HasFatalFailure()) {
    return;
  }
  expectNoTapReachesBeneath(c.dialogs);
  if (HasFatalFailure()) {
    return;
  }
  repliesHeld.unlock();
  if (c.close.empty()) {
    ASSERT_TRUE(settleAll());
  } else {
    touch(c.close);
  }
  for (std::string_view dialog : c.dialogs) {
    EXPECT_FALSE(active(dialog)) << dialog;
  }
  EXPECT_TRUE(active(c.pageAfter));
}

const DialogCase kDialogs[] = {
    {"RegistrationNotice",
     &DialogTaps::openRegistrationNotice,
     {"Canvas/通用信息组件/遮挡", "Canvas/通用信息组件/通用提示框"},
     "Canvas/通用信息组件/通用提示框/关闭",
     "Canvas/登入"},
    {"LoginBusy", &DialogTaps::openLoginBusy, {"Canvas/登入/loading"}, "", "Canvas/角色"},
    {"HomeDeathNotice",
     &DialogTaps::openHomeDeathNotice,
     {"Canvas/通用信息组件/主页死亡"},
     "Canvas/通用信息组件/主页死亡/关闭",
     "Canvas/登入"},
    {"LoginFailure",
     &DialogTaps::openLoginFailure,
     {"Canvas/登入/error"},
     "Canvas/登入/error/确定",
     "Canvas/登入"},
    {"RollPrompt",
     &DialogTaps::openRollPrompt,
     {"Canvas/通用信息组件/遮挡", "Canvas/通用信息组件/看广告"},
     "Canvas/通用信息组件/看广告/关闭",
     "Canvas/角色"},
    {"OfflinePanel",
     &DialogTaps::openOfflinePanel,
     {"Canvas/主页/off"},
     "Canvas/主页/off/面板/关闭",
     "Canvas/主页"},
    {"SpiritReward",
     &DialogTaps::openSpiritReward,
     {"Canvas/通用信息组件/加灵气广告"},
     "Canvas/通用信息组件/加灵气广告/收下",
     "Canvas/主页"},
    {"BusyOverlay",
     &DialogTaps::openBusyOverlay,
     {"Canvas/通用信息组件/Loading"},
     "",
     "Canvas/背包"},
    {"MapPanel",
     &DialogTaps::openMapPanel,
     {"Canvas/地图"},
     "Canvas/地图/面板/关闭",
     "Canvas/历练"},
    {"DeathDialog",
     &DialogTaps::openDeathDialog,
     {"Canvas/通用信息组件/checkFrame"},
     "Canvas/通用信息组件/checkFrame/回城",
     "Canvas/登入"},
};

INSTANTIATE_TEST_SUITE_P(Shipped, EveryDialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
