#pragma once

#include <string>

#include "account/loginControl.h"

// The login page's test variant: it forgets what was remembered, fills both login fields
// with the test value, keeps the headers and data when shown, and after login only makes the
// character current and opens "角色" or "主页".
class newloginControl : public engine::Cloneable<newloginControl, loginControl> {
 public:
  // Five letters, given by the run's settings.
  std::string testValue;

 protected:
  void start() override;
  void onEnable() override {}
  void enterGame(const PersonData& user) override;
};
