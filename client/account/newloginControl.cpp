/*
 * Reuses the login page but starts from cleared storage and enters the game without remembering
 * the login or checking absorbExp.
 */
#include "account/newloginControl.h"

#include "data/PersonData.h"
#include "data/loadJson.h"
#include "platform/Engine.h"
#include "ui/uiControl.h"

void newloginControl::start() {
  // Must run first: it finds the fields filled below and would otherwise prefill remembered values
  // over the test value.
  loginControl::start();
  engine::Engine& engine = engine::Engine::current();
  // Clears every preference, not just the user name.
  engine.preferences().deleteAll();
  engine.credentials().remove(passwordKey);
  setText(loginName, testValue);
  setText(loginPassword, testValue);
}

void newloginControl::enterGame(const PersonData& user) {
  loadJson::Instance().userData = user;
  uiControl::Instance().jumpPage(user.registerFinish == "0" ? "角色" : "主页");
}
