#pragma once

#include <string>

#include "game/rules/Verdict.h"

// Registrations and logins: what a new account must be, and how many failed logins lock a name.
struct AccountRules {
  // A name takes this many attempts from one client address within the window; then it is locked
  // for that client until a window has passed since the last attempt counted.
  struct LoginGuard {
    int attempts;
    double windowSeconds;
  };
  static constexpr LoginGuard kLoginGuard{5, 15 * 60};

  // Whether a registration may go ahead, before its password is hashed.
  static Verdict registration(const std::string& username, const std::string& password,
                              const std::string& confirmPassword);

  // One account per name: the answer to a registration whose name is already held.
  static inline const Verdict kNameTaken{409, "用户名已被注册"};

  // A login that has got this far: admitted by the guard, and whether its password was right.
  static Verdict login(bool admitted, bool passwordGood);

  // When a token handed out at `at` stops working.
  static double tokenExpiry(double at, int tokenDays);
};
