#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cultivation/mainControl.h"
#include "data/loadJson.h"
#include "platform/GameObject.h"
#include "support/GameScene.h"
#include "ui/uiControl.h"

// The main page over a game server whose clock follows the game time the test runs, so five
// seconds of fixed steps are five seconds for the server too.
class mainPageTest : public GameScene {
 protected:
  mainPageTest() : GameScene(Clock::test) {}

  static constexpr std::string_view kPage = "Canvas/主页";
  static constexpr std::string_view kOff = "Canvas/主页/off";
  static constexpr std::string_view kOffText = "Canvas/主页/off/面板/text";
  static constexpr std::string_view kHasExp = "Canvas/主页/中/中上/hasExp";
  static constexpr std::string_view kError = "Canvas/通用信息组件/topDownError";

  mainControl& page() { return *object(kPage).getComponent<mainControl>(); }

  // Signs in a new character, makes it the current one and opens the main page.
  PersonData enter(const std::string& account, int hasExp = 0) {
    PersonData person = becomeCharacter(account, hasExp);
    openPage();
    return person;
  }
  // Signs in a new character holding hasExp and makes it the current one.
  PersonData becomeCharacter(const std::string& account, int hasExp) {
    PersonData person = createCharacter(account, "青玄");
    person.hasExp = hasExp;
    loadJson::Instance().userData = person;
    engine().step(0.02f);
    return person;
  }
  void openPage() {
    uiControl::Instance().jumpPage("主页");
    // The page's first start runs with the next frame.
    engine().step(engine().clock().fixedDeltaTime());
  }

  // Runs game time in fixed steps, the server's clock alongside.
  void run(float gameSeconds) {
    const float step = engine().clock().fixedDeltaTime();
    for (float done = 0; done + step / 2 < gameSeconds; done += step) {
      seconds = seconds + step;
      engine().step(step);
    }
  }

  int localExp() { return loadJson::Instance().userData.hasExp; }
};
